// Where the standard file manager meets the file system: Windows-form program paths become
// native paths here and nowhere else, and the Windows read-only attribute is the owner's
// write bit.
#pragma once

#include <filesystem>

#include "VoTemplate.h"

// The native form of an 8-bit Windows-form path: UTF-8 with '/' for '\'. Where the exact
// path does not exist, each component that is missing as spelled takes the spelling of the
// one entry of its folder that matches it without ASCII case (the first in byte order when
// several do); components under a missing folder keep their own spelling.
std::filesystem::path appNativePath(const char* Path);

// A name from the file system as program text.
FString appNativeToAnsi(const std::filesystem::path& Name);

// Whether the entry exists at all; a dangling link counts.
bool appNativeExists(const std::filesystem::path& Path);

// The size of a file (following links); -1 for anything else, a failure, or 2 GB and more.
int32_t appNativeFileSize(const std::filesystem::path& Path);

// Whether a file (following links) lacks its owner's write bit.
bool appNativeIsReadOnly(const std::filesystem::path& Path);
// Gives a file (following links) its owner's write bit; a missing file is left alone.
void appNativeClearReadOnly(const std::filesystem::path& Path);
