# Every dependency is a Debian package (scripts/install-deps); nothing is downloaded here.
find_package(PkgConfig REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(fmt CONFIG REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(OpenAL REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)

# Bullet's headers are not warning-clean: include them as system headers.
get_target_property(_bullet_inc PkgConfig::BULLET INTERFACE_INCLUDE_DIRECTORIES)
set_target_properties(PkgConfig::BULLET PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${_bullet_inc}")
get_target_property(_stb_inc PkgConfig::STB INTERFACE_INCLUDE_DIRECTORIES)
set_target_properties(PkgConfig::STB PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${_stb_inc}")

if(RAILSHOT_TESTS)
  find_package(GTest REQUIRED)
endif()
if(RAILSHOT_BENCH)
  find_package(benchmark REQUIRED)
endif()
