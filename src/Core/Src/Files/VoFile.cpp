/*
 * Supplies the file manager that GFileManager points to until another is put in its place. It
 * touches no files: each operation returns its failure or empty value, and the two that open
 * archives also log to GError, so a caller that checks results sees an ordinary failure.
 */
#include "VoFile.h"

#include "VoOutputDevice.h"

FArchive* FFileManagerError::CreateFileReader(const char*, uint32_t, FOutputDevice*)
{
    GError->Logf("Called FFileManagerError::CreateFileReader");
    return nullptr;
}

FArchive* FFileManagerError::CreateFileWriter(const char*, uint32_t, FOutputDevice*)
{
    GError->Logf("Called FFileManagerError::CreateFileWriter");
    return nullptr;
}

int32_t FFileManagerError::FileSize(const char*)
{
    // The same value appNativeFileSize gives for a missing file.
    return -1;
}

UBOOL FFileManagerError::Delete(const char*, UBOOL, UBOOL)
{
    return 0;
}

UBOOL FFileManagerError::Copy(const char*, const char*, UBOOL, UBOOL, UBOOL, FCopyProgress)
{
    return 0;
}

UBOOL FFileManagerError::Move(const char*, const char*, UBOOL, UBOOL, UBOOL)
{
    return 0;
}

UBOOL FFileManagerError::MakeDirectory(const char*, UBOOL)
{
    return 0;
}

UBOOL FFileManagerError::DeleteDirectory(const char*, UBOOL, UBOOL)
{
    return 0;
}

TArray<FString> FFileManagerError::FindFiles(const char*, UBOOL, UBOOL)
{
    return {};
}

UBOOL FFileManagerError::SetDefaultDirectory(const char*)
{
    return 0;
}

FString FFileManagerError::GetDefaultDirectory()
{
    return {};
}

TArray<FString> FFileManagerError::FindFilesSorted(const char*, UBOOL, UBOOL)
{
    return {};
}

// Constant initialisation makes the object ready before any dynamic initialiser runs, so start-up
// code in other files can already call through GFileManager.
static constinit FFileManagerError FileManagerError;

FFileManager* GFileManager = &FileManagerError;

// The UTF-8 conversion never splits a character, so a cut path is still valid UTF-8.
char* appPathToUtf8(const char* Path, char* Buffer, int32_t Size)
{
    return appAnsiToUtf8(Path, Buffer, Size);
}
