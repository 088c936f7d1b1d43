# Platform sources: the headless sides and the SDL window.
set(RAILSHOT_PLATFORM_SOURCES
)
