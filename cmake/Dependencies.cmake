# The libraries the program calls. Each check fails at configure time with the package
# to install, so a missing piece never shows up as a link error later.
find_package(PkgConfig REQUIRED)

# scripts/setup builds what Debian 12 lacks into the prefix TARVEX_DEPS names (its environment
# variable, as setup reads it, or /opt/tarvex-deps); the program finds SDL3 there by its run path.
if(DEFINED ENV{TARVEX_DEPS} AND NOT "$ENV{TARVEX_DEPS}" STREQUAL "")
    set(tarvex_default_deps "$ENV{TARVEX_DEPS}")
else()
    set(tarvex_default_deps /opt/tarvex-deps)
endif()
set(TARVEX_DEPS "${tarvex_default_deps}" CACHE PATH "The prefix scripts/setup builds SDL3 into")
list(APPEND CMAKE_PREFIX_PATH ${TARVEX_DEPS}/sdl3)
find_package(SDL3 3.2 CONFIG)
if(NOT SDL3_FOUND)
    message(FATAL_ERROR "SDL3 not found in ${TARVEX_DEPS}/sdl3: run scripts/setup (it builds SDL3 into TARVEX_DEPS, /opt/tarvex-deps unless the variable names another prefix)")
endif()

find_package(ZLIB REQUIRED)

pkg_check_modules(UNSHIELD IMPORTED_TARGET libunshield>=1.6)
if(NOT UNSHIELD_FOUND)
    message(FATAL_ERROR "libunshield 1.6 or newer not found: run scripts/setup")
endif()

find_path(MINIAUDIO_INCLUDE_DIR miniaudio.h PATH_SUFFIXES miniaudio)
if(NOT MINIAUDIO_INCLUDE_DIR)
    message(FATAL_ERROR "miniaudio.h not found: run scripts/setup (libminiaudio-dev)")
endif()

find_path(VMA_INCLUDE_DIR vk_mem_alloc.h PATH_SUFFIXES vma)
if(NOT VMA_INCLUDE_DIR)
    message(FATAL_ERROR "vk_mem_alloc.h not found: run scripts/setup (libvulkan-memory-allocator-dev)")
endif()

find_package(Vulkan REQUIRED)
find_path(VOLK_INCLUDE_DIR volk.h)
if(NOT VOLK_INCLUDE_DIR)
    message(FATAL_ERROR "volk.h not found: run scripts/setup (libvulkan-volk-dev)")
endif()

if(TARVEX_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
if(TARVEX_BENCH)
    find_package(benchmark REQUIRED)
endif()
