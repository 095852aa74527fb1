// The standard file manager: the file system through the language's standard library.
//
// Readers are `FArchiveStdReader` (1 KB buffer, aligned fills) and writers
// `FArchiveStdWriter` (4 KB buffer, unbuffered stream), allocated under the tags
// "StdFileReader" and "StdFileWriter". Copy and Move never leave a half-written destination:
// the bytes go to a temporary file beside the destination, which is renamed over it only
// once complete. A link to a folder counts as a folder, but DeleteDirectory never descends
// through one.
#pragma once

#include "FFileManagerGeneric.h"

class FFileManagerStd : public FFileManagerGeneric
{
public:
    FArchive* CreateFileReader(const char* Filename, uint32_t ReadFlags, FOutputDevice* Error) override;
    FArchive* CreateFileWriter(const char* Filename, uint32_t WriteFlags, FOutputDevice* Error) override;
    int32_t FileSize(const char* Filename) override;
    UBOOL Delete(const char* Filename, UBOOL RequireExists, UBOOL EvenReadOnly) override;
    UBOOL Copy(const char* Dest, const char* Src, UBOOL Replace, UBOOL EvenIfReadOnly, UBOOL Attributes,
               FCopyProgress Progress) override;
    UBOOL Move(const char* Dest, const char* Src, UBOOL Replace, UBOOL EvenIfReadOnly, UBOOL Attributes) override;
    UBOOL MakeDirectory(const char* Path, UBOOL Tree) override;
    UBOOL DeleteDirectory(const char* Path, UBOOL RequireExists, UBOOL Tree) override;
    TArray<FString> FindFiles(const char* Filename, UBOOL Files, UBOOL Directories) override;
    UBOOL SetDefaultDirectory(const char* Filename) override;
    FString GetDefaultDirectory() override;
    TArray<FString> FindFilesSorted(const char* Filename, UBOOL Files, UBOOL Directories) override;
};
