// The configuration interface: every setting of the system is read and written through
// `GConfig`.
//
// Settings live in ini files, addressed by file name, section and key. A null file name
// means the main ini; "System" and "User" (with or without ".ini") mean the main and the
// user ini; any name whose fourth character from the end is not '.' gets ".ini" added.
// Names of files, sections and keys match without ASCII case. A key may occur several times
// in a section: lookups find its last occurrence. Getters never create a file; setters,
// `Detach` and a forced `FindSection` do. Nothing reaches the disk before `Flush`, `Exit` or
// the cache's destruction.
// Main thread only.
#pragma once

#include "CoreTypes.h"
#include "VoTemplate.h"

class FOutputDevice;

// One section: key/value pairs in file order, used as a multi-map (a key may repeat).
class FConfigSection : public TMap<FString, FString>
{
public:
    using TMap<FString, FString>::Find;
    // The value of Key's last occurrence, asked by text: no string is made for the key. A
    // null Key is the empty key.
    FString* Find(const char* Key);
};

class FConfigCache
{
public:
    // Getters return 1 when the key was found. On a miss the number and bool getters leave
    // Value as it was; the text getters give the empty text.
    virtual UBOOL GetBool(const char* Section, const char* Key, UBOOL& Value, const char* Filename = nullptr) = 0;
    virtual UBOOL GetInt(const char* Section, const char* Key, int32_t& Value, const char* Filename = nullptr) = 0;
    virtual UBOOL GetFloat(const char* Section, const char* Key, float& Value, const char* Filename = nullptr) = 0;
    virtual UBOOL GetString(const char* Section, const char* Key, FString& Value, const char* Filename = nullptr) = 0;
    // At most Size-1 characters, always terminated.
    virtual UBOOL GetString(const char* Section, const char* Key, char* Value, int32_t Size,
                            const char* Filename = nullptr) = 0;
    // The value in the next rotating static buffer of 1024 characters.
    virtual const char* GetStr(const char* Section, const char* Key, const char* Filename = nullptr) = 0;
    // Every pair as "key=value" and a zero, in order, the list ended by an empty text; pairs
    // that do not fit in Size characters are left out from the first one on.
    virtual UBOOL GetSection(const char* Section, char* Result, int32_t Size, const char* Filename = nullptr) = 0;
    // The section itself, or null. Force creates the file and the section. Unless Const is
    // set (and Force clear) the file counts as changed, since the caller may change it.
    virtual FConfigSection* FindSection(const char* Section, UBOOL Force, UBOOL Const,
                                        const char* Filename = nullptr) = 0;
    // Removes every pair; the section stays, empty.
    virtual void EmptySection(const char* Section, const char* Filename = nullptr) = 0;
    virtual void SetBool(const char* Section, const char* Key, UBOOL Value, const char* Filename = nullptr) = 0;
    virtual void SetInt(const char* Section, const char* Key, int32_t Value, const char* Filename = nullptr) = 0;
    virtual void SetFloat(const char* Section, const char* Key, float Value, const char* Filename = nullptr) = 0;
    virtual void SetString(const char* Section, const char* Key, const char* Value,
                           const char* Filename = nullptr) = 0;
    // Writes the changed files (only the one named, when Filename is given); Drop also
    // forgets them, so they are read again on their next use.
    virtual void Flush(UBOOL Drop, const char* Filename = nullptr) = 0;
    // The file is kept in memory only and never written.
    virtual void Detach(const char* Filename) = 0;
    // The names that the main and the user ini stand for.
    virtual void Init(const char* SystemIniName, const char* UserIniName) = 0;
    // Writes every changed file and forgets every file.
    virtual void Exit() = 0;
    virtual void Dump(FOutputDevice& Ar) = 0;
    virtual ~FConfigCache() = default;
};

// Created by start-up through the factory it is given; null before and after.
extern FConfigCache* GConfig;
