set(RAILSHOT_RENDER_TESTS
  engine/render/draw_list_test.cpp
  engine/render/gl_renderer_test.cpp
  engine/render/material_test.cpp
  engine/render/mesh_test.cpp
  engine/render/text_layout_test.cpp
)
