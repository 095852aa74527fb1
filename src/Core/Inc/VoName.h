// Names: the system's interned identifiers.
//
// An FName is a 32-bit index into one global table of texts, so comparing two names is
// comparing two integers. Texts match ignoring ASCII case, and the table keeps the spelling
// of the first registration ("NONE" finds None). The hard-coded names of VoNameList.h sit at
// fixed indices below 837, registered by FName::StaticInit before any other; names added
// later take the most recently freed index first, else a new one. An index stays valid while
// its entry exists; native names (hard-coded or added with FNAME_Native) are never deleted.
// Names must not be made from text before StaticInit or after StaticExit.
// Main thread only; the table takes no lock.
#pragma once

#include "CoreTypes.h"
#include "VoObjectFlags.h"

class FArchive;
class FOutputDevice;

enum EName : int32_t
{
#define VO_NAME(Index, Text) NAME_##Text = Index,
#define VO_KEYWORD(Index, Text) NAME_##Text = Index,
#include "VoNameList.h"
#undef VO_KEYWORD
#undef VO_NAME
};

// How a lookup from text treats a text that is not in the table yet.
enum EFindName
{
    FNAME_Find,   // yield NAME_None, add nothing
    FNAME_Add,    // add it
    FNAME_Native, // add it as a native name, never deleted
};

// Flags of a name entry. Two more are the object flags of the same names (VoObjectFlags.h):
// RF_Unreachable (not referenced during a collection: deleted unless native) and RF_Native
// (never deleted).
enum ENameFlags : uint32_t
{
    RF_Keyword     = 0x00000400, // a script keyword among the hard-coded names; informative only
    RF_Suppress    = 0x00001000, // log lines of this category are dropped
};

// Room for the text of a name entry read from a package, terminator included.
inline constexpr int32_t NAME_SIZE = 64;

// One name in the table. Entries of the table are allocated with room for exactly their
// text; only a stand-alone record (as a package reader's) holds all NAME_SIZE characters.
struct FNameEntry
{
    int32_t Index;
    uint32_t Flags;
    FNameEntry* HashNext;
    // The whole hash of the text, of which the bin takes the low bits: a search compares it
    // before the text, in the entry it has already fetched to follow the chain.
    uint32_t Hash;
    char Name[NAME_SIZE];
};

// The stored form in a package's name table: from package version 64 the text as a string,
// before that the bytes up to a zero (read only); then the flags.
FArchive& operator<<(FArchive& Ar, FNameEntry& Entry);

class FName
{
public:
    constexpr FName() : Index(NAME_None) {}
    constexpr FName(EName N) : Index(N) {}
    // The name of a text; the empty text is None.
    FName(const char* Name, EFindName FindType = FNAME_Add);
    // The names of Count texts, each as FName(Texts[i]) gives it, added in order: for a
    // package's name table, whose thousands of lookups each wait on memory one name at a time.
    static void MakeNames(const char* const* Texts, int32_t Count, FName* Names);

    constexpr int32_t GetIndex() const { return Index; }
    constexpr bool operator==(const FName& Other) const { return Index == Other.Index; }

    // The text; "Uninitialized" while the table is not set up.
    const char* operator*() const;

    uint32_t GetFlags() const;
    void SetFlags(uint32_t Set) const;
    void ClearFlags(uint32_t Clear) const;

    // Builds the table with the hard-coded names; StaticExit frees it.
    static void StaticInit();
    static void StaticExit();
    static UBOOL GetInitialized();

    // Removes a name that is not native; its index is reused by the next new name.
    static void DeleteEntry(int32_t Index);
    // Enters a hard-coded entry at its own index.
    static void Hardcode(FNameEntry* Entry);
    // Writes the hash bins' statistics.
    static void DisplayHash(FOutputDevice& Ar);
    // The bins the table has now: 4096 at first, doubling as names come; a text's bin is its
    // hash's low bits.
    static int32_t GetHashBins();

    // The number of index slots, and the entry of a slot (null when empty).
    static int32_t GetMaxNames();
    static FNameEntry* GetEntry(int32_t Index);
    // The first slot from From on that holds an entry (GetMaxNames() when none does), read
    // afresh: a pass over the table steps through these and meets the entries a pass testing
    // every slot would, in the same order, however many slots stand empty.
    static int32_t NextEntryFrom(int32_t From);

private:
    int32_t Index;
};
