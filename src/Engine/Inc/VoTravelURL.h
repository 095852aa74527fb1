// The URL record: where to travel, in the text form protocol://host:port/map?option...#portal.
//
// Every piece is optional. What a text leaves out comes from ten process-wide defaults,
// read once from section "URL" of the main ini by StaticInit (engine start) and emptied by
// StaticExit; before StaticInit they are empty and the port is 0. A text that does not parse
// gives no error: the record holds the defaults with Valid 0 and the caller decides.
// Texts compare without ASCII case; a blank is the character 32 only. The record is a plain
// value, copied freely. Main thread only: the defaults are shared and unguarded.
#pragma once

#include "CoreTypes.h"
#include "VoTemplate.h"

class FArchive;

// What a parse takes from its base record.
enum ETravelType : int32_t
{
    TRAVEL_Fresh = 0,       // nothing (the player's default options, below, excepted)
    TRAVEL_KeepOptions = 1, // the base's options
    TRAVEL_FromBase = 2,    // the base's protocol, host, port, map, portal and options
};

struct FTravelURL
{
    FString Protocol;          // DefaultProtocol for everything the engine loads itself
    FString Host;              // empty for local travel
    int32_t Port = 0;
    FString Map;               // map name or map file path
    TArray<FString> Options;   // in order of arrival, each "Key=Value" or a bare word
    FString Portal;            // entry point inside the map
    int32_t Valid = 0;         // 1 when the text parsed

    static FString DefaultHost;
    static FString DefaultLocalMap;            // the map the game engine falls back to
    static FString DefaultMap;
    static FString DefaultMapExt;              // without the dot: tells map files from host names
    static FString DefaultName;                // the player's name when the URL gives none
    static FString DefaultPortal;
    static FString DefaultProtocol;
    static FString DefaultProtocolDescription;
    static FString DefaultSaveExt;             // tells saved-game names from host names
    static int32_t DefaultPort;

    // The defaults with Map = MapFile (DefaultMap for null), no options, Valid 1.
    explicit FTravelURL(const char* MapFile = nullptr);
    // An empty record, as zeroed memory holds one (Valid 0): what a native class that keeps a
    // URL among its script values builds before the values are put back.
    enum ENoDefaults { NoDefaults };
    explicit FTravelURL(ENoDefaults) {}
    // Parses TextURL relative to Base; Base may be null only with TRAVEL_Fresh. With a Base,
    // a fresh local URL also takes the base's player options (Name=, Team=, Class=, ...) that
    // the text does not give.
    FTravelURL(const FTravelURL* Base, const char* TextURL, ETravelType Type);

    // Replaces the first option with the same key (the text up to and including the first
    // '=', or the whole text of a bare word), or appends Option.
    void AddOption(const char* Option);
    // The text after Match (a prefix such as "Name=") in the first option that begins with
    // it, pointing into this record; Default when none does.
    const char* GetOption(const char* Match, const char* Default) const;
    // Whether some option is the word Test.
    UBOOL HasOption(const char* Test) const;
    UBOOL IsDefaultProtocol() const;
    // The default protocol without a host: a map this machine loads.
    UBOOL IsDefaultProtocolLocal() const;
    // Adds every key=value line of an ini section as an option, in the section's order.
    void LoadOptions(const char* Section, const char* Filename);
    // Writes the value of every Key=Value option with that key into the ini section.
    void SaveOption(const char* Section, const char* Key, const char* Filename) const;
    // The text form; pieces equal to the defaults are left out unless FullyQualified.
    FString ToString(UBOOL FullyQualified = 0) const;

    static void StaticInit();
    static void StaticExit();
};

// The four strings, the options, then Port and Valid as 4 raw bytes each.
FArchive& operator<<(FArchive& Ar, FTravelURL& URL);
