# Third-party libraries, all from Debian packages (scripts/bootstrap.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(CLI11 REQUIRED)

pkg_check_modules(SLEEF REQUIRED IMPORTED_TARGET sleef)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft cairo-png)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-shm)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
# LV2: the format's own headers; lilv for the test host and the bundle checks.
pkg_check_modules(LV2 REQUIRED IMPORTED_TARGET lv2)
pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)

if(QUENMIRA_BENCH AND NOT QUENMIRA_SANITIZE)
  find_package(benchmark REQUIRED)
endif()

# spdlog and fmt in header-only mode, so the plug-in carries its own private copy
# and never binds to a host's spdlog.
add_library(quenmira_spdlog INTERFACE)
target_compile_definitions(quenmira_spdlog INTERFACE SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
