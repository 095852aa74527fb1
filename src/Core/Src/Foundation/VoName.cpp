#include "VoName.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Foundation/VoNameBatch.h"
#include "Foundation/VoNameEntryForm.h"
#include "Foundation/VoOccupiedSlots.h"
#include "VoArchive.h"
#include "VoMalloc.h"
#include "VoOutputDevice.h"
#include "VoTemplate.h"
#include "VoText.h"

// Checks of the name table report the source "VoName".
#define VoNameCheck(expr) ((expr) ? (void)0 : appFailAssert(#expr, "VoName", __LINE__))

namespace
{

// The table's first bins, and the bins its statistics count: the table doubles as names come,
// each bin splitting in two by the next bit of the hash, so a bin of the 4096 is the union of
// those that share its low 12 bits.
constexpr int32_t NameHashBins = 4096;

struct FHardcodedName
{
    int32_t Index;
    uint32_t Flags;
    const char* Text;
};

constexpr FHardcodedName HardcodedNames[] = {
#define VO_NAME(Index, Text) {Index, RF_Native, #Text},
#define VO_KEYWORD(Index, Text) {Index, RF_Native | RF_Keyword, #Text},
#include "VoNameList.h"
#undef VO_KEYWORD
#undef VO_NAME
};

// The table: entry of each index (null when empty), the indices that hold one, freed indices
// (reused last in, first out), the bin heads (the first ones until the names outgrow them),
// and whether StaticInit has run.
TArray<FNameEntry*> Names;
FOccupiedSlots Occupied;
TArray<int32_t> Available;
FNameEntry* FirstBins[NameHashBins];
FNameEntry** NameHash = FirstBins;
uint32_t NameHashCount = NameHashBins;
uint32_t HashedNames = 0;
UBOOL Initialized = 0;

// A process that exits without StaticExit (one that Xlib ends when its display goes, such as
// the child a message box is shown from) destroys the table with its other statics while it
// still counts as initialised; a line logged by a static destroyed after it then looked up
// its category in the freed table, which failed an assertion whose own log line failed again,
// without end. Made after the table, this goes before it and marks it uninitialised.
struct FNamesAtExit
{
    ~FNamesAtExit() { Initialized = 0; }
} NamesAtExit;

FNameEntry*& BinOf(uint32_t Key)
{
    return NameHash[Key & (NameHashCount - 1)];
}

// Each bin splits into the one it was and the one a table's width further on, by the next bit
// of its entries' hashes; its chain is dealt out from the head to the new bins' tails, so
// each keeps its order.
void GrowHash()
{
    const uint32_t NewCount = NameHashCount * 2;
    auto** NewHash = static_cast<FNameEntry**>(appMalloc(NewCount * uint32_t(sizeof(FNameEntry*)), "NameHash"));
    for (uint32_t Bin = 0; Bin < NameHashCount; Bin++)
    {
        FNameEntry** Tails[2] = {&NewHash[Bin], &NewHash[Bin + NameHashCount]};
        for (FNameEntry* Entry = NameHash[Bin]; Entry; Entry = Entry->HashNext)
        {
            FNameEntry**& Tail = Tails[(Entry->Hash & NameHashCount) != 0];
            *Tail = Entry;
            Tail = &Entry->HashNext;
        }
        *Tails[0] = nullptr;
        *Tails[1] = nullptr;
    }
    if (NameHash != FirstBins)
        appFree(NameHash);
    NameHash = NewHash;
    NameHashCount = NewCount;
}

// Back to the first bins, empty; a grown table goes back to the allocator.
void EmptyHash()
{
    if (NameHash != FirstBins)
        appFree(NameHash);
    NameHash = FirstBins;
    NameHashCount = NameHashBins;
    HashedNames = 0;
    for (FNameEntry*& Head : FirstBins)
        Head = nullptr;
}

// An entry sized to its text; names made in memory have no length bound.
FNameEntry* AllocateNameEntry(const char* Text, int32_t Index, uint32_t Flags)
{
    const size_t Size = strlen(Text) + 1;
    auto* Entry = static_cast<FNameEntry*>(appMalloc(uint32_t(offsetof(FNameEntry, Name) + Size), "NameEntry"));
    Entry->Index = Index;
    Entry->Flags = Flags;
    Entry->HashNext = nullptr;
    Entry->Hash = 0;
    memcpy(Entry->Name, Text, Size);
    return Entry;
}

// A package's names share their bins by the thousand and mostly their first letters too: a
// search compares the whole hash before it compares texts.
// The table doubles when it holds as many names as bins; 2^28 bins (2 GB) would be more than
// one allocation may take.
void LinkIntoBin(FNameEntry* Entry, uint32_t Key)
{
    if (++HashedNames > NameHashCount && NameHashCount < (1u << 27))
        GrowHash();
    Entry->Hash = Key;
    FNameEntry*& Head = BinOf(Key);
    Entry->HashNext = Head;
    Head = Entry;
}

// Whether two texts match without case. A package's names are mostly spelt as their entries:
// the runtime's byte compare, a few instructions for a whole short text, settles those, where
// the case-folding compare takes several a character.
bool SameText(const char* EntryText, const char* Text)
{
    return std::strcmp(EntryText, Text) == 0 || appStricmp(EntryText, Text) == 0;
}

// Inline in both its callers: an object found by its name's text waits on memory twice over,
// and the fewer instructions each lookup takes, the sooner the next one's waits begin.
[[gnu::always_inline]] inline FNameEntry* FindInBin(const char* Text, uint32_t Key)
{
    for (FNameEntry* Entry = BinOf(Key); Entry; Entry = Entry->HashNext)
        if (Entry->Hash == Key && SameText(Entry->Name, Text))
            return Entry;
    return nullptr;
}

// How many lookups walk their bins side by side. A bin of a loaded game holds several names,
// each a wait on memory: 16 chains in step left most of the memory's parallelism unused (a
// package of 20,000 names loaded 20% slower than with 128).
constexpr int32_t LOOKUP_BATCH = 128;

// The entries of up to LOOKUP_BATCH texts, null for a text not in the table (or empty), their
// bins walked a link per round for all the texts in step. Each link is a wait on memory (the
// entry); side by side the waits of different texts overlap, where one text at a time they
// add up. A round takes only the texts still walking, and takes each without a branch on its
// entry: whether a link's hash matches, or its chain ends, differs from text to text with no
// pattern a branch could learn. Only the few links whose hash matches have their texts
// compared.
void FindInBinsTogether(const char* const* Texts, const uint32_t* Keys, int32_t Count, FNameEntry** Found)
{
    FNameEntry* Links[LOOKUP_BATCH];
    int32_t Walking[LOOKUP_BATCH];
    int32_t WalkingCount = 0;
    for (int32_t i = 0; i < Count; i++)
    {
        Found[i] = nullptr;
        Links[i] = BinOf(Keys[i]);
        __builtin_prefetch(Links[i]);
        Walking[WalkingCount] = i;
        WalkingCount += Texts[i][0] && Links[i];
    }
    while (WalkingCount > 0)
    {
        int32_t Matched[LOOKUP_BATCH];
        int32_t MatchedCount = 0;
        int32_t StillWalking = 0;
        for (int32_t k = 0; k < WalkingCount; k++)
        {
            const int32_t i = Walking[k];
            FNameEntry* Entry = Links[i];
            FNameEntry* Next = Entry->HashNext;
            __builtin_prefetch(Next);
            const bool HashMatches = Entry->Hash == Keys[i];
            // A text whose hash matches stays at its entry to have its text compared.
            Links[i] = HashMatches ? Entry : Next;
            Matched[MatchedCount] = i;
            MatchedCount += HashMatches;
            Walking[StillWalking] = i;
            StillWalking += !HashMatches && Next;
        }
        for (int32_t m = 0; m < MatchedCount; m++)
        {
            const int32_t i = Matched[m];
            if (SameText(Links[i]->Name, Texts[i]))
            {
                Found[i] = Links[i];
                continue;
            }
            Links[i] = Links[i]->HashNext;
            if (Links[i])
                Walking[StillWalking++] = i;
        }
        WalkingCount = StillWalking;
    }
}

// Two hard-coded names that differ only in case would make one of them unreachable.
void CheckForDuplicates()
{
    for (uint32_t Bin = 0; Bin < NameHashCount; Bin++)
        for (FNameEntry* Entry = NameHash[Bin]; Entry; Entry = Entry->HashNext)
            for (FNameEntry* Later = Entry->HashNext; Later; Later = Later->HashNext)
                if (appStricmp(Entry->Name, Later->Name) == 0)
                    appErrorf("Name '%s' was duplicated", Entry->Name);
}

int32_t TakeFreeIndex()
{
    if (Available.Num() > 0)
        return Available.Pop();
    return Names.AddItem(nullptr);
}

FNameEntry* EntryOf(int32_t Index)
{
    return Index >= 0 && Index < Names.Num() ? Names(Index) : nullptr;
}

} // namespace

FArchive& operator<<(FArchive& Ar, FNameEntry& Entry)
{
    if (Ar.IsLoading())
    {
        LoadNameEntry(Ar, Entry);
        return Ar;
    }
    if (Ar.PackageVersion < 64)
    {
        VoNameCheck(Ar.IsLoading()); // the zero-terminated form is only ever read
        return Ar;
    }
    FString Text(Entry.Name);
    return Ar << Text << Entry.Flags;
}

FName::FName(const char* Name, EFindName FindType) : Index(NAME_None)
{
    VoNameCheck(Name);
    if (!Initialized)
        appErrorf("FName constructed before FName::StaticInit");
    if (!Name || !Name[0])
        return;

    const uint32_t Key = appStrCrcCaps(Name);
    if (const FNameEntry* Found = FindInBin(Name, Key))
    {
        Index = Found->Index;
        return;
    }
    if (FindType == FNAME_Find)
        return;

    Index = TakeFreeIndex();
    FNameEntry* Entry = AllocateNameEntry(Name, Index, FindType == FNAME_Native ? uint32_t(RF_Native) : 0u);
    LinkIntoBin(Entry, Key);
    Names(Index) = Entry;
    Occupied.Occupy(Index);
}

FName FindHashedName(const char* Text, uint32_t Hash)
{
    VoNameCheck(Text);
    if (!Initialized)
        appErrorf("FName constructed before FName::StaticInit");
    const FNameEntry* Found = Text && Text[0] ? FindInBin(Text, Hash) : nullptr;
    return Found ? FName(EName(Found->Index)) : FName();
}

void PrefetchNameBin(uint32_t Hash)
{
    __builtin_prefetch(&BinOf(Hash));
}

// A text not found goes through the constructor, which adds it, or finds it when an earlier
// text of the same batch added it; so do all texts when a null one or no table makes it
// report its error.
void MakeHashedNames(const char* const* Texts, const uint32_t* Keys, int32_t Count, FName* Names)
{
    const bool Checked = FName::GetInitialized()
                         && std::none_of(Texts, Texts + Count, [](const char* Text) { return !Text; });
    for (int32_t Start = 0; Start < Count; Start += LOOKUP_BATCH)
    {
        const int32_t BatchCount = std::min(LOOKUP_BATCH, Count - Start);
        const char* const* Batch = Texts + Start;
        FNameEntry* Found[LOOKUP_BATCH] = {};
        if (Checked)
            FindInBinsTogether(Batch, Keys + Start, BatchCount, Found);
        for (int32_t i = 0; i < BatchCount; i++)
            Names[Start + i] = Found[i] ? FName(EName(Found[i]->Index)) : FName(Batch[i]);
    }
}

void FName::MakeNames(const char* const* Texts, int32_t Count, FName* Names)
{
    for (int32_t Start = 0; Start < Count; Start += LOOKUP_BATCH)
    {
        const int32_t BatchCount = std::min(LOOKUP_BATCH, Count - Start);
        uint32_t Keys[LOOKUP_BATCH];
        for (int32_t i = 0; i < BatchCount; i++)
            Keys[i] = Initialized && Texts[Start + i] ? appStrCrcCaps(Texts[Start + i]) : 0;
        MakeHashedNames(Texts + Start, Keys, BatchCount, Names + Start);
    }
}

const char* FName::operator*() const
{
    return Initialized ? Names(Index)->Name : "Uninitialized";
}

uint32_t FName::GetFlags() const
{
    return Names(Index)->Flags;
}

void FName::SetFlags(uint32_t Set) const
{
    Names(Index)->Flags |= Set;
}

void FName::ClearFlags(uint32_t Clear) const
{
    Names(Index)->Flags &= ~Clear;
}

void FName::StaticInit()
{
    VoNameCheck(Initialized==0);
    if (Initialized)
        return;
    Initialized = 1;

    EmptyHash();
    for (const FHardcodedName& Hardcoded : HardcodedNames)
        Hardcode(AllocateNameEntry(Hardcoded.Text, Hardcoded.Index, Hardcoded.Flags));
    CheckForDuplicates();

    GLog->Log(NAME_Init, "Name subsystem initialized");
}

void FName::StaticExit()
{
    VoNameCheck(Initialized);

    for (int32_t i = 0; i < Names.Num(); i++)
        if (Names(i))
            appFree(Names(i));
    Names.Empty();
    Occupied.Empty();
    Available.Empty();
    EmptyHash();

    Initialized = 0;
    GLog->Log(NAME_Exit, "Name subsystem shut down");
}

UBOOL FName::GetInitialized()
{
    return Initialized;
}

void FName::DeleteEntry(int32_t Index)
{
    FNameEntry* NameEntry = EntryOf(Index);
    VoNameCheck(NameEntry);
    if (!NameEntry)
        return;
    VoNameCheck(!(NameEntry->Flags & RF_Native));
    if (NameEntry->Flags & RF_Native)
        return;

    FNameEntry** Link = &BinOf(NameEntry->Hash);
    while (*Link && *Link != NameEntry)
        Link = &(*Link)->HashNext;
    if (!*Link)
        appErrorf("Unhashed name '%s'", NameEntry->Name);

    *Link = NameEntry->HashNext;
    HashedNames--;
    appFree(NameEntry);
    Names(Index) = nullptr;
    Occupied.Vacate(Index);
    Available.AddItem(Index);
}

void FName::Hardcode(FNameEntry* Entry)
{
    while (Names.Num() <= Entry->Index)
        Names.AddItem(nullptr);
    if (Names(Entry->Index))
        appErrorf("Hardcoded name %i was duplicated", Entry->Index);
    LinkIntoBin(Entry, appStrCrcCaps(Entry->Name));
    Names(Entry->Index) = Entry;
    Occupied.Occupy(Entry->Index);
}

// Counted over the first 4096 bins, whatever the table has grown to: a bin of those is in use
// when any entry's hash has its low 12 bits.
void FName::DisplayHash(FOutputDevice& Ar)
{
    int32_t NameCount = 0;
    bool Used[NameHashBins] = {};
    for (uint32_t Bin = 0; Bin < NameHashCount; Bin++)
        for (const FNameEntry* Entry = NameHash[Bin]; Entry; Entry = Entry->HashNext)
        {
            NameCount++;
            Used[Bin & (NameHashBins - 1)] = true;
        }
    const int32_t UsedBins = int32_t(std::count(Used, Used + NameHashBins, true));
    Ar.Logf("Hash: %i names, %i/%i hash bins", NameCount, UsedBins, NameHashBins);
}

int32_t FName::GetHashBins()
{
    return int32_t(NameHashCount);
}

int32_t FName::GetMaxNames()
{
    return Names.Num();
}

FNameEntry* FName::GetEntry(int32_t Index)
{
    return EntryOf(Index);
}

int32_t FName::NextEntryFrom(int32_t From)
{
    return Occupied.NextFrom(From, Names.Num());
}
