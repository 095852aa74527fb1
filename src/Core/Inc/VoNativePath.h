// Where program paths meet the file system. Paths inside texts keep the Windows form
// ("..\Music\Theme.mp3"); they become native paths here, for the file manager and for the
// libraries that open files by name themselves (the audio layer's streams).
#pragma once

#include <filesystem>

// The native form of an 8-bit Windows-form path: UTF-8 with '/' for '\'. Where the exact
// path does not exist, each component that is missing as spelled takes the spelling of the
// one entry of its folder that matches it without ASCII case (the first in byte order when
// several do); components under a missing folder keep their own spelling.
std::filesystem::path appNativePath(const char* Path);
