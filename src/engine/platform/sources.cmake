# Platform sources: the headless sides and the SDL window.
set(RAILSHOT_PLATFORM_SOURCES
  engine/platform/sdl_window.cpp
)
