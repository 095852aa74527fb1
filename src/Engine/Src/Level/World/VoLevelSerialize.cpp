// The level's package form: the base part (actors and URL), then the level's rows, each
// present from the package version that brought it.
#include "VoLevel.h"

#include "VoActor.h"
#include "VoLevelArchive.h"
#include "VoMovingBrushTracker.h"
#include "VoNavigationClasses.h"
#include "VoNetClasses.h"

namespace
{
// Travel texts: two string arrays up to version 62, pairs from 63 on. The ghost list, the
// dialog block, the sound records and the cheat flag need the pairs' versions.
constexpr int32_t FIRST_PAIRED_TRAVEL_VERSION = 63;
constexpr int32_t FIRST_GHOST_VERSION = 69;
constexpr int32_t FIRST_SOUND_RECORD_VERSION = 70;
constexpr int32_t FIRST_CHEAT_FLAG_VERSION = 73;

// The fewest bytes that one row of each kind takes in a package. The loaders pass these to the
// count checks together with the number of rows just read.
constexpr int32_t SHORTEST_REFERENCE = 1;
// Distance takes 4 bytes, the two references at least 1 each, radius, height and flags 4 each, and
// bPruned 1: 19 in all. A field added to the link's serializer has to be added here too.
constexpr int32_t SHORTEST_REACH_LINK = 4 + 1 + 1 + 3 * 4 + 1;
// At least 1 byte for the object reference, 4 for Id, at least 1 for the name, then 4 each for
// volume, radius, pitch and start time: 22 in all.
constexpr int32_t SHORTEST_SOUND_RECORD = 1 + 4 + 1 + 4 * 4;
constexpr int32_t SHORTEST_STRING = 1;
constexpr int32_t SHORTEST_TRAVEL_PAIR = 2 * SHORTEST_STRING;

template<class T> void SerializeReferences(FArchive& Ar, TArray<T*>& Objects, const UObject* Owner, const char* What)
{
    SerializeRecords(Ar, Objects, SHORTEST_REFERENCE, Owner, What,
                     [Owner](FArchive& A, T*& Object) { SerializeReference(A, Object, Owner); });
}

void SerializeStrings(FArchive& Ar, TArray<FString>& Strings, const UObject* Owner, const char* What)
{
    SerializeRecords(Ar, Strings, SHORTEST_STRING, Owner, What, [](FArchive& A, FString& Text) { A << Text; });
}

// Up to version 62: the keys, then the values; a key without a value takes the empty text.
void SerializeTravelTextArrays(FArchive& Ar, TMap<FString, FString>& Texts, const UObject* Owner)
{
    TArray<FString> Keys;
    TArray<FString> Values;
    for (int32_t i = 0; i < Texts.Num(); i++)
    {
        Keys.AddItem(Texts.KeyAt(i));
        Values.AddItem(Texts.ValueAt(i));
    }
    SerializeStrings(Ar, Keys, Owner, "travel names");
    SerializeStrings(Ar, Values, Owner, "travel texts");
    // When saving, the arrays are only copies, so nothing has to go back into the map.
    if (!Ar.IsLoading())
        return;
    // The keys decide how many entries come out: three keys and two values give the third key the
    // empty text, while values beyond the last key are dropped.
    for (int32_t i = 0; i < Keys.Num(); i++)
        Texts.Set(*Keys(i), i < Values.Num() ? *Values(i) : "");
}

void SerializeTravelTextPairs(FArchive& Ar, TMap<FString, FString>& Texts, const UObject* Owner)
{
    int32_t Count = Texts.Num();
    Ar.SerializePackedIndex(Count);
    if (!Ar.IsLoading())
    {
        for (int32_t i = 0; i < Count; i++)
        {
            FString Key = Texts.KeyAt(i);
            FString Value = Texts.ValueAt(i);
            Ar << Key << Value;
        }
        return;
    }
    // The count comes from the package, so it is checked before it drives the loop. Ten pairs, for
    // instance, need at least 20 bytes.
    CheckLoadedCount(Ar, Count, SHORTEST_TRAVEL_PAIR, Owner, "travel texts");
    Texts.Empty();
    for (int32_t i = 0; i < Count; i++)
    {
        FString Key;
        FString Value;
        Ar << Key << Value;
        Texts.Add(*Key, *Value);
    }
    Texts.Rehash();
}
}

void ULevelBase::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    if (!Ar.SkipBulkData)
    {
        Actors.CountBytes(Ar);
        // The count stands twice in the stream. The second number is read only to keep the
        // position right; the first one sizes the list.
        int32_t Count = Actors.Num();
        int32_t Ignored = Count;
        Ar << Count << Ignored;
        if (Ar.IsLoading())
        {
            CheckLoadedCount(Ar, Count, SHORTEST_REFERENCE, this, "actors");
            Actors.Empty(Count);
            Actors.AddZeroed(Count);
        }
        for (int32_t i = 0; i < Actors.Num(); i++)
            SerializeReference(Ar, Actors(i), this);
    }
    Ar << URL;
    // Only archives that neither load nor save visit the drivers, so no package ever holds a
    // reference to them.
    if (!Ar.IsLoading() && !Ar.IsSaving())
    {
        SerializeReference(Ar, NetDriver, this);
        SerializeReference(Ar, DemoRecDriver, this);
    }
}

void ULevel::Serialize(FArchive& Ar)
{
    ULevelBase::Serialize(Ar);
    const int32_t Version = Ar.PackageVersion;
    SerializeReference(Ar, Model, this);
    SerializeRecords(Ar, ReachLinks, SHORTEST_REACH_LINK, this, "reach links", [this](FArchive& A, FReachLink& Link) {
        A << Link.Distance;
        SerializeReference(A, Link.Start, this);
        SerializeReference(A, Link.End, this);
        A << Link.CollisionRadius << Link.CollisionHeight << Link.ReachFlags << Link.bPruned;
    });
    // The map loader sets both clocks: a loaded level keeps its own.
    float StoredTime = static_cast<float>(TimeSeconds);
    // The time still has to be read, or FirstDeleted would start at the wrong byte; on loading,
    // the value ends with this local.
    Ar << StoredTime;
    SerializeReference(Ar, FirstDeleted, this);
    // No count is stored for the slots, so writer and reader must agree on how many there are.
    for (UObject*& Slot : ObjectSlots)
        Ar << Slot;
    if (Version < FIRST_PAIRED_TRAVEL_VERSION)
        SerializeTravelTextArrays(Ar, TravelTexts, this);
    else
        SerializeLaterRows(Ar);
    if (Model && !Ar.SkipBulkData)
        Ar.Preload(Model);
    if (BrushTracker)
        BrushTracker->AccountMemory(Ar);
}

// The rows of version 63 on.
void ULevel::SerializeLaterRows(FArchive& Ar)
{
    // Rows carry no tags, so their order here is the format. A version 70 package holds the pairs,
    // the ghosts, the dialog block and the sound records, but no cheat flag. A new row needs its
    // own first version and belongs at the end.
    const int32_t Version = Ar.PackageVersion;
    SerializeTravelTextPairs(Ar, TravelTexts, this);
    if (Version >= FIRST_GHOST_VERSION)
        SerializeReferences(Ar, GhostActors, this, "ghost actors");
    DialogEngine.Serialize(Ar, this);
    if (Version >= FIRST_SOUND_RECORD_VERSION)
    {
        SerializeRecords(Ar, SoundRecords, SHORTEST_SOUND_RECORD, this, "sound records",
                         [](FArchive& A, FSoundRecord& Record) {
                             A << Record.Object << Record.Id << Record.Name << Record.Volume << Record.Radius
                               << Record.Pitch << Record.StartTime;
                         });
    }
    if (Version >= FIRST_CHEAT_FLAG_VERSION)
        Ar << bCheatsEnabled;
}
