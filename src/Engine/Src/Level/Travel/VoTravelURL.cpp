// The URL record's defaults, options, text form and archive form.
#include "VoTravelURL.h"

#include "VoArchive.h"
#include "VoConfig.h"
#include "VoText.h"

// Holds the process-wide URL defaults and converts a URL record to and from options, text, ini
// entries and archive data. StaticInit reads the defaults from the config and has to run before
// records are built, because the constructor copies them and ToString compares against them.
// Options are kept as flat strings, either "Key=Value" or a bare word, and are compared without
// regard to case.
FString FTravelURL::DefaultHost;
FString FTravelURL::DefaultLocalMap;
FString FTravelURL::DefaultMap;
FString FTravelURL::DefaultMapExt;
FString FTravelURL::DefaultName;
FString FTravelURL::DefaultPortal;
FString FTravelURL::DefaultProtocol;
FString FTravelURL::DefaultProtocolDescription;
FString FTravelURL::DefaultSaveExt;
int32_t FTravelURL::DefaultPort = 0;

namespace
{
constexpr const char* URL_SECTION = "URL";
constexpr int32_t OPTION_BUFFER_SIZE = 1024;
constexpr int32_t SECTION_BUFFER_SIZE = 32767;

// The default strings with their ini keys, in reading order.
struct FDefaultKey
{
    FString* Value;
    const char* Key;
};

// The table stores addresses, not values, so it can be constant while the strings are still empty.
// StaticInit and StaticExit both walk it, so a new default string needs just one entry here.
constexpr FDefaultKey DefaultKeys[] = {
    {&FTravelURL::DefaultProtocol, "Protocol"},
    {&FTravelURL::DefaultProtocolDescription, "ProtocolDescription"},
    {&FTravelURL::DefaultName, "Name"},
    {&FTravelURL::DefaultMap, "Map"},
    {&FTravelURL::DefaultLocalMap, "LocalMap"},
    {&FTravelURL::DefaultHost, "Host"},
    {&FTravelURL::DefaultPortal, "Portal"},
    {&FTravelURL::DefaultMapExt, "MapExt"},
    {&FTravelURL::DefaultSaveExt, "SaveExt"},
};

// How many characters of an option make its key: up to and including the first '=', or,
// for a bare word, the whole text with its terminator, so that only the same word matches.
int32_t OptionKeyLength(const char* Option)
{
    const char* Equals = appStrchr(Option, '=');
    return Equals ? static_cast<int32_t>(Equals - Option) + 1 : appStrlen(Option) + 1;
}
} // namespace

// A null MapFile selects DefaultMap. Options start empty, and Valid is 1 until a failed parse
// clears it.
FTravelURL::FTravelURL(const char* MapFile)
    : Protocol(DefaultProtocol), Host(DefaultHost), Port(DefaultPort), Map(MapFile ? MapFile : *DefaultMap),
      Portal(DefaultPortal), Valid(1)
{
}

void FTravelURL::AddOption(const char* Option)
{
    // "Name=Ann" has key length 5 and so replaces "name=Bob" in place. The bare word "Listen" has
    // length 7 with its terminator, so "Listening" is no match and a new entry is appended.
    const int32_t KeyLength = OptionKeyLength(Option);
    for (int32_t i = 0; i < Options.Num(); i++)
    {
        if (!appStrnicmp(*Options(i), Option, KeyLength))
        {
            Options(i) = Option;
            return;
        }
    }
    new (Options) FString(Option);
}

const char* FTravelURL::GetOption(const char* Match, const char* Default) const
{
    const int32_t Length = appStrlen(Match);
    for (int32_t i = 0; i < Options.Num(); i++)
    {
        // This is a plain prefix test and the first hit wins: Match "Name=" on "Name=Bob" returns
        // "Bob". The result points into the stored option, so it must not outlive a change to
        // Options.
        if (!appStrnicmp(*Options(i), Match, Length))
            return *Options(i) + Length;
    }
    return Default;
}

UBOOL FTravelURL::HasOption(const char* Test) const
{
    for (int32_t i = 0; i < Options.Num(); i++)
    {
        if (!appStricmp(*Options(i), Test))
            return 1;
    }
    return 0;
}

UBOOL FTravelURL::IsDefaultProtocol() const
{
    return !appStricmp(*Protocol, *DefaultProtocol);
}

UBOOL FTravelURL::IsDefaultProtocolLocal() const
{
    return IsDefaultProtocol() && !Host.Len();
}

void FTravelURL::LoadOptions(const char* Section, const char* Filename)
{
    char Text[SECTION_BUFFER_SIZE];
    GConfig->GetSection(Section, Text, SECTION_BUFFER_SIZE, Filename);
    // The entries lie end to end, each with its own terminator, and an empty one ends the walk.
    // Going through AddOption lets a later entry replace an earlier one with the same key.
    for (const char* Line = Text; *Line; Line += appStrlen(Line) + 1)
        AddOption(Line);
}

void FTravelURL::SaveOption(const char* Section, const char* Key, const char* Filename) const
{
    for (int32_t i = 0; i < Options.Num(); i++)
    {
        char Work[OPTION_BUFFER_SIZE];
        // The option is cut at its '=' below, so the work is done on a copy and the record stays
        // unchanged.
        appStrncpy(Work, *Options(i), OPTION_BUFFER_SIZE);
        char* Equals = appStrchr(Work, '=');
        // A bare word has no value to store.
        if (!Equals)
            continue;
        *Equals = 0;
        if (!appStricmp(Work, Key))
            GConfig->SetString(Section, Work, Equals + 1, Filename);
    }
}

FString FTravelURL::ToString(UBOOL FullyQualified) const
{
    FString Result;
    const bool OtherHost = !(Host == DefaultHost);
    if (!IsDefaultProtocol() || FullyQualified)
    {
        Result += *Protocol;
        Result += ":";
        if (OtherHost)
            Result += "//";
    }
    if (OtherHost || Port != DefaultPort)
    {
        Result += *Host;
        if (Port != DefaultPort)
            Result += *FString::Printf(":%i", Port);
        Result += "/";
    }
    Result += *Map;
    for (int32_t i = 0; i < Options.Num(); i++)
    {
        Result += "?";
        Result += *Options(i);
    }
    if (Portal.Len())
    {
        Result += "#";
        Result += *Portal;
    }
    return Result;
}

void FTravelURL::StaticInit()
{
    for (const FDefaultKey& Default : DefaultKeys)
        *Default.Value = GConfig->GetStr(URL_SECTION, Default.Key);
    DefaultPort = appAtoi(GConfig->GetStr(URL_SECTION, "Port"));
}

void FTravelURL::StaticExit()
{
    for (const FDefaultKey& Default : DefaultKeys)
        Default.Value->Empty();
}

FArchive& operator<<(FArchive& Ar, FTravelURL& URL)
{
    // The order of the fields is the stored layout; changing it would misread data already
    // written.
    return Ar << URL.Protocol << URL.Host << URL.Map << URL.Portal << URL.Options << URL.Port << URL.Valid;
}
