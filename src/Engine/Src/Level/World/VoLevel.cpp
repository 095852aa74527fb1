// The level's life cycle and its small bookkeeping: construction, destruction, the fix-up after
// loading, the statistics line, array shrinking and actor-list compaction.
#include "VoLevel.h"

#include "CoreGlobals.h"
#include "VoActor.h"
#include "VoCollisionHash.h"
#include "VoDateTime.h"
#include "VoEngine.h"
#include "VoMovingBrushTracker.h"
#include "VoNetClasses.h"
#include "VoPlatform.h"
#include "VoRenderDevice.h"
#include "VoScript.h"
#include "VoText.h"
#include "VoZoneClasses.h"

namespace
{
// Visits every actor of the list that collides with actors; empty slots are skipped.
template<class TVisit> void ForEachCollidingActor(const TArray<AActor*>& Actors, TVisit Visit)
{
    for (int32_t i = 0; i < Actors.Num(); i++)
        if (Actors(i) && Actors(i)->bCollideActors)
            Visit(Actors(i));
}
}

ULevelBase::ULevelBase() : URL(nullptr)
{
}

ULevelBase::ULevelBase(UEngine* InEngine, const FTravelURL& InURL) : Engine(InEngine), URL(InURL)
{
}

void ULevelBase::Destroy()
{
    // The drivers go before the base class's Destroy, and their pointers are cleared so that a
    // second call deletes nothing.
    delete NetDriver;
    NetDriver = nullptr;
    delete DemoRecDriver;
    DemoRecDriver = nullptr;
    UObject::Destroy();
}

void ULevelBase::NotifyProgress(const char* Str1, const char* Str2, float Seconds)
{
    Engine->SetProgress(Str1, Str2, Seconds);
}

ULevel::ULevel() = default;

void ULevel::Destroy()
{
    // The hash is dropped whole, without unhashing its actors one by one as SetActorCollision
    // does.
    delete Hash;
    Hash = nullptr;
    SetBrushTracker(nullptr);
    for (TObjectIterator<URenderDevice> It; It; ++It)
        It->ForgetTraceLevel(this);
    ULevelBase::Destroy();
}

// The level owns its tracker: the old one is deleted before the new one is stored, and passing
// null just drops it, as Destroy does.
void ULevel::SetBrushTracker(FMovingBrushTrackerBase* NewTracker)
{
    delete BrushTracker;
    BrushTracker = NewTracker;
}

// Acts only on a change of state: asking for collision that is already on, or off, does nothing.
// Turning it on hashes the colliding actors already in the list, and turning it off unhashes them
// before the hash is deleted.
void ULevel::SetActorCollision(UBOOL bActive)
{
    if (bActive && !Hash)
    {
        Hash = NewCollisionHash();
        ForEachCollidingActor(Actors, [this](AActor* Actor) { Hash->HashActor(Actor); });
    }
    else if (!bActive && Hash)
    {
        ForEachCollidingActor(Actors, [this](AActor* Actor) { Hash->UnhashActor(Actor); });
        delete Hash;
        Hash = nullptr;
    }
}

void ULevel::PostLoad()
{
    UObject::PostLoad();
    for (TObjectIterator<AActor> It; It; ++It)
    {
        // The iterator visits the loaded actors of every level, so the shared outer picks out the
        // ones that belong to this one.
        if (It->GetOuter() == GetOuter())
            It->XLevel = this;
    }
    if (Model)
        Model->CountForcedSurfaceNodes();
}

ALevelInfo* ULevel::GetLevelInfo() const
{
    // Slot 0 of the actor list is reserved for the level info, and other code compares against
    // Actors(0) to recognise the world.
    check(Actors(0));
    check(Actors(0)->IsA(ALevelInfo::StaticClass()));
    return static_cast<ALevelInfo*>(Actors(0));
}

void ULevel::RecordLevelChange()
{
    RecordChange();
    if (Model)
        Model->RecordPolysChange();
}

void ULevel::ShrinkLevel()
{
    if (Model)
        Model->ShrinkArrays();
    ReachLinks.Shrink();
}

void ULevel::CompactActors()
{
    // Slots before FirstTickedIndex are never moved, empty or not. The rest slide down in order:
    // with FirstTickedIndex 2 and the slots A, B, null, C, a deleted D, E, the list becomes A, B,
    // C, E and the last two slots are removed. Indices held from before the call may then name
    // other actors.
    int32_t Kept = FirstTickedIndex;
    for (int32_t i = FirstTickedIndex; i < Actors.Num(); i++)
    {
        AActor* Actor = Actors(i);
        if (!Actor)
            continue;
        if (Actor->bDeleteMe)
        {
            GLog->Logf("Undeleted %s", Actor->GetQualifiedName());
            continue;
        }
        Actors(Kept++) = Actor;
    }
    if (Kept < Actors.Num())
        Actors.Remove(Kept, Actors.Num() - Kept);
}

void ULevel::ResetStats()
{
    Stats = {};
    // The script counters are globals outside Stats, so clearing the struct does not reach them.
    GScriptTimeCycles = 0;
    GScriptEntryDepth = 0;
}

FString ULevel::GetStatsLine()
{
    // Cycles times seconds per cycle times 1000: 2,000,000 cycles at a billionth of a second each
    // show as 2.0.
    auto Milliseconds = [](int32_t Cycles) { return Cycles * GSecondsPerCycle * 1000.0; };
    return FString::Printf(
                "Script=%05.1f Actor=%04.1f Path=%04.1f See=%04.1f Spawn=%04.1f Audio=%04.1f Un=%04.1f Move=%04.1f "
                "(%i) Net=%04.1f",
                Milliseconds(GScriptTimeCycles), Milliseconds(Stats.ActorTickCycles),
                Milliseconds(Stats.FindPathCycles), Milliseconds(Stats.SeePlayerCycles),
                Milliseconds(Stats.SpawningCycles), Milliseconds(Stats.AudioCycles), Milliseconds(Stats.SpareCycles),
                Milliseconds(Stats.MoveCycles), Stats.NumMoves, Milliseconds(Stats.NetTickCycles));
}

void ULevel::UpdateTime(ALevelInfo* Info)
{
    appGetDateTime(Info->Year, Info->Month, Info->DayOfWeek, Info->Day, Info->Hour, Info->Minute, Info->Second,
                   Info->Millisecond);
}

void AddSoundRecord(TArray<FSoundRecord>& Records, UObject* Object, int32_t Id, const char* Name, float Volume,
                    float Radius, float Pitch, float StartTime)
{
    // Placement new on the array appends a record and yields a reference into the array's storage,
    // good only until the array next changes size.
    FSoundRecord& Record = *new (Records) FSoundRecord();
    Record.Object = Object;
    Record.Id = Id;
    Record.Name = Name;
    Record.Volume = Volume;
    Record.Radius = Radius;
    Record.Pitch = Pitch;
    Record.StartTime = StartTime;
}

void RemoveSoundRecordById(TArray<FSoundRecord>& Records, int32_t Id)
{
    for (int32_t i = 0; i < Records.Num(); i++)
    {
        if (Records(i).Id == Id)
        {
            // Removal shifts the later records down, so the loop ends here; only the first record
            // with this Id goes, and an unknown Id changes nothing.
            Records.Remove(i);
            return;
        }
    }
}
