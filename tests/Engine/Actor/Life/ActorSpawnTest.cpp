// Spawning, destroying and ghosting actors in a level over a BSP room.
#include <gtest/gtest.h>

#include <cmath>

#include "../ActorHolderSupport.h"
#include "../SpawnTestSupport.h"
#include "VoClientClasses.h"
#include "VoCollisionHash.h"
#include "VoEngine.h"
#include "VoLinker.h"
#include "VoMarkerClasses.h"
#include "VoMem.h"
#include "VoTestHostClasses.h"

namespace
{
// The actors a point query at Location finds in the level's hash.
std::vector<AActor*> HashedAt(ULevel* Level, const FVector& Location)
{
    // Result is a copy of the actor pointers, which is what lets it outlive the query's own list
    // of hits.
    std::vector<AActor*> Result;
    // The hits are allocated from GMem, so the mark brackets the query. The pointers must be
    // copied out before Mark.Pop() gives the memory back, and no Hit may be read after it.
    FMemoryMark Mark(GMem);
    for (FCollisionHit* Hit = Level->Hash->PointQuery(GMem, Location, FVector(1, 1, 1), 0); Hit; Hit = Hit->Next)
        Result.push_back(Hit->Actor);
    Mark.Pop();
    return Result;
}

// Counts slots instead of answering yes or no, so a test can tell an actor that left the list (0)
// from one listed once (1) or entered twice (2). Empty slots add nothing as long as Actor is not
// null.
int32_t SlotsHolding(const ULevel* Level, const AActor* Actor)
{
    int32_t Count = 0;
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
        Count += Level->Actors(i) == Actor;
    return Count;
}
}

// The classes are prepared first, then a table spawns them at places where the spawn has to return
// null with exactly the given warning. The last step repeats one refused class with the editor
// flag on, where it must succeed.
FRESH_ENGINE_TEST(ActorSpawn, EveryRefusalIsAWarningThatNamesItsReason)
{
    FSpawnScene Scene;
    UClass* Abstract = Scene.Recording(AActor::StaticClass(), "Ghostly");
    Abstract->ClassFlags |= CLASS_Abstract;
    UClass* Fixed = Scene.Recording(AActor::StaticClass(), "Fixed");
    FSpawnScene::SetDefault(Fixed, "bNoDelete", "True");
    UClass* Walker = Scene.Recording(AActor::StaticClass(), "Walker");
    // With bCollideWorld set, the spawn has to find room for a cylinder of radius 20 and height
    // 40, which the row at X 400 expects to fail.
    FSpawnScene::SetDefault(Walker, "bCollideWorld", "True");
    FSpawnScene::SetDefault(Walker, "CollisionRadius", "20");
    FSpawnScene::SetDefault(Walker, "CollisionHeight", "40");
    UClass* Doomed = Scene.Recording(AActor::StaticClass(), "Doomed");
    UClass* Blocker = Scene.Recording(AActor::StaticClass(), "Blocker");
    for (const char* Flag : {"bCollideActors", "bBlockActors"})
        FSpawnScene::SetDefault(Blocker, Flag, "True");
    for (const char* Size : {"CollisionRadius", "CollisionHeight"})
        FSpawnScene::SetDefault(Blocker, Size, "20");
    // This first Blocker stays in the level as the obstacle for the row at X 110. Two cylinders of
    // radius 20 overlap while their centres are less than 40 apart, and these are 10 apart. It
    // takes the name Blocker0, which is why the warning speaks of Blocker1.
    Scene.Spawn(Blocker, FVector(100, 0, 0));
    // Destroys a Doomed actor from within its own Spawned event, so that SpawnActor finds it
    // marked for deletion when the event returns. The hook captures the test's locals by reference
    // and may only fire while they live.
    GOnEvent = [&](UObject* Receiver, FName Event) {
        if (Receiver->IsA(Doomed) && Event == ENGINE_Spawned)
            Scene.Level->DestroyActor(static_cast<AActor*>(Receiver));
    };
    // Set after Blocker0 is in place, and left on for the whole table, since the row at X 110
    // expects its spawn to be refused for encroachment.
    GEncroachRefuses = 1;

    struct FCase
    {
        UClass* Class;
        FVector Location;
        const char* Warning;
    };
    for (const FCase& Case : std::vector<FCase>{
             {nullptr, FVector(), "SpawnActor failed because no class was specified"},
             {Abstract, FVector(), "SpawnActor failed because class Ghostly is abstract"},
             {UTexture::StaticClass(), FVector(), "SpawnActor failed because Texture is not an actor class"},
             {Fixed, FVector(), "SpawnActor failed because class Fixed has bStatic or bNoDelete"},
             {Walker, FVector(400, 0, 0), "SpawnActor failed because actor Walker cannot fit at location"},
             {Doomed, FVector(), "SpawnActor failed because actor 'Doomed' was immediately marked for deletion"},
             {Blocker, FVector(110, 0, 0), "SpawnActor failed because Blocker1 actor encroached on another"},
             // Hashed there, it could never be unhashed: NaN equals nothing.
             {Blocker, FVector(NAN, 0, 0), "SpawnActor failed because the location of Blocker is not a number"},
             {Blocker, FVector(0, 0, -INFINITY), "SpawnActor failed because the location of Blocker is not a number"}})
    {
        // Emptied for each row, so that the warnings compared below come from this row's spawn
        // alone.
        Scene.Log.Texts.clear();
        Scene.Log.Events.clear();
        EXPECT_EQ(Scene.Level->SpawnActor(Case.Class, NAME_None, nullptr, nullptr, Case.Location), nullptr)
            << Case.Warning;
        // Compares the whole list instead of searching it, so a second warning for the same
        // refusal would fail the row too.
        EXPECT_EQ(Scene.LogWithoutAnnouncements(NAME_Warning), FEvents{Case.Warning});
    }

    // The flag goes back to 0 before the assertion, because a failing ASSERT_NE leaves the test at
    // once and would leave the editor mode on.
    GIsEditor = 1;
    AActor* Placed = Scene.Spawn(Fixed);
    GIsEditor = 0;
    ASSERT_NE(Placed, nullptr) << "the editor places actors that play cannot spawn";
    EXPECT_TRUE(Placed->bNoDelete);
}

// Two births are checked: one while the level is not ticking, for the events, the fields and the
// hash, and one with bTicking set, for the pending list and the swapped roles.
FRESH_ENGINE_TEST(ActorSpawn, ANewActorJoinsTheLevelAndHearsItsBirthEventsInOrder)
{
    FSpawnScene Scene;
    AActor* Owner = Scene.Spawn(Scene.ActorClass);
    UClass* Solid = Scene.Recording(AActor::StaticClass(), "Solid");
    // Collision and a size of 10 are what put the actor into the hash, where the point query at
    // its location looks for it further down.
    FSpawnScene::SetDefault(Solid, "bCollideActors", "True");
    for (const char* Size : {"CollisionRadius", "CollisionHeight"})
        FSpawnScene::SetDefault(Solid, Size, "10");
    // Drops the events of the owner's own birth, so the list compared below starts with the spawn
    // of Solid0.
    GEvents.clear();

    AActor* Made = Scene.Spawn(Solid, FVector(50, 60, 0), Owner);
    ASSERT_NE(Made, nullptr);
    // The owner hears GainedChild before the new actor hears anything. The comparison is of the
    // whole list, so the order counts and an extra event fails it.
    EXPECT_EQ(GEvents, (FEvents{"RecActor0 GainedChild Solid0", "Solid0 SetInitialState", "Solid0 Spawned",
                                "Solid0 PreBeginPlay", "Solid0 BeginPlay", "Solid0 PostBeginPlay"}));
    EXPECT_EQ(Scene.Level->Actors.Last(), Made);
    EXPECT_EQ(Made->Tag, FName("Solid"));
    EXPECT_EQ(Made->Level, Scene.Info);
    EXPECT_EQ(Made->XLevel, Scene.Level);
    EXPECT_EQ(Made->Owner, Owner);
    EXPECT_EQ(Made->Region.Zone, Scene.Info);
    EXPECT_EQ(XYZ(Made->OldLocation), XYZ(FVector(50, 60, 0)));
    EXPECT_TRUE(Made->bSpawnInitDone);
    EXPECT_TRUE(Made->GetFlags() & RF_Transactional);
    EXPECT_EQ(HashedAt(Scene.Level, FVector(50, 60, 0)), std::vector<AActor*>{Made});
    EXPECT_EQ(Scene.Level->PendingTickActors, nullptr) << "only while the level ticks";

    // Setting bTicking by hand puts the level in the state of a running tick without ticking
    // anything. With TickParity at 1, a new actor whose bTickMark is 0 differs from the parity and
    // so still counts as not ticked.
    Scene.Level->bTicking = 1;
    Scene.Level->TickParity = 1;
    AActor* Late = Scene.Level->SpawnActor(Scene.ActorClass, NAME_None, nullptr, nullptr, FVector(), FRotator(),
                                           nullptr, 1, 1);
    // Cleared by hand, with no end of a tick to work off the pending list, so the entry for Late
    // is still there to be checked.
    Scene.Level->bTicking = 0;
    ASSERT_NE(Scene.Level->PendingTickActors, nullptr);
    EXPECT_EQ(Scene.Level->PendingTickActors->Actor, Late);
    EXPECT_FALSE(Late->bTickMark) << "still ticked in the running tick";
    // An ordinary spawn has ROLE_Authority in Role; here it ends up in RemoteRole, and Role holds
    // the 0 instead.
    EXPECT_EQ(Late->RemoteRole, ROLE_Authority) << "remote-owned: the roles swapped";
    EXPECT_EQ(Late->Role, 0);
}

namespace
{
// A class constructor receives nothing but the raw memory, so the level reaches it through this
// global. It must be set before the first spawn of the noting class.
ULevel* GSpawningLevel = nullptr;
// Gains one entry per construction, in order, null where the slot was empty.
std::vector<AActor*> GLastSlotWhileConstructing;

// An actor's construction that notes what the level's last slot holds meanwhile.
void ConstructNotingTheLastSlot(void* Memory)
{
    // Noted before the actor is constructed. The slot must already have been added by then:
    // otherwise Last() would give the actor spawned before, and the comparison with null would
    // fail just as it does for a stale pointer.
    GLastSlotWhileConstructing.push_back(GSpawningLevel->Actors.Last());
    // The hook takes the place of the class's constructor, so it has to run AActor's own, or the
    // memory would never become an actor.
    AActor::StaticClass()->ClassConstructor(Memory);
}
}

// Making an actor may collect garbage (a stress build collects at every construction), and the
// collector walks the level's actor list: the slot of the actor being made must hold no stale
// pointer meanwhile.
FRESH_ENGINE_TEST(ActorSpawn, TheNewActorsSlotIsEmptyWhileTheActorIsMade)
{
    FSpawnScene Scene;
    UClass* Noting = Scene.Recording(AActor::StaticClass(), "Noting");
    Noting->ClassConstructor = ConstructNotingTheLastSlot;
    GSpawningLevel = Scene.Level;
    for (int32_t i = 0; i < 3; i++) // slots from a grown list and from its slack
        ASSERT_NE(Scene.Spawn(Noting), nullptr);
    // Comparing with three nulls also checks that the constructor ran exactly once for each spawn.
    EXPECT_EQ(GLastSlotWhileConstructing, std::vector<AActor*>(3, nullptr));
}

FRESH_ENGINE_TEST(ActorDestroy, ARefusalChangesNothingAndADestroyedActorLeavesEveryLink)
{
    FSpawnScene Scene;
    // The event names below follow the order of these spawns: Victim is RecActor0, Child
    // RecActor1, Toucher RecActor2 and Owner RecActor3.
    AActor* Victim = Scene.Spawn(Scene.ActorClass);
    AActor* Child = Scene.Spawn(Scene.ActorClass, FVector(), Victim);
    AActor* Toucher = Scene.Spawn(Scene.ActorClass);
    AActor* Owner = Scene.Spawn(Scene.ActorClass);
    Victim->SetOwner(Owner);
    // The touch is linked from both sides by hand, in slot 2 here and slot 0 there, so clearing
    // the same index in the other actor would not be enough.
    Toucher->Touching[2] = Victim;
    Victim->Touching[0] = Toucher;
    Scene.Level->bTraceLog = 1;
    // The victim's records stand on both sides of the toucher's, so removing the first must
    // neither end the walk nor take the record between them.
    for (AActor* Source : {Victim, Toucher, Victim})
        Scene.Level->TraceLog.AddItem(FTraceLogEntry{0.0f, Source, FVector(), FVector()});

    Victim->bNoDelete = 1;
    EXPECT_FALSE(Scene.Level->DestroyActor(Victim));
    Victim->bNoDelete = 0;
    // The role is not put back afterwards, and the calls below rely on that.
    Victim->Role = ROLE_SimulatedProxy;
    EXPECT_FALSE(Scene.Level->DestroyActor(Victim)) << "another machine's actor";
    EXPECT_EQ(SlotsHolding(Scene.Level, Victim), 1);
    // Drops the events of the births and of SetOwner, so that the list below holds the destruction
    // alone.
    GEvents.clear();

    // The role is still ROLE_SimulatedProxy, which refused the call above; the 1 as second
    // argument gets past that refusal.
    EXPECT_TRUE(Scene.Level->DestroyActor(Victim, 1));
    // The victim hears Destroyed first, while its links still stand. Then it loses its child, the
    // toucher lets go of it, and its owner loses it last.
    EXPECT_EQ(GEvents, (FEvents{"RecActor0 Destroyed", "RecActor0 LostChild RecActor1", "RecActor2 UnTouch RecActor0",
                                "RecActor3 LostChild RecActor0"}));
    EXPECT_EQ(SlotsHolding(Scene.Level, Victim), 0);
    EXPECT_TRUE(Victim->bDeleteMe);
    EXPECT_EQ(Child->Owner, nullptr);
    EXPECT_EQ(Toucher->Touching[2], nullptr);
    EXPECT_EQ(Scene.Level->FirstDeleted, Victim);
    ASSERT_EQ(Scene.Level->TraceLog.Num(), 1) << "both records of the actor go";
    EXPECT_EQ(Scene.Level->TraceLog(0).Source, Toucher);
    // Succeeds without the second argument although the role would refuse it, so an actor already
    // marked for deletion is recognised before the role is looked at.
    EXPECT_TRUE(Scene.Level->DestroyActor(Victim)) << "already destroyed";
}

// Spawning and destruction have no step left that warns of its absence.
FRESH_ENGINE_TEST(ActorSpawn, SpawningAndDestroyingWarnNothing)
{
    FSpawnScene Scene;
    std::vector<AActor*> Made;
    for (int32_t i = 0; i < 2; i++)
        Made.push_back(Scene.Spawn(Scene.ActorClass));
    for (AActor* Actor : Made)
        EXPECT_TRUE(Scene.Level->DestroyActor(Actor));
    // An empty list is demanded, so one warning from either the spawns or the destructions is
    // enough to fail.
    EXPECT_EQ(Scene.LogOf(NAME_Warning), FEvents{});
}

FRESH_ENGINE_TEST(ActorDestroy, ADestroyedEventThatDestroysAgainEndsTheOuterDestructionAtOnce)
{
    FSpawnScene Scene;
    AActor* Actor = Scene.Spawn(Scene.ActorClass);
    int32_t Inner = 0;
    GOnEvent = [&](UObject* Receiver, FName Event) {
        // Inner counts the Destroyed events, and only the first one destroys again: it sees 0 and
        // goes in, the second sees 1 and returns, which leaves the count at 2. Without this guard
        // the second event would start yet another destruction.
        if (Receiver == Actor && Event == ENGINE_Destroyed && !Inner++)
        {
            EXPECT_TRUE(Scene.Level->DestroyActor(Actor));
        }
    };
    // Destruction empties the actor's slot but does not remove it, so the length must be the same
    // afterwards, even with two destructions nested.
    const int32_t Count = Scene.Level->Actors.Num();
    EXPECT_TRUE(Scene.Level->DestroyActor(Actor));
    EXPECT_EQ(Inner, 2) << "the inner destruction sent Destroyed once more";
    EXPECT_EQ(Scene.Level->Actors.Num(), Count);
    EXPECT_EQ(SlotsHolding(Scene.Level, Actor), 0);
    EXPECT_EQ(Scene.Level->FirstDeleted, Actor);
    // The actor is the head of the chain and links to nothing behind it. Put in front a second
    // time, it would have become its own successor.
    EXPECT_EQ(Actor->Deleted, nullptr) << "on the chain once";
}

FRESH_ENGINE_TEST(ActorDestroy, APawnLeftInThePawnListIsUnlinkedWithAnErrorLine)
{
    FSpawnScene Scene;
    auto* First = Scene.Spawn<APawn>(Scene.PawnClass);
    auto* Second = Scene.Spawn<APawn>(Scene.PawnClass);
    // Builds the list First, Second by hand. Destroying the tail means finding First and giving
    // its nextPawn what followed Second, which is null.
    Scene.Info->PawnList = First;
    First->nextPawn = Second;
    EXPECT_TRUE(Scene.Level->DestroyActor(Second));
    EXPECT_EQ(First->nextPawn, nullptr);
    // The line is only a report: the destruction above still returned true and repaired the list.
    EXPECT_EQ(Scene.LastLineWithoutAnnouncements(),
              "ERROR: Pawn 'RecPawn1' was destroyed without being removed from pawn list");
    // Stray is never entered in the level's actor list, so the search for its slot must end in the
    // fatal error. It needs ROLE_Authority because a lesser role is refused with a plain false.
    AActor* Stray = MakeFixtureObject<AActor>("Stray");
    Stray->Role = ROLE_Authority;
    EXPECT_EQ(FatalErrorOf([&] { Scene.Level->DestroyActor(Stray); }),
              std::string("Actor not found: ") + Stray->GetQualifiedName());
}

FRESH_ENGINE_TEST(ActorDestroy, TheCleanupStartsAtTheHundredAndTwentyEighthDestroyedActor)
{
    FSpawnScene Scene;
    std::vector<AActor*> Made;
    for (int32_t i = 0; i < 128; i++)
        Made.push_back(Scene.Spawn(Scene.ActorClass));
    // Stops one short of the limit, so the first cleanup has 127 actors waiting and the second,
    // after one more, has 128.
    for (int32_t i = 0; i < 127; i++)
        Scene.Level->DestroyActor(Made[i]);
    Scene.Level->CleanupDestroyed(0);
    // The chain grows at its head, so the actor destroyed last is found first.
    EXPECT_EQ(Scene.Level->FirstDeleted, Made[126]) << "127 wait";
    // What remains is Made[127] and one actor the scene had before the loop.
    EXPECT_EQ(Scene.Level->Actors.Num(), 2) << "the empty slots are compacted all the same";
    EXPECT_TRUE(UObject::IsValidObject(Made[0]));

    // The index is read while the object still exists. After the cleanup Made[127] points at freed
    // memory, so the object table is asked by number instead.
    const int32_t Index = Made[127]->GetIndex();
    Scene.Level->DestroyActor(Made[127]);
    Scene.Level->CleanupDestroyed(0);
    EXPECT_EQ(Scene.Level->FirstDeleted, nullptr);
    EXPECT_EQ(GObjObjects(Index), nullptr) << "deleted as an object";
}

// Class defaults and objects outside the level (a console, an object script made) hold actors
// as the level's actors do, in structures and arrays too; a deleted actor that one of them
// still named would be read freed, by script and by the next collection's walk.
FRESH_ENGINE_TEST(ActorDestroy, NoObjectOutsideTheLevelKeepsADeletedActor)
{
    FSpawnScene Scene;
    // Two layouts with the same kinds of slots: one in a class outside the level, one in a class
    // derived from the scene's actor class.
    FActorHolderClass Holder(Scene.Builder);
    UObject* Made = Scene.Builder.Object(Holder.Class, "Made", false);
    FActorHolderClass ActorHolder(Scene.Builder, "ActorHolder", Scene.ActorClass);
    AActor* Live = Scene.Spawn(Scene.ActorClass);
    struct FHolder
    {
        const char* Name;
        // Knows where the slots lie. The class default and the object share one layout and differ
        // only in Values.
        const FActorHolderClass* Layout;
        // Start of the memory the layout's slots are looked up in, either a class's default values
        // or an object itself, hence the void pointer.
        void* Values;
    };
    const FHolder Holders[] = {{"the class default", &Holder, Holder.Defaults()},
                               {"an object", &Holder, Made},
                               {"an actor of the level", &ActorHolder, Scene.Spawn(ActorHolder.Class)}};
    for (const FHolder& Each : Holders)
    {
        // The control: a cleanup that simply emptied all references would pass the null checks
        // below but fail on this slot.
        Each.Layout->LiveSlot(Each.Values) = Live;
        for (EActorHold Hold : ALL_ACTOR_HOLDS)
        {
            // A separate actor for each slot, so that clearing the references to one of them
            // cannot hide a slot that was missed.
            AActor* Doomed = Scene.Spawn(Scene.ActorClass);
            Each.Layout->Slot(Hold, Each.Values) = Doomed;
            Scene.Level->DestroyActor(Doomed);
        }
    }
    // The 1 asks for the cleanup at once, however few actors wait; with 0 it would hold back until
    // 128 of them are destroyed.
    Scene.Level->CleanupDestroyed(1);
    for (const FHolder& Each : Holders)
    {
        for (EActorHold Hold : ALL_ACTOR_HOLDS)
            EXPECT_EQ(Each.Layout->Slot(Hold, Each.Values), nullptr) << Each.Name << ", " << ActorHoldName(Hold);
        EXPECT_EQ(Each.Layout->LiveSlot(Each.Values), Live) << Each.Name << ": a live actor stays";
    }
    EXPECT_EQ(Live->GetFlags() & RF_PendingDelete, 0u);
    // The walk the collector makes meets no freed actor.
    UObject::AddRootObject(Scene.Level);
    // The level is made a root just before, because the collection could otherwise take it, and
    // with it the list through which Live is reached.
    UObject::GarbageCollect(RF_Native);
    EXPECT_TRUE(UObject::IsValidObject(Live));
}

FRESH_ENGINE_TEST(ActorGhost, AGhostLeavesTheLevelAliveAndComesBackWithoutBirthEvents)
{
    FSpawnScene Scene;
    UClass* Lamp = Scene.Recording(ALight::StaticClass(), "Lamp");
    AActor* Ghost = Scene.Spawn(Lamp, FVector(10, 0, 0));
    // Set only to be lost: after the revival the field must be null.
    Ghost->Instigator = Scene.Spawn<APawn>(Scene.PawnClass);
    // Gives the clock a value that can be recognised, since ghosting must copy it into
    // LastRenderTime.
    Scene.Level->TimeSeconds = 7.0;
    GEvents.clear();

    EXPECT_TRUE(Scene.Level->GhostActor(Ghost));
    EXPECT_TRUE(Ghost->bIsGhost);
    EXPECT_FALSE(Ghost->bDeleteMe);
    EXPECT_EQ(SlotsHolding(Scene.Level, Ghost), 0);
    EXPECT_EQ(Scene.Level->GhostActors.Num(), 1);
    EXPECT_EQ(Ghost->LastRenderTime, 7.0f);
    EXPECT_EQ(GEvents, FEvents{}) << "no Destroyed for a ghost";
    // A second ghosting is refused with an error line, and so is a second revival below; neither
    // may enter the actor in a list twice.
    EXPECT_FALSE(Scene.Level->GhostActor(Ghost));
    EXPECT_EQ(Scene.Log.Texts.back(), "ERROR: Failed to turn actor Lamp0 into a ghost");

    EXPECT_TRUE(Scene.Level->ReviveGhost(Ghost));
    EXPECT_FALSE(Ghost->bIsGhost);
    EXPECT_EQ(SlotsHolding(Scene.Level, Ghost), 1);
    EXPECT_EQ(Scene.Level->GhostActors.Num(), 0);
    EXPECT_EQ(XYZ(Ghost->Location), XYZ(FVector(10, 0, 0)));
    EXPECT_EQ(Ghost->Instigator, nullptr);
    EXPECT_EQ(GEvents, FEvents{}) << "a revived actor keeps bSpawnInitDone";
    EXPECT_FALSE(Scene.Level->ReviveGhost(Ghost));
    EXPECT_EQ(Scene.Log.Texts.back(), "ERROR: Failed to revive actor Lamp0 from a ghost");
}

FRESH_ENGINE_TEST(ActorGhost, LowDetailGhostsTheLowDetailActorsAndFullDetailRevivesOnlyThose)
{
    FSpawnScene Scene;
    // The level and the game both start at detail 2. Low and Dormant keep the default detail of
    // their class, while High and Other are raised to 2.
    Scene.Info->RenderDetail = 2;
    Scene.Game()->RenderDetail = 2;
    AActor* Low = Scene.Spawn(Scene.ActorClass);
    AActor* Dormant = Scene.Spawn(Scene.ActorClass);
    Dormant->bDestroyWhenDormant = 1;
    AActor* High = Scene.Spawn(Scene.ActorClass);
    High->RenderDetail = 2;
    AActor* Other = Scene.Spawn(Scene.ActorClass);
    Other->RenderDetail = 2;
    // Ghosted by hand, so it lacks the bDetailGhost mark that the switch to low detail gives Low.
    // That mark is what decides who is revived.
    Scene.Level->GhostActor(Other);
    GEvents.clear();

    Scene.Level->UpdateDetailActors(0);
    EXPECT_FALSE(Scene.Info->bFullDetail);
    EXPECT_TRUE(Low->bIsGhost && Low->bDetailGhost);
    EXPECT_TRUE(Dormant->bDeleteMe);
    EXPECT_FALSE(High->bIsGhost);
    // Dormant is destroyed and hears of it, Low becomes a ghost in silence, and the game is told
    // once the actors are dealt with.
    EXPECT_EQ(GEvents, (FEvents{"RecActor1 Destroyed", "RecGame0 DetailChange"}));

    Scene.Level->UpdateDetailActors(1);
    EXPECT_FALSE(Low->bIsGhost || Low->bDetailGhost);
    EXPECT_TRUE(Other->bIsGhost) << "a ghost made otherwise stays";
    EXPECT_EQ(Scene.Level->GhostActors.Num(), 1);
    GEvents.clear();
    Scene.Level->UpdateDetailActors(1);
    EXPECT_EQ(GEvents, FEvents{}) << "nothing when the detail does not change";
}

FRESH_ENGINE_TEST(ActorSpawn, AViewportTakesItsTaggedCameraOrANewOneWithTheViewDefaults)
{
    UObject::LoadPackage(nullptr, "TestGame", LOAD_FatalOnFail); // the windowless client and viewport
    FSpawnScene Scene;
    UEngine* Engine = Scene.Level->Engine;
    // Must be in place before MakeViewport runs, because the viewports are constructed inside
    // Engine->Client.
    Engine->Client = static_cast<UClient*>(Scene.Builder.Object(Scene.Concrete<UTestClient>("RecClient"), "Client", false));
    UClass* ViewportClass = Scene.Concrete<UTestViewport>("RecViewport");
    // The name matters beyond telling the viewports apart: a camera belongs to the viewport whose
    // name it carries as its Tag.
    auto MakeViewport = [&](const char* Name) {
        return static_cast<UViewport*>(KeepForTest(
            UObject::ConstructObject(ViewportClass, Engine->Client, FName(Name), 0, nullptr, GError)));
    };
    UClass* CameraClass = Scene.Recording(ACamera::StaticClass(), "RecCamera");

    UViewport* First = MakeViewport("ViewportA");
    // No camera is tagged ViewportA yet, so a new one is made, placed at the default view and
    // tagged for this viewport.
    Scene.Level->SpawnViewActor(First);
    APlayerPawn* Camera = First->Actor;
    ASSERT_NE(Camera, nullptr);
    EXPECT_TRUE(Camera->IsA(ACamera::StaticClass()));
    EXPECT_EQ(XYZ(Camera->Location), XYZ(FVector(-500, -300, 300)));
    EXPECT_EQ(Camera->Tag, FName("ViewportA"));
    EXPECT_EQ(Camera->Player, static_cast<UPlayer*>(First));
    EXPECT_EQ(Camera->ShowFlags, 0x18449);
    EXPECT_EQ(Camera->RendMap, 5);
    EXPECT_TRUE(Camera->bAdmin);
    // RF_Transactional is part of the mask but not of the expected value, so the new camera must
    // lack the flag that an ordinary spawned actor has.
    EXPECT_EQ(Camera->GetFlags() & (RF_SkipClient | RF_SkipServer | RF_Transactional), RF_SkipClient | RF_SkipServer);

    auto* Tagged = Scene.Spawn<APlayerPawn>(CameraClass, FVector(1, 2, 3));
    // Tagged before the viewport asks for its camera. It is then taken as it stands, without being
    // moved to the default place.
    Tagged->Tag = FName("ViewportB");
    UViewport* Second = MakeViewport("ViewportB");
    Scene.Level->SpawnViewActor(Second);
    EXPECT_EQ(Second->Actor, Tagged);
    EXPECT_EQ(XYZ(Tagged->Location), XYZ(FVector(1, 2, 3)));
}

FRESH_ENGINE_TEST(LevelCollision, SetActorCollisionHashesTheCollidingActorsAndEmptiesTheHashAgain)
{
    FSpawnScene Scene;
    Scene.Level->SetActorCollision(0);
    EXPECT_EQ(Scene.Level->Hash, nullptr);
    // Made without SpawnActor and while the hash is off, so only SetActorCollision can hash it.
    // The level, the collision flag and the size are therefore set by hand.
    auto* Mover = MakeFixtureObject<AActor>("Hashed");
    Mover->XLevel = Scene.Level;
    Mover->bCollideActors = 1;
    Mover->CollisionRadius = Mover->CollisionHeight = 10.0f;
    Scene.Level->Actors.AddItem(Mover);
    // An empty slot like the one a destroyed actor leaves; the walk over the actors has to pass
    // over it.
    Scene.Level->Actors.AddItem(nullptr);
    Scene.Level->SetActorCollision(1);
    ASSERT_NE(Scene.Level->Hash, nullptr);
    EXPECT_EQ(HashedAt(Scene.Level, FVector()), std::vector<AActor*>{Mover});
    // The same pointer after the second call shows that the hash was neither rebuilt nor filled
    // twice.
    FCollisionHashBase* Kept = Scene.Level->Hash;
    Scene.Level->SetActorCollision(1);
    EXPECT_EQ(Scene.Level->Hash, Kept) << "already on";
    Scene.Level->SetActorCollision(0);
    EXPECT_EQ(Scene.Level->Hash, nullptr);
}
