# Every library comes from Debian's packages (installed by scripts/setup).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
if(SONORIX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
endif()
find_package(CURL REQUIRED)

pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0 gio-2.0 gio-unix-2.0)
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xtst)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
pkg_check_modules(DBUSMENU REQUIRED IMPORTED_TARGET dbusmenu-glib-0.4)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
# Local HTTP servers in tests: Debian builds cpp-httplib as a shared library.
if(SONORIX_BUILD_TESTS)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()

# libxdo ships no pkg-config file.
find_library(XDO_LIBRARY xdo REQUIRED)

# Wayland sessions: protocol clients, keymaps for the virtual keyboard, the layer-shell overlay.
pkg_check_modules(WAYLAND REQUIRED IMPORTED_TARGET wayland-client xkbcommon)
pkg_check_modules(GTK_LAYER_SHELL REQUIRED IMPORTED_TARGET gtk-layer-shell-0)
include(cmake/WaylandProtocols.cmake)

# whisper.cpp, built by scripts/setup with its own flags into a prefix outside the tree (static
# libraries, portable AVX2 code). Another prefix: -DSONORIX_WHISPER_PREFIX=DIR. Its package
# version file has a name CMake does not read, so the version is checked after the search.
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(sonorix_cache_home "$ENV{XDG_CACHE_HOME}")
else()
  set(sonorix_cache_home "$ENV{HOME}/.cache")
endif()
set(SONORIX_WHISPER_PREFIX "${sonorix_cache_home}/sonorix-deps/whisper.cpp-1.9.1/prefix"
  CACHE PATH "Where scripts/setup installed whisper.cpp")
list(APPEND CMAKE_PREFIX_PATH "${SONORIX_WHISPER_PREFIX}")
find_package(whisper CONFIG)
if(NOT whisper_FOUND)
  message(FATAL_ERROR "whisper.cpp was not found in ${SONORIX_WHISPER_PREFIX}: run scripts/setup")
endif()
if(NOT WHISPER_VERSION VERSION_EQUAL 1.9.1)
  message(FATAL_ERROR "whisper.cpp ${WHISPER_VERSION} found in ${SONORIX_WHISPER_PREFIX}; Sonorix is built with 1.9.1: run scripts/setup")
endif()
find_program(SONORIX_WHISPER_SERVER whisper-server HINTS "${SONORIX_WHISPER_PREFIX}/bin" NO_DEFAULT_PATH)
