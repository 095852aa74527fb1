// Linking the dialog database once its files are read: numbered successors, the sort by key,
// every link resolved to an index, every condition validated, the speech packages opened.
//
// A level restored from a save arrives linked; its stored indices are outside input all the
// same, so Init checks every one before playback follows them, and the next thread identifier
// continues after the restored ones instead of reusing theirs.
#include <algorithm>
#include <cstring>
#include <vector>

#include "CoreGlobals.h"
#include "VoDialogPrivate.h"
#include "VoLevel.h"
#include "VoLinker.h"
#include "VoOutputDevice.h"
#include "VoResourceClasses.h"
#include "VoText.h"
#include "VoZoneClasses.h"

namespace
{
bool IsIndexOrNone(int32_t Index, int32_t Count)
{
    return Index >= -1 && Index < Count;
}

// Stored links and shots that name nothing become none; threads and waiting lines whose lines
// do not exist are dropped.
void CheckStoredIndices(FDialogEngine& Engine)
{
    const int32_t Count = Engine.Entries.Num();
    for (int32_t i = 0; i < Count; i++)
    {
        FDialogEntry& Entry = Engine.Entries(i);
        int16_t* Links[] = {&Entry.NextLine, &Entry.ReturnLine, &Entry.Camera};
        const int32_t Limits[] = {Count, Count, Engine.Cameras.Num()};
        const char* What[] = {"next line", "return line", "camera shot"};
        for (int32_t Link = 0; Link < 3; Link++)
        {
            if (IsIndexOrNone(*Links[Link], Limits[Link]))
                continue;
            GLog->Logf("ERROR: DIALOG ENGINE - Line %d : stored %s %d does not exist, the link is dropped",
                       Entry.LineNumber, What[Link], *Links[Link]);
            *Links[Link] = -1;
        }
    }
    for (int32_t i = Engine.Threads.Num() - 1; i >= 0; i--)
    {
        const FDialogThread& Thread = Engine.Threads(i);
        if (Thread.Entry >= 0 && Thread.Entry < Count && IsIndexOrNone(Thread.ReturnFrom, Count))
            continue;
        GLog->Logf("ERROR: DIALOG ENGINE - Dialog thread %d names a line that does not exist, the thread is dropped",
                   Thread.Id);
        Engine.Threads.Remove(i);
    }
    for (int32_t i = Engine.PendingLines.Num() - 1; i >= 0; i--)
    {
        const FDialogPendingLine& Line = Engine.PendingLines(i);
        if (Line.Entry >= 0 && Line.Entry < Count)
            continue;
        GLog->Logf("ERROR: DIALOG ENGINE - Waiting line %d of dialog thread %d does not exist, the line is dropped",
                   Line.Entry, Line.ThreadId);
        Engine.PendingLines.Remove(i);
    }
}

// The identifier the next new thread of a restored level takes: the saved counter, so that an
// identifier handed out before the save (its thread may have ended since) is never handed out
// again, raised past every restored thread and waiting line; at least 1.
int32_t NextFreeThreadId(const FDialogEngine& Engine)
{
    int32_t Highest = std::max(Engine.NextThreadId, 1) - 1;
    for (int32_t i = 0; i < Engine.Threads.Num(); i++)
        Highest = std::max(Highest, Engine.Threads(i).Id);
    for (int32_t i = 0; i < Engine.PendingLines.Num(); i++)
        Highest = std::max(Highest, Engine.PendingLines(i).ThreadId);
    return Highest < INT32_MAX ? Highest + 1 : INT32_MAX;
}

// In the order the files listed them: a line of the same type numbered one higher than the
// line before it is that line's successor.
void LinkNumberedSuccessors(FDialogEngine& Engine)
{
    for (int32_t i = 0; i + 1 < Engine.Entries.Num(); i++)
    {
        FDialogEntry& Entry = Engine.Entries(i);
        FDialogEntry& Next = Engine.Entries(i + 1);
        if (std::strncmp(*Entry.Key, *Next.Key, DIALOG_CODE_LENGTH) == 0 &&
            DialogKeyNumber(Next.Key) == DialogKeyNumber(Entry.Key) + 1)
        {
            Entry.NextLine = static_cast<int16_t>(i + 1);
            Next.Flags |= DEF_Continuation;
        }
    }
}

// Puts Entries(Order[i]) at i for every i, cycle by cycle, each entry moved as its bytes: an
// array's elements move so whenever it grows, and copying each entry's strings twice over was
// most of a large database's link.
void MoveIntoOrder(TArray<FDialogEntry>& Entries, const std::vector<int32_t>& Order)
{
    const int32_t Count = Entries.Num();
    std::vector<bool> Placed(Count, false);
    alignas(FDialogEntry) unsigned char Held[sizeof(FDialogEntry)];
    for (int32_t Start = 0; Start < Count; Start++)
    {
        if (Placed[Start] || Order[Start] == Start)
            continue;
        std::memcpy(Held, &Entries(Start), sizeof(FDialogEntry));
        int32_t Slot = Start;
        while (Order[Slot] != Start)
        {
            std::memcpy(static_cast<void*>(&Entries(Slot)), &Entries(Order[Slot]), sizeof(FDialogEntry));
            Placed[Slot] = true;
            Slot = Order[Slot];
        }
        std::memcpy(static_cast<void*>(&Entries(Slot)), Held, sizeof(FDialogEntry));
        Placed[Slot] = true;
    }
}

// The first fifteen characters of a key as two words that compare as strncmp compares them:
// the bytes in order, unsigned, the end of a shorter key as zeros; and its record's length.
struct FSortKey
{
    uint64_t High = 0;
    uint64_t Low = 0;
    int32_t Entry = 0;
    uint8_t Length = 0;

    FSortKey(const FString& Key, int32_t InEntry) : Entry(InEntry)
    {
        const char* Text = *Key;
        unsigned char Bytes[16] = {};
        int32_t Count = 0;
        for (; Count < DIALOG_KEY_LENGTH && Text[Count]; Count++)
            Bytes[Count] = static_cast<unsigned char>(Text[Count]);
        Length = Count == Key.Len() ? static_cast<uint8_t>(Count) : DIALOG_KEY_IRREGULAR;
        for (int32_t i = 0; i < 8; i++)
        {
            High = High << 8 | Bytes[i];
            Low = Low << 8 | Bytes[8 + i];
        }
    }

    bool operator<(const FSortKey& Other) const
    {
        return High != Other.High ? High < Other.High : Low < Other.Low;
    }
    bool SameKey(const FSortKey& Other) const { return High == Other.High && Low == Other.Low; }

    FDialogKeyRecord Record() const
    {
        FDialogKeyRecord Made;
        for (int32_t i = 0; i < 8; i++)
            Made.Text[i] = static_cast<char>(High >> (56 - 8 * i));
        for (int32_t i = 0; i < DIALOG_KEY_LENGTH - 8; i++)
            Made.Text[8 + i] = static_cast<char>(Low >> (56 - 8 * i));
        Made.Length = Length;
        return Made;
    }
};

// The key index of entries in the order they are, for a database that arrives linked.
void IndexKeysInPlace(const TArray<FDialogEntry>& Entries, TArray<FDialogKeyRecord>& KeyIndex)
{
    KeyIndex.Empty(Entries.Num());
    for (int32_t i = 0; i < Entries.Num(); i++)
        KeyIndex.AddItem(FSortKey(Entries(i).Key, i).Record());
}

// Sorts the entries by the first fifteen characters of their keys, keeping equal keys in load
// order, and reports each equal pair of neighbours; KeyIndex gets their keys in the new order.
// The new position of each load position.
std::vector<int32_t> SortByKey(FDialogEngine& Engine, TArray<FDialogKeyRecord>& KeyIndex)
{
    const int32_t Count = Engine.Entries.Num();
    std::vector<FSortKey> Keys;
    Keys.reserve(Count);
    for (int32_t i = 0; i < Count; i++)
        Keys.emplace_back(Engine.Entries(i).Key, i);
    std::stable_sort(Keys.begin(), Keys.end());
    std::vector<int32_t> Order(Count);
    for (int32_t i = 0; i < Count; i++)
        Order[i] = Keys[i].Entry;
    for (int32_t i = 0; i + 1 < Count; i++)
    {
        if (Keys[i].SameKey(Keys[i + 1]))
            GLog->Logf("ERROR: DIALOG ENGINE - Line %d ID is a duplicate of line %d ID (%s)",
                       Engine.Entries(Order[i]).LineNumber, Engine.Entries(Order[i + 1]).LineNumber,
                       *Engine.Entries(Order[i]).Key);
    }
    std::vector<int32_t> NewPosition(Count);
    for (int32_t i = 0; i < Count; i++)
        NewPosition[Order[i]] = i;
    MoveIntoOrder(Engine.Entries, Order);
    Engine.Entries.Shrink(); // exactly its count, as a linked database is kept
    KeyIndex.Empty(Count);
    for (int32_t i = 0; i < Count; i++)
        KeyIndex.AddItem(Keys[i].Record());
    return NewPosition;
}

// The hail rules for a line without a link of its own: an opening line leads to the body
// line its listener answers with and returns to the closing line; a body line leads to the
// closing line.
void LinkHail(FDialogEngine& Engine, FDialogEntry& Entry)
{
    const bool bHailLine = std::strncmp(*Entry.Key, "HOP", DIALOG_CODE_LENGTH) == 0 ||
                           std::strncmp(*Entry.Key, "HBO", DIALOG_CODE_LENGTH) == 0;
    if (!bHailLine)
        return; // nothing to link, and no strings to make for it
    const FString Type = Entry.Key.Left(DIALOG_CODE_LENGTH);
    const FString Speaker = Entry.Key.Mid(DIALOG_KEY_SPEAKER, DIALOG_CODE_LENGTH);
    const FString Listener = Entry.Key.Mid(DIALOG_KEY_LISTENER, DIALOG_CODE_LENGTH);
    const bool bAnyListener = appStricmp(*Listener, DIALOG_ANY_LISTENER) == 0;
    if (std::strcmp(*Type, "HOP") == 0)
    {
        if (bAnyListener)
        {
            GLog->Logf("WARN: DIALOG ENGINE - Line %d: No listener specified in 'Hail Opening Line' (HOP)",
                       Entry.LineNumber);
            return;
        }
        Entry.NextLineSpec = FString("HBO") + Listener + Speaker;
        if (!Engine.FindLink(*Entry.NextLineSpec, Entry.NextLine))
        {
            GLog->Logf("WARN: DIALOG ENGINE - Line %d: Could not find a matching HBO (Hail Body Line) ['%s'] for HOP "
                       "(Hail Opening Line) ['%s']",
                       Entry.LineNumber, *Entry.NextLineSpec, *Entry.Key);
            Entry.NextLineSpec = "";
        }
        if (!Entry.ReturnLineSpec.Len())
        {
            Entry.ReturnLineSpec = FString("HCL") + Speaker + Listener;
            if (!Engine.FindLink(*Entry.ReturnLineSpec, Entry.ReturnLine))
                Entry.ReturnLineSpec = "";
        }
    }
    else if (std::strcmp(*Type, "HBO") == 0 && !bAnyListener)
    {
        Entry.NextLineSpec = FString("HCL") + Listener + Speaker;
        if (!Engine.FindLink(*Entry.NextLineSpec, Entry.NextLine))
            Entry.NextLineSpec = "";
    }
}

// Resolves one entry's links; a spec that matched several entries stays for play time.
void LinkEntry(FDialogEngine& Engine, FDialogEntry& Entry, const std::vector<int32_t>& NewPosition)
{
    if (Entry.ReturnLineSpec.Len() && !Engine.FindLink(*Entry.ReturnLineSpec, Entry.ReturnLine))
        GLog->Logf("WARN: DIALOG ENGINE - Line %d: Could not find a match for 'ReturnLine' ['%s']", Entry.LineNumber,
                   *Entry.ReturnLineSpec);
    if (Entry.NextLine != -1)
        Entry.NextLine = static_cast<int16_t>(NewPosition[Entry.NextLine]);
    else if (!Entry.NextLineSpec.Len())
        LinkHail(Engine, Entry);
    else if (!Engine.FindLink(*Entry.NextLineSpec, Entry.NextLine))
        GLog->Logf("WARN: DIALOG ENGINE - Line %d: Could not find a match for 'NextLine' ['%s']", Entry.LineNumber,
                   *Entry.NextLineSpec);
    if (Entry.NextLine != -1)
        Entry.NextLineSpec = "";
    if (Entry.ReturnLine != -1)
        Entry.ReturnLineSpec = "";
}

// A condition is tested once with no actor; one that is not valid is reported and dropped.
// Validation leaves its blanks in the stored text.
void ValidateCondition(FDialogEngine& Engine, int32_t Index)
{
    FString Condition = Engine.Entries(Index).Conditional;
    if (!Condition.Len())
        return;
    // The script events may run anything: the entry is found again afterwards.
    const bool bValid = Engine.TestConditional(nullptr, Condition) >= 0;
    FDialogEntry& Entry = Engine.Entries(Index);
    if (!bValid)
    {
        GLog->Logf("ERROR: DIALOG ENGINE - Line %d : Conditional '%s' is not valid", Entry.LineNumber, *Condition);
        Condition = "";
    }
    Entry.Conditional = Condition;
}

// Loads the first shared and the first level recording quietly and lets them go, so that
// their packages are open before the first line plays.
void FingerSpeechPackages(FDialogEngine& Engine)
{
    const ALevelInfo* Info = Engine.Level && Engine.Level->Actors.Num() ? Engine.Level->GetLevelInfo() : nullptr;
    bool bSharedDone = false;
    bool bLevelDone = !Info; // without a level there is no level package to name
    for (int32_t i = 0; i < Engine.Entries.Num() && !(bSharedDone && bLevelDone); i++)
    {
        const FDialogEntry& Entry = Engine.Entries(i);
        const bool bShared = (Entry.Flags & DEF_Shared) != 0;
        if (bShared ? bSharedDone : bLevelDone)
            continue;
        (bShared ? bSharedDone : bLevelDone) = true;
        const FString Name = SpeechPrefix(Info, Entry) + Entry.Id;
        GLog->Logf("DIALOGUE ENGINE: Fingering '%s'", *Name);
        if (UObject* Sound = UObject::LoadObject(USound::StaticClass(), nullptr, *Name, nullptr,
                                                 LOAD_NoWarnDevice | LOAD_NoLog, nullptr))
            delete Sound;
    }
}
}

void FDialogEngine::Init(ULevel* InLevel)
{
    Level = InLevel;
    if (bInitialized == 1)
    {
        GLog->Logf("Dialog Engine - Reinitialized");
        CheckStoredIndices(*this);
        IndexKeysInPlace(Entries, KeyIndex);
        NextThreadId = NextFreeThreadId(*this);
        return;
    }
    NextThreadId = 1;
    bInitialized = 1;
    GLog->Logf("Dialog Engine - Initialized");
    CheckStoredIndices(*this); // a stored block that was never linked
    LinkNumberedSuccessors(*this);
    const std::vector<int32_t> NewPosition = SortByKey(*this, KeyIndex);
    for (int32_t i = 0; i < Entries.Num(); i++)
    {
        LinkEntry(*this, Entries(i), NewPosition);
        ValidateCondition(*this, i);
    }
    for (int32_t i = 0; i < Entries.Num(); i++)
        Entries(i).Index = static_cast<int16_t>(i);
    FingerSpeechPackages(*this);
}
