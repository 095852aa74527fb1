// The ini configuration cache: each ini file touched is parsed once and served from memory.
//
// File format: a line "[Name]" opens the section Name (a repeated header reopens it); any
// other line is split at its first '=' into key and value, both kept exactly, blanks
// included, and one pair of enclosing double quotes is taken off the value. Lines before the
// first header, lines without '=' and blank lines are dropped; there is no comment syntax.
// Files are read as 8-bit text or as UTF-16 with a byte-order mark, and written as 8-bit
// text with CR LF line ends: every pair in order, and a blank line after each section.
// File names are used as given (relative to the current folder), at most 255 characters
// with ".ini" added; a longer name is refused with a warning.
//
// A file is written only when it changed and was not detached. A write that fails leaves
// the file changed and cached, with a warning in the log, so that a later flush saves it.
#pragma once

#include "VoConfig.h"

// One parsed ini file: its sections in the order they were added.
class FConfigFile : public TMap<FString, FConfigSection>
{
public:
    using TMap<FString, FConfigSection>::Find;
    // The section of that name, asked by text: no string is made for the name.
    FConfigSection* Find(const char* Section);

    // Replaces the contents with the file's; a missing or unreadable file reads as empty.
    void Read(const char* Filename);
    // Saves the file when it is dirty and may be saved. 0 when the save failed; the file
    // then stays dirty.
    UBOOL Write(const char* Filename);

    UBOOL Dirty = 0;  // differs from what was last read or written
    UBOOL NoSave = 0; // detached: never written
};

class FConfigCacheIni : public FConfigCache, public TMap<FString, FConfigFile>
{
public:
    // Writes every changed file.
    ~FConfigCacheIni() override;

    UBOOL GetBool(const char* Section, const char* Key, UBOOL& Value, const char* Filename) override;
    UBOOL GetInt(const char* Section, const char* Key, int32_t& Value, const char* Filename) override;
    UBOOL GetFloat(const char* Section, const char* Key, float& Value, const char* Filename) override;
    UBOOL GetString(const char* Section, const char* Key, FString& Value, const char* Filename) override;
    UBOOL GetString(const char* Section, const char* Key, char* Value, int32_t Size, const char* Filename) override;
    const char* GetStr(const char* Section, const char* Key, const char* Filename) override;
    UBOOL GetSection(const char* Section, char* Result, int32_t Size, const char* Filename) override;
    FConfigSection* FindSection(const char* Section, UBOOL Force, UBOOL Const, const char* Filename) override;
    void EmptySection(const char* Section, const char* Filename) override;
    void SetBool(const char* Section, const char* Key, UBOOL Value, const char* Filename) override;
    void SetInt(const char* Section, const char* Key, int32_t Value, const char* Filename) override;
    void SetFloat(const char* Section, const char* Key, float Value, const char* Filename) override;
    void SetString(const char* Section, const char* Key, const char* Value, const char* Filename) override;
    void Flush(UBOOL Drop, const char* Filename) override;
    void Detach(const char* Filename) override;
    void Init(const char* SystemIniName, const char* UserIniName) override;
    void Exit() override;
    // The file map's hash statistics.
    void Dump(FOutputDevice& Ar) override;

    // The cached file that a file name stands for, read from disk on first use. Without
    // CreateIfNotFound a file that is neither cached nor on disk gives null.
    FConfigFile* Find(const char* Filename, UBOOL CreateIfNotFound);

    // A new, empty cache, allocated with new.
    static FConfigCache* Factory();

private:
    // The section of a cached or existing file, or null; creates nothing.
    FConfigSection* FindExistingSection(const char* Section, const char* Filename, FConfigFile*& File);
    // The cached file stored under that name, asked by text.
    FConfigFile* FindCached(const char* DiskName);
    // The value of a key of an existing section, or null; creates nothing.
    const FString* FindExistingValue(const char* Section, const char* Key, const char* Filename);

    FString SystemIni; // what a null name and "System" stand for
    FString UserIni;   // what "User" stands for
};
