# Tests of the desktop build: the window, screenshots, a real click under Xvfb.
set(RAILSHOT_DESKTOP_TESTS
)
