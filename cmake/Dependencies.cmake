# The libraries the program calls. Each check fails at configure time with the package
# to install, so a missing piece never shows up as a link error later.
find_package(PkgConfig REQUIRED)

list(APPEND CMAKE_PREFIX_PATH /opt/tarvex-deps/sdl3)
find_package(SDL3 3.2 CONFIG)
if(NOT SDL3_FOUND)
    message(FATAL_ERROR "SDL3 not found: run scripts/setup (it builds SDL3 into /opt/tarvex-deps)")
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
