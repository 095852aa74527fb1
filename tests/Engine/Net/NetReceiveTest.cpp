// Received values applied through the engine: eased corrections of moving pawns, mover key
// state, unpacked animation, base changes with their events, and the collision hash.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../BspBuilder.h"
#include "../FixtureActorSupport.h"
#include "../RoomLevelSupport.h"
#include "ScriptAssembler.h"
#include "VoBrushClasses.h"
#include "VoCollisionHash.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "VoMem.h"
#include "VoMesh.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
// Log of events in the order they fire, each as "Context Function" plus the other actor's name
// when there is one. It is shared by all recording classes, so a test that checks a second step
// clears it in between.
std::vector<std::string> GEvents;

void RecordEvent(UObject* Context, FFrame& Stack, void*)
{
    // BaseChange and HitWall are declared below without parameters, so their ParmsSize is 0 and
    // there is nothing to read from Locals. The other events have one object parameter, which sits
    // at the start of Locals. A null argument leaves just two names in the entry.
    AActor* Other = static_cast<UFunction*>(Stack.Node)->ParmsSize ? *reinterpret_cast<AActor**>(Stack.Locals) : nullptr;
    GEvents.push_back(std::string(Context->GetName()) + " " + Stack.Node->GetName() +
                      (Other ? std::string(" ") + Other->GetName() : std::string()));
}

// A box room (walls at +-256) with a hash, and actors of classes whose events are recorded.
struct FReceiveScene
{
    // Must stay the first member: the class members below call Recording() in their initialisers,
    // and that uses Builder.
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    UClass* InfoClass = Recording(ALevelInfo::StaticClass(), "RecInfo");
    UClass* ActorClass = Recording(AActor::StaticClass(), "RecActor");
    UClass* PawnClass = Recording(APawn::StaticClass(), "RecPawn");
    UClass* MoverClass = Recording(AMover::StaticClass(), "RecMover");
    ULevel* Level = MakeFixtureObject<ULevel>("ReceiveLevel");
    UModel* Model = MakeFixtureObject<UModel>("ReceiveModel");
    UMesh* Shape = MakeFixtureObject<UMesh>("ReceiveShape");
    ALevelInfo* Info = nullptr;

    FReceiveScene()
    {
        Info = OpenRoomLevel(Builder, Level, Model, InfoClass, BoxRoom());
        // Cleared after the room is open, so that events fired while opening it don't count
        // towards a test.
        GEvents.clear();
    }
    ~FReceiveScene()
    {
        CloseRoomLevel(Level);
    }

    // Makes a subclass of a native class whose listed events end in RecordEvent. The functions
    // declared here share the names of the engine's events, so a lookup by name on the subclass
    // finds these first.
    UClass* Recording(UClass* Super, const char* Name)
    {
        UClass* Class = Builder.Class(Name, Super);
        Class->ClassConstructor = Super->ClassConstructor;
        for (const char* Event : {"Touch", "UnTouch", "Bump", "Attach", "Detach", "ZoneChange", "ActorEntered",
                                  "ActorLeaving", "HeadZoneChange", "FootZoneChange", "EncroachedBy", "EncroachingOn"})
        {
            UFunction* Function = Builder.Function(Class, Event);
            Builder.Parm<UObjectProperty>(Function, "Other")->PropertyClass = AActor::StaticClass();
            Builder.Finish(Function, FScriptAssembler().Return().Nothing());
            // The script body is just an empty return; the native handler set here does the
            // recording.
            Function->Func = RecordEvent;
        }
        for (const char* Event : {"BaseChange", "HitWall"})
        {
            UFunction* Function = Builder.Function(Class, Event);
            Builder.Finish(Function, FScriptAssembler().Return().Nothing());
            Function->Func = RecordEvent;
        }
        // Linking comes last, once all functions and their parameters have been added.
        Builder.LinkClass(Class);
        return Class;
    }

    // T must match Class or one of its bases, as the cast is unchecked. The actor gets a cylinder
    // of radius 20 and height 40.
    template<class T = AActor> T* Place(UClass* Class, const char* Name, const FVector& Location)
    {
        auto* Made = static_cast<T*>(Builder.Object(Class, Name, false));
        Made->Level = Info;
        Made->XLevel = Level;
        Made->Mesh = Shape;
        Made->bMovable = 1;
        Made->bCollideActors = Made->bCollideWorld = 1;
        Made->Location = Location;
        Made->CollisionRadius = 20.0f;
        Made->CollisionHeight = 40.0f;
        Level->Actors.AddItem(Made);
        // Hashed after location and cylinder are set, since the hash files an actor by the space
        // these cover.
        Level->Hash->HashActor(Made);
        return Made;
    }
};

// One receive: the snapshot, the raw stores, the application.
template<class T, class TStore> void Receive(T* Actor, TStore Store)
{
    // The order matters: the stores write fields directly, without the engine's move or resize
    // calls, so the old values must be captured first for the application to find out what
    // changed.
    Actor->SnapshotForNetReceive();
    Store(*Actor);
    Actor->ApplyNetReceive();
}

// Actors the hash reports around a point, with a query box of extent 1. Comparing with a
// one-element list also proves that no duplicate or stale entry is left there.
std::vector<AActor*> HashedAt(ULevel* Level, const FVector& Location)
{
    // The hits live in GMem, so their actors are copied out before the mark is popped.
    FMemoryMark Mark(GMem);
    std::vector<AActor*> Found;
    for (FCollisionHit* Hit = Level->Hash->PointQuery(GMem, Location, FVector(1, 1, 1), 0); Hit; Hit = Hit->Next)
        Found.push_back(Hit->Actor);
    Mark.Pop();
    return Found;
}
}

FRESH_ENGINE_TEST(NetReceive, MovingSimulatedPawnsAreEasedTowardsSmallCorrections)
{
    struct FCase
    {
        // An offset from the starting x of -150, as is ExpectedX: received 50 means a stored x of
        // -100, and the eased pawn ends at -132.5.
        float ReceivedX;
        bool Moving;
        uint8_t Role;
        float ExpectedX;
    };
    const FCase Cases[] = {
        {50.0f, true, ROLE_SimulatedProxy, 17.5f},    // d² 2500: a smooth move of 35 percent, close enough
        {30.0f, true, ROLE_SimulatedProxy, 4.5f},     // d² 900: 15 percent of the way
        {100.0f, true, ROLE_SimulatedProxy, 100.0f},  // d² 10000: straight there
        {50.0f, false, ROLE_SimulatedProxy, 50.0f},   // standing still
        {50.0f, true, ROLE_AutonomousProxy, 50.0f},   // not a simulated proxy
    };
    FReceiveScene Scene;
    float Lane = -200.0f;
    for (const FCase& Case : Cases)
    {
        const std::string Name = "Runner" + std::to_string(static_cast<int32_t>(Lane));
        auto* Pawn = Scene.Place<APawn>(Scene.PawnClass, Name.c_str(), FVector(-150.0f, Lane, 0));
        // Lanes 80 apart keep cylinders of radius 20 from touching, so each query finds one pawn.
        Lane += 80.0f;
        Pawn->Role = Case.Role;
        // The slow case is tiny but not zero, so standing still is shown to be a threshold and not
        // a test for exact zero.
        Pawn->Velocity = FVector(Case.Moving ? 300.0f : 0.00005f, 0, 0);
        Receive(Pawn, [&](APawn& P) { P.Location.X += Case.ReceivedX; });
        EXPECT_NEAR(Pawn->Location.X, -150.0f + Case.ExpectedX, 0.01f) << "received x " << Case.ReceivedX;
        EXPECT_EQ(HashedAt(Scene.Level, Pawn->Location), std::vector<AActor*>{Pawn});
        EXPECT_FALSE(Pawn->bJustFarMoved);
    }
}

FRESH_ENGINE_TEST(NetReceive, ARepeatedReceiveChangesNothing)
{
    FReceiveScene Scene;
    AActor* Actor = Scene.Place(Scene.ActorClass, "Still", FVector(10, 20, 0));
    Receive(Actor, [](AActor&) {});
    EXPECT_EQ(Actor->Location.X, 10.0f);
    EXPECT_EQ(HashedAt(Scene.Level, Actor->Location), std::vector<AActor*>{Actor});
    EXPECT_EQ(GEvents, std::vector<std::string>{});

    // Cylinder and collision changes keep the hash in step.
    Receive(Actor, [](AActor& A) { A.CollisionRadius = 60.0f; });
    EXPECT_EQ(Actor->CollisionRadius, 60.0f);
    // This point is 50 from the actor's centre at x 10: outside the old radius of 20, inside the
    // new one of 60.
    EXPECT_EQ(HashedAt(Scene.Level, FVector(60, 20, 0)), std::vector<AActor*>{Actor});
    Receive(Actor, [](AActor& A) { A.bCollideActors = 0; });
    EXPECT_EQ(HashedAt(Scene.Level, Actor->Location), std::vector<AActor*>{});
}

// The word's whole part holds two bytes: 515 is 2 * 256 + 3, so key 3 and previous key 2. A
// fraction is dropped, and the largest int gives 0xFF for both. X and Y arrive as hundredths, 50
// becoming 0.5.
FRESH_ENGINE_TEST(NetReceive, MoverKeysComeFromTheInterpolationWord)
{
    struct FCase
    {
        float Z;
        uint8_t KeyNum;
        uint8_t PrevKeyNum;
    };
    const FCase Cases[] = {
        {515.0f, 3, 2},
        {515.9f, 3, 2},
        {1e30f, 0xFF, 0xFF},                                  // clamped to the largest int
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    FReceiveScene Scene;
    int32_t Door = 0;
    for (const FCase& Case : Cases)
    {
        const std::string Name = "Door" + std::to_string(Door++);
        auto* Mover = Scene.Place<AMover>(Scene.MoverClass, Name.c_str(), FVector(0, 0, 0));
        Receive(Mover, [&](AMover& M) {
            M.SimInterpolate = FVector(50.0f, 25.0f, Case.Z);
            M.SimOldPos = FVector(1, 2, 3);
            M.SimOldRotYaw = 1000;
        });
        EXPECT_EQ(Mover->KeyNum, Case.KeyNum) << Case.Z;
        EXPECT_EQ(Mover->PrevKeyNum, Case.PrevKeyNum) << Case.Z;
        EXPECT_FLOAT_EQ(Mover->PhysAlpha, 0.5f);
        EXPECT_FLOAT_EQ(Mover->PhysRate, 0.25f);
        EXPECT_EQ(Mover->OldPos.Z, 3.0f);
        EXPECT_EQ(Mover->OldRot.Yaw, 1000);
        EXPECT_EQ(Mover->Physics, PHYS_MoverKeys);
        EXPECT_TRUE(Mover->bInterpolating);
    }
}

FRESH_ENGINE_TEST(NetReceive, PackedAnimationUnpacksAndLoops)
{
    FReceiveScene Scene;
    auto* Pawn = Scene.Place<APawn>(Scene.PawnClass, "Dancer", FVector(0, 0, 0));
    AActor* Actor = Scene.Place(Scene.ActorClass, "Flag", FVector(100, 0, 0));
    for (AActor* Each : {static_cast<AActor*>(Pawn), Actor})
    {
        Each->AnimMinRate = 0.2f;
        // Frame 5000 becomes 0.5, rate 1000 becomes 0.2 and tween 100 becomes 0.1. The last value,
        // -2500, comes out as a positive 0.25 with looping set.
        Receive(Each, [](AActor& A) { A.SimAnim = FPlane(5000.0f, 1000.0f, 100.0f, -2500.0f); });
        EXPECT_FLOAT_EQ(Each->AnimFrame, 0.5f);
        EXPECT_FLOAT_EQ(Each->AnimRate, 0.2f);
        EXPECT_FLOAT_EQ(Each->TweenRate, 0.1f);
        EXPECT_FLOAT_EQ(Each->AnimLast, 0.25f);
        EXPECT_TRUE(Each->bAnimLooping);
    }
    // For a looping pawn the minimum rate rises from 0.2 to 0.5; a plain actor keeps its own.
    EXPECT_FLOAT_EQ(Pawn->AnimMinRate, 0.5f);
    EXPECT_FLOAT_EQ(Actor->AnimMinRate, 0.2f);
}

FRESH_ENGINE_TEST(NetReceive, ABaseChangeBumpsAndAttachesUnlessItWouldLoop)
{
    FReceiveScene Scene;
    AActor* Rider = Scene.Place(Scene.ActorClass, "Rider", FVector(0, 0, 0));
    // 200 units apart, the two cylinders don't touch, so the bumps below come from the base change
    // itself.
    AActor* Lift = Scene.Place(Scene.ActorClass, "Lift", FVector(200, 0, 0));
    Receive(Rider, [&](AActor& A) { A.Base = Lift; });
    EXPECT_EQ(Rider->Base, Lift);
    EXPECT_EQ(GEvents, (std::vector<std::string>{"Rider Bump Lift", "Lift Bump Rider", "Lift Attach Rider",
                                                 "Rider BaseChange"}));
    GEvents.clear();
    // Rider already stands on Lift, so this would close a loop: Lift ends without a base and
    // neither Attach nor BaseChange fires, though both bumps still do.
    Receive(Lift, [&](AActor& A) { A.Base = Rider; });
    EXPECT_EQ(Lift->Base, nullptr);
    EXPECT_EQ(GEvents, (std::vector<std::string>{"Lift Bump Rider", "Rider Bump Lift"}));
}
