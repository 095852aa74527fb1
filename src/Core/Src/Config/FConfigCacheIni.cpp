#include "FConfigCacheIni.h"

#include <algorithm>

#include "Foundation/VoNameBatch.h"
#include "Foundation/VoTextMatch.h"
#include "VoFile.h"
#include "VoOutputDevice.h"

namespace
{
// Room for an ini file name, terminator included.
constexpr int32_t IniNameSize = 256;

inline bool IsLineBreak(char C) { return C == '\r' || C == '\n'; }

// The file name that a caller's name stands for on disk: ".ini" is added unless the fourth
// character from the end is a dot. 0 when the result does not fit in IniNameSize.
UBOOL MakeIniFileName(const char* Filename, char (&Name)[IniNameSize])
{
    int32_t Length = appStrlen(Filename);
    bool HasExtension = Length >= 4 && Filename[Length - 4] == '.';
    if (Length + (HasExtension ? 0 : 4) >= IniNameSize)
        return 0;
    appStrcpy(Name, Filename);
    if (!HasExtension)
        appStrcat(Name, ".ini");
    return 1;
}

// The index of the newest pair of a string-keyed map whose key matches Text without case,
// hashed and compared as the map's own lookup does, without a string made for the text. A
// stored key is made from a text (the maps add texts), so its count is its text's length: a
// key of another length is passed over at a glance, one of Text's length compared eight bytes
// a step.
template<class TPairs>
int32_t FindTextIndex(const TPairs& Pairs, const int32_t* Hash, int32_t HashSize, const char* Text)
{
    if (!Text)
        Text = "";
    const int32_t Length = appStrlen(Text);
    for (int32_t i = Hash[appStrCrcCapsWithin(Text, Length) & uint32_t(HashSize - 1)]; i != INDEX_NONE;
         i = Pairs(i).HashNext)
    {
        const FString& Key = Pairs(i).Key;
        if (Key.Len() == Length && appTextsMatchWithin(*Key, Text, Length))
            return i;
    }
    return INDEX_NONE;
}

// A value in double quotes loses them; a lone quote becomes the empty value.
FString UnquoteValue(const char* Start, const char* End)
{
    if (End > Start && *Start == '"' && End[-1] == '"')
    {
        Start++;
        End = std::max(Start, End - 1);
    }
    return FString(static_cast<int32_t>(End - Start), Start);
}
}

FString* FConfigSection::Find(const char* Key)
{
    const int32_t Index = FindTextIndex(Pairs, Hash, HashSize, Key);
    return Index == INDEX_NONE ? nullptr : &Pairs(Index).Value;
}

FConfigSection* FConfigFile::Find(const char* Section)
{
    const int32_t Index = FindTextIndex(Pairs, Hash, HashSize, Section);
    return Index == INDEX_NONE ? nullptr : &Pairs(Index).Value;
}

FConfigFile* FConfigCacheIni::FindCached(const char* DiskName)
{
    const int32_t Index = FindTextIndex(Pairs, Hash, HashSize, DiskName);
    return Index == INDEX_NONE ? nullptr : &Pairs(Index).Value;
}

void FConfigFile::Read(const char* Filename)
{
    Empty();
    FString Text;
    if (!appLoadFileToString(Text, Filename, GFileManager))
        return;

    FConfigSection* Current = nullptr;
    for (const char* Line = *Text; *Line;)
    {
        while (IsLineBreak(*Line))
            Line++;
        const char* End = Line;
        while (*End && !IsLineBreak(*End))
            End++;
        if (End > Line && *Line == '[' && End[-1] == ']')
        {
            FString Name(static_cast<int32_t>(End - Line - 2), Line + 1);
            Current = Find(Name);
            if (!Current)
                Current = Add(*Name, FConfigSection());
        }
        else if (Current)
        {
            const char* Equals = Line;
            while (Equals < End && *Equals != '=')
                Equals++;
            if (Equals < End)
                Current->Add(*FString(static_cast<int32_t>(Equals - Line), Line), *UnquoteValue(Equals + 1, End));
        }
        Line = End;
    }
}

UBOOL FConfigFile::Write(const char* Filename)
{
    if (!Dirty || NoSave)
        return 1;

    FString Text;
    for (int32_t i = 0; i < Pairs.Num(); i++)
    {
        const FConfigSection& Section = Pairs(i).Value;
        Text += "[";
        Text += *Pairs(i).Key;
        Text += "]\r\n";
        for (int32_t j = 0; j < Section.Num(); j++)
        {
            Text += *Section.KeyAt(j);
            Text += "=";
            Text += *Section.ValueAt(j);
            Text += "\r\n";
        }
        Text += "\r\n";
    }
    // Only a save that went through makes the file clean: until then its changes exist
    // nowhere else.
    if (!appSaveStringToFile(Text, Filename, GFileManager))
        return 0;
    Dirty = 0;
    return 1;
}

FConfigCacheIni::~FConfigCacheIni()
{
    Flush(0, nullptr);
}

FConfigCache* FConfigCacheIni::Factory()
{
    return new FConfigCacheIni;
}

FConfigFile* FConfigCacheIni::Find(const char* Filename, UBOOL CreateIfNotFound)
{
    char Name[IniNameSize];
    if (!MakeIniFileName(Filename ? Filename : *SystemIni, Name))
    {
        GLog->Logf(NAME_Warning, "Ini file name too long: %s", Filename ? Filename : *SystemIni);
        return nullptr;
    }
    const char* DiskName = Name;
    if (appStricmp(Name, "User.ini") == 0)
        DiskName = *UserIni;
    else if (appStricmp(Name, "System.ini") == 0)
        DiskName = *SystemIni;

    if (FConfigFile* File = FindCached(DiskName))
        return File;
    if (!CreateIfNotFound && GFileManager->FileSize(DiskName) < 0)
        return nullptr;
    FConfigFile* File = Add(DiskName, FConfigFile());
    File->Read(DiskName);
    return File;
}

FConfigSection* FConfigCacheIni::FindExistingSection(const char* Section, const char* Filename, FConfigFile*& File)
{
    File = Find(Filename, 0);
    return File ? File->Find(Section) : nullptr;
}

const FString* FConfigCacheIni::FindExistingValue(const char* Section, const char* Key, const char* Filename)
{
    FConfigFile* File;
    FConfigSection* Found = FindExistingSection(Section, Filename, File);
    return Found ? Found->Find(Key) : nullptr;
}

UBOOL FConfigCacheIni::GetString(const char* Section, const char* Key, char* Value, int32_t Size,
                                 const char* Filename)
{
    if (Size > 0)
        Value[0] = 0;
    const FString* Text = FindExistingValue(Section, Key, Filename);
    if (!Text)
        return 0;
    appStrncpy(Value, **Text, Size);
    return 1;
}

// As if read through a buffer of 4096 characters: a longer value keeps its first 4095, and a
// missing one leaves Value empty. Taken from the value itself, since filling and reading such
// a buffer cost more than the lookup.
UBOOL FConfigCacheIni::GetString(const char* Section, const char* Key, FString& Value, const char* Filename)
{
    constexpr int32_t MaxCharacters = 4095;
    const FString* Text = FindExistingValue(Section, Key, Filename);
    if (!Text)
        Value = "";
    else if (Text->Len() > MaxCharacters)
        Value = FString(MaxCharacters, **Text);
    else
        Value = **Text;
    return Text != nullptr;
}

const char* FConfigCacheIni::GetStr(const char* Section, const char* Key, const char* Filename)
{
    char* Result = appStaticString1024();
    GetString(Section, Key, Result, 1024, Filename);
    return Result;
}

UBOOL FConfigCacheIni::GetInt(const char* Section, const char* Key, int32_t& Value, const char* Filename)
{
    char Text[80];
    if (!GetString(Section, Key, Text, sizeof(Text), Filename))
        return 0;
    Value = appAtoi(Text);
    return 1;
}

UBOOL FConfigCacheIni::GetFloat(const char* Section, const char* Key, float& Value, const char* Filename)
{
    char Text[80];
    if (!GetString(Section, Key, Text, sizeof(Text), Filename))
        return 0;
    Value = appAtof(Text);
    return 1;
}

UBOOL FConfigCacheIni::GetBool(const char* Section, const char* Key, UBOOL& Value, const char* Filename)
{
    char Text[80];
    if (!GetString(Section, Key, Text, sizeof(Text), Filename))
        return 0;
    Value = appStricmp(Text, "True") == 0 || appAtoi(Text) == 1;
    return 1;
}

UBOOL FConfigCacheIni::GetSection(const char* Section, char* Result, int32_t Size, const char* Filename)
{
    if (Size > 0)
        Result[0] = 0;
    FConfigFile* File;
    const FConfigSection* Found = FindExistingSection(Section, Filename, File);
    if (!Found)
        return 0;
    if (Size <= 0)
        return 1;

    int32_t Used = 0;
    for (int32_t i = 0; i < Found->Num(); i++)
    {
        const FString& Key = Found->KeyAt(i);
        const FString& Value = Found->ValueAt(i);
        // The entry, its terminator and the list's final terminator must all fit.
        int64_t Needed = static_cast<int64_t>(Key.Len()) + 1 + Value.Len() + 1;
        if (Used + Needed + 1 > Size)
            break;
        appMemcpy(Result + Used, *Key, Key.Len());
        Result[Used + Key.Len()] = '=';
        appMemcpy(Result + Used + Key.Len() + 1, *Value, Value.Len() + 1);
        Used += static_cast<int32_t>(Needed);
    }
    Result[Used] = 0;
    return 1;
}

FConfigSection* FConfigCacheIni::FindSection(const char* Section, UBOOL Force, UBOOL Const, const char* Filename)
{
    FConfigFile* File = Find(Filename, Force);
    if (!File)
        return nullptr;
    FConfigSection* Found = File->Find(Section);
    if (!Found && Force)
        Found = File->Add(Section, FConfigSection());
    // The caller may change the section through the pointer.
    if (Found && (Force || !Const))
        File->Dirty = 1;
    return Found;
}

void FConfigCacheIni::EmptySection(const char* Section, const char* Filename)
{
    FConfigFile* File;
    FConfigSection* Found = FindExistingSection(Section, Filename, File);
    if (Found && Found->Num())
    {
        Found->Empty();
        File->Dirty = 1;
    }
}

void FConfigCacheIni::SetString(const char* Section, const char* Key, const char* Value, const char* Filename)
{
    FConfigFile* File = Find(Filename, 1);
    if (!File)
        return;
    FConfigSection* Found = File->Find(Section);
    if (!Found)
        Found = File->Add(Section, FConfigSection());
    FString* Stored = Found->Find(Key);
    if (!Stored)
    {
        Found->Add(Key, Value);
        File->Dirty = 1;
    }
    else if (appStricmp(**Stored, Value) != 0)
    {
        *Stored = Value;
        File->Dirty = 1;
    }
}

void FConfigCacheIni::SetBool(const char* Section, const char* Key, UBOOL Value, const char* Filename)
{
    SetString(Section, Key, Value ? "True" : "False", Filename);
}

void FConfigCacheIni::SetInt(const char* Section, const char* Key, int32_t Value, const char* Filename)
{
    char Text[16];
    appSprintf(Text, "%i", Value);
    SetString(Section, Key, Text, Filename);
}

void FConfigCacheIni::SetFloat(const char* Section, const char* Key, float Value, const char* Filename)
{
    char Text[1024];
    appSprintf(Text, "%f", static_cast<double>(Value));
    SetString(Section, Key, Text, Filename);
}

void FConfigCacheIni::Flush(UBOOL Drop, const char* Filename)
{
    TArray<FString> Dropped;
    for (int32_t i = 0; i < Pairs.Num(); i++)
    {
        const FString& Name = Pairs(i).Key;
        if (Filename && appStricmp(*Name, Filename) != 0)
            continue;
        // A file that could not be saved stays cached, so its changes are not lost.
        if (!Pairs(i).Value.Write(*Name))
            GLog->Logf(NAME_Warning, "Could not save %s, keeping its changes in memory", *Name);
        else if (Drop)
            Dropped.AddItem(Name);
    }
    for (int32_t i = 0; i < Dropped.Num(); i++)
        Remove(Dropped(i));
}

void FConfigCacheIni::Detach(const char* Filename)
{
    if (FConfigFile* File = Find(Filename, 1))
        File->NoSave = 1;
}

void FConfigCacheIni::Init(const char* SystemIniName, const char* UserIniName)
{
    SystemIni = SystemIniName;
    UserIni = UserIniName;
}

void FConfigCacheIni::Exit()
{
    Flush(1, nullptr);
}

void FConfigCacheIni::Dump(FOutputDevice& Ar)
{
    Ar.Log("Files map:");
    TMap<FString, FConfigFile>::Dump(Ar);
}
