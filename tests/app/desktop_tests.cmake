# Tests of the desktop build: the window, screenshots, a real click under Xvfb.
set(RAILSHOT_DESKTOP_TESTS
  app/camera_views_test.cpp
  app/window_test.cpp
)
# The window test pushes SDL events of its own.
target_link_libraries(railshot_tests PRIVATE SDL2::SDL2)

# A real mouse click through X into a running game; skips (77) where xvfb-run or xdotool is missing.
add_test(NAME desktop_click COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/app/desktop_click_test.sh $<TARGET_FILE:railshot>)
set_tests_properties(desktop_click PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 RUN_SERIAL TRUE)
