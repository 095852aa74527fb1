// Where the standard file manager meets the file system: Windows-form program paths become
// native paths through appNativePath (VoNativePath.h, defined beside these), and the Windows
// read-only attribute is the owner's write bit.
#pragma once

#include <filesystem>

#include "VoNativePath.h"
#include "VoTemplate.h"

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
