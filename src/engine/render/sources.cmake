# Drawing sources (OpenGL stays behind these files).
set(RAILSHOT_RENDER_SOURCES
)
