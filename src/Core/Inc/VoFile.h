// The file manager: all file access of the system goes through `GFileManager`.
//
// Paths are the program's 8-bit Windows-1252 text in Windows form ("..\Int\Core.INT"). The
// file manager is the one place where they become native: the text goes to UTF-8, '\'
// becomes '/', and where the exact path does not exist each component is looked up without
// case, so the data's free spelling finds "../int/Core.int". A new file or folder keeps its
// own spelling under the folders that exist. Names that come back from the file system go
// the opposite road; a character the code page lacks arrives as '?'.
//
// Files are read and written as archives, a buffered reader or writer that the caller owns
// and deletes. Sizes and positions are 32-bit: files of 2 GB and more are not served.
// Read-only means the owner's write bit; symbolic links are followed. Share modes do not
// exist. The operations never raise errors: each returns its result and leaves logging to
// the caller (only `Move` logs its own warning), except the no-fail flags of the reader and
// writer, which make a failure to open fatal. Main thread only.
#pragma once

#include "CoreTypes.h"
#include "VoTemplate.h"

class FArchive;
class FOutputDevice;

// Read flags.
inline constexpr uint32_t FILEREAD_NoFail = 0x01; // failing to open is the fatal error "Failed to read file: %s"

// Write flags; other bits are accepted and ignored.
inline constexpr uint32_t FILEWRITE_NoFail = 0x01;            // failing to open is the fatal error "Failed to create file: %s"
inline constexpr uint32_t FILEWRITE_NoReplaceExisting = 0x02; // an existing file makes the open fail
inline constexpr uint32_t FILEWRITE_EvenIfReadOnly = 0x04;    // clears the read-only attribute first
inline constexpr uint32_t FILEWRITE_Unbuffered = 0x08;        // every write reaches the file before it returns
inline constexpr uint32_t FILEWRITE_Append = 0x10;            // keeps the contents and writes behind them
inline constexpr uint32_t FILEWRITE_AllowRead = 0x20;         // accepted: every file may be read while written

// Called by Copy with the fraction done, 0 first and 1 last.
using FCopyProgress = void (*)(float Fraction);

class FFileManager
{
public:
    // A reader or writer archive that the caller deletes, or null.
    virtual FArchive* CreateFileReader(const char* Filename, uint32_t ReadFlags, FOutputDevice* Error) = 0;
    virtual FArchive* CreateFileWriter(const char* Filename, uint32_t WriteFlags, FOutputDevice* Error) = 0;
    // The size of an existing file that is not a folder; -1 otherwise.
    virtual int32_t FileSize(const char* Filename) = 0;
    // 1 when the file was deleted; a missing file counts unless RequireExists.
    virtual UBOOL Delete(const char* Filename, UBOOL RequireExists, UBOOL EvenReadOnly) = 0;
    // Progress may be null. A failed copy leaves the destination as it was.
    virtual UBOOL Copy(const char* Dest, const char* Src, UBOOL Replace, UBOOL EvenIfReadOnly, UBOOL Attributes,
                       FCopyProgress Progress) = 0;
    // Replaces an existing destination whatever Replace says; a failed move keeps both files.
    virtual UBOOL Move(const char* Dest, const char* Src, UBOOL Replace, UBOOL EvenIfReadOnly, UBOOL Attributes) = 0;
    virtual UBOOL Reserved6() { return 0; }
    virtual UBOOL Reserved7() { return 0; }
    // 1 when the path is a folder afterwards; Tree creates the missing folders along it.
    virtual UBOOL MakeDirectory(const char* Path, UBOOL Tree) = 0;
    // Tree deletes the folder's contents first.
    virtual UBOOL DeleteDirectory(const char* Path, UBOOL RequireExists, UBOOL Tree) = 0;
    // Names (without the folder) matching the wildcard path's last component ('*' any run,
    // '?' one character, ASCII letters without case), sorted by name without case.
    virtual TArray<FString> FindFiles(const char* Filename, UBOOL Files, UBOOL Directories) = 0;
    virtual UBOOL SetDefaultDirectory(const char* Filename) = 0;
    // The current folder; the empty string when it cannot be read.
    virtual FString GetDefaultDirectory() = 0;
    // As FindFiles, then newest first; equal times keep the name order.
    virtual TArray<FString> FindFilesSorted(const char* Filename, UBOOL Files, UBOOL Directories) = 0;
};

// GFileManager until start-up installs the real one: opening a file reports to `GError`,
// everything else fails quietly.
class FFileManagerError : public FFileManager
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

extern FFileManager* GFileManager;

// The path as UTF-8 (no other change), cut to Size-1 bytes and terminated; returns Buffer.
char* appPathToUtf8(const char* Path, char* Buffer, int32_t Size);

// Whole files through a file manager (normally GFileManager). A missing file only makes
// the result 0; nothing is logged.
UBOOL appLoadFileToArray(TArray<uint8_t>& Result, const char* Filename, FFileManager* FileManager);
// 16-bit text with either byte-order mark becomes 8-bit text, units above 255 becoming 127;
// anything else is taken byte for byte. Result is left as it was when the file cannot be read.
UBOOL appLoadFileToString(FString& Result, const char* Filename, FFileManager* FileManager);
// The characters without terminator, replacing the file; 1 only when all of them were
// written and the file closed. An empty string writes no file and gives 0.
UBOOL appSaveStringToFile(const FString& String, const char* Filename, FFileManager* FileManager);
