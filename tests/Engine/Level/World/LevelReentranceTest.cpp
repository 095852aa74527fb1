// Script that an event runs while the level works on an actor and that goes back into the
// level for the same actor: a teleport or a collision resize (the actor out of the collision
// hash while the encroachment's touch events run) and a destruction (its Destroyed and
// UnTouch events). Whatever the script did, the hash holds a colliding actor once, where it
// stands, and a dying one not at all. And moves to a place that is not a number are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../MoveSceneSupport.h"
#include "FileTestSupport.h"
#include "Level/World/VoCollisionHashPrivate.h"
#include "VoMem.h"

namespace
{
// What the next reentrant event (of GReentryEvent's name when one is given) does, once, with
// the event's receiver and its other actor.
std::function<void(AActor* Self, AActor* Other)> GReentry;
std::string GReentryEvent;

void RunReentry(UObject* Context, FFrame& Stack, void*)
{
    const auto* Function = static_cast<UFunction*>(Stack.Node);
    AActor* Other = Function->ParmsSize >= sizeof(AActor*) ? *reinterpret_cast<AActor**>(Stack.Locals) : nullptr;
    if (!GReentry || (!GReentryEvent.empty() && GReentryEvent != Function->GetName()))
        return;
    const auto Run = std::move(GReentry);
    GReentry = nullptr;
    Run(static_cast<AActor*>(Context), Other);
}

// A class whose touch, untouch and Destroyed events run GReentry.
UClass* ReentrantClass(FMoveScene& Scene)
{
    UClass* Class = Scene.Builder.Class("Reentrant", AActor::StaticClass());
    Class->ClassConstructor = AActor::StaticClass()->ClassConstructor;
    for (const char* Event : {"Touch", "UnTouch", "Bump", "Bump2", "EncroachedBy"})
        Scene.Event1(Class, Event, RunReentry);
    UFunction* Destroyed = Scene.Builder.Function(Class, "Destroyed");
    Scene.Builder.Finish(Destroyed, FScriptAssembler().Return().Nothing());
    Destroyed->Func = RunReentry;
    Scene.Builder.LinkClass(Class);
    return Class;
}

// The links of the actor anywhere in the hash.
int32_t LinksOf(const FMoveScene& Scene, const AActor* Actor)
{
    const auto* Hash = static_cast<const FCollisionHash*>(Scene.Level->Hash);
    int32_t Count = 0;
    for (const FCollisionLink* Bucket : Hash->Buckets)
        for (const FCollisionLink* Link = Bucket; Link; Link = Link->Next)
            Count += Link->Actor == Actor;
    return Count;
}

// Whether a point query at the actor's place finds it.
bool HashedWhereItStands(const FMoveScene& Scene, AActor* Actor)
{
    FMemoryMark Mark(GMem);
    bool Found = false;
    for (const FCollisionHit* Hit = Scene.Level->Hash->PointQuery(GMem, Actor->Location, FVector(1, 1, 1), 0); Hit;
         Hit = Hit->Next)
        Found = Found || Hit->Actor == Actor;
    Mark.Pop();
    return Found;
}

// What script does to the actor that the level works on.
struct FReentry
{
    const char* What;
    std::function<void(FMoveScene&, AActor*)> Run;
};

const FVector ELSEWHERE(-100, 100, 0);

const std::vector<FReentry>& Reentries()
{
    static const std::vector<FReentry> List{
            {"teleports it", [](FMoveScene& Scene, AActor* Actor) { Scene.Level->FarMoveActor(Actor, ELSEWHERE); }},
            {"moves it", [](FMoveScene& Scene, AActor* Actor) {
                 FCollisionHit Hit;
                 Scene.Level->MoveActor(Actor, FVector(0, 60, 0), Actor->Rotation, Hit);
             }},
            {"resizes it", [](FMoveScene&, AActor* Actor) { Actor->SetCollisionSize(30.0f, 30.0f); }},
            {"ends its collision", [](FMoveScene&, AActor* Actor) { Actor->SetCollision(0, 0, 0); }},
            {"starts its collision again", [](FMoveScene&, AActor* Actor) {
                 Actor->SetCollision(0, 0, 0);
                 Actor->SetCollision(1, 1, 1);
             }},
    };
    return List;
}

// The actor colliding or not, the hash holds it exactly where it stands.
void ExpectHashedOnceWhereItStands(const FMoveScene& Scene, AActor* Actor, const std::string& What)
{
    if (!Actor->bCollideActors)
    {
        EXPECT_EQ(LinksOf(Scene, Actor), 0) << What;
        return;
    }
    EXPECT_TRUE(HashedWhereItStands(Scene, Actor)) << What;
    Scene.Level->Hash->UnhashActor(Actor);
    EXPECT_EQ(LinksOf(Scene, Actor), 0) << What << ": links left where it no longer stands";
    Scene.Level->Hash->HashActor(Actor);
}

// A teleporting or resized actor at the origin beside a toucher that does not block it; the
// touch runs the script.
struct FOutOfHashScene
{
    FMoveScene Scene;
    UClass* Class = ReentrantClass(Scene);
    AActor* Actor = Scene.Place(Class, "Actor", FVector(-150, 0, 0));
    AActor* Toucher = Scene.Place(Class, "Toucher", FVector(35, 0, 0));

    FOutOfHashScene()
    {
        Toucher->bBlockActors = Toucher->bBlockPlayers = 0;
        Actor->Physics = Toucher->Physics = PHYS_None;
    }
    void Arm(const FReentry& Reentry)
    {
        GReentry = [this, Run = Reentry.Run](AActor*, AActor*) { Run(Scene, Actor); };
    }
};
}

FRESH_ENGINE_TEST(LevelReentrance, ScriptThatTouchesATeleportingActorLeavesItHashedWhereItLands)
{
    for (const FReentry& Reentry : Reentries())
    {
        FOutOfHashScene Scene;
        Scene.Arm(Reentry);
        Scene.Scene.Level->FarMoveActor(Scene.Actor, FVector(0, 0, 0));
        EXPECT_FALSE(GReentry) << Reentry.What << ": the touch ran";
        ExpectHashedOnceWhereItStands(Scene.Scene, Scene.Actor, std::string("a touch that ") + Reentry.What);
        GReentry = nullptr;
    }
}

FRESH_ENGINE_TEST(LevelReentrance, ScriptThatTouchesAGrowingActorLeavesItHashedWhereItStands)
{
    for (const FReentry& Reentry : Reentries())
    {
        FOutOfHashScene Scene;
        Scene.Scene.Level->FarMoveActor(Scene.Actor, FVector(-30, 0, 0));
        Scene.Arm(Reentry);
        // Grown to 60 units the actor reaches the toucher, 65 units away.
        Scene.Actor->ResizeCollision(60.0f, 40.0f, 0, 0, 0);
        EXPECT_FALSE(GReentry) << Reentry.What << ": the touch ran";
        ExpectHashedOnceWhereItStands(Scene.Scene, Scene.Actor, std::string("a touch that ") + Reentry.What);
        GReentry = nullptr;
    }
}

FRESH_ENGINE_TEST(LevelReentrance, ScriptOfADyingActorLeavesNothingOfItInTheHash)
{
    for (const char* Event : {"Destroyed", "UnTouch"})
    {
        for (const FReentry& Reentry : Reentries())
        {
            FOutOfHashScene Scene;
            // Touching the toucher, so that its death ends a touch too.
            Scene.Scene.Level->FarMoveActor(Scene.Actor, FVector(0, 0, 0));
            AActor* Dying = Scene.Actor;
            Scene.Arm(Reentry);
            GReentryEvent = Event;
            Scene.Scene.Level->DestroyActor(Dying);
            EXPECT_FALSE(GReentry) << Event << " ran";
            EXPECT_TRUE(Dying->bDeleteMe);
            EXPECT_EQ(LinksOf(Scene.Scene, Dying), 0) << Event << " that " << Reentry.What;
            GReentry = nullptr;
            GReentryEvent.clear();
        }
    }
}

FRESH_ENGINE_TEST(LevelReentrance, AMoveToAPlaceThatIsNotANumberIsRefusedAndLogged)
{
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float Inf = std::numeric_limits<float>::infinity();
    for (const FVector& Bad : {FVector(NaN, 0, 0), FVector(0, Inf, 0), FVector(0, 0, -Inf), FVector(NaN, NaN, NaN)})
    {
        FMoveScene Scene;
        AActor* Actor = Scene.Actor("Actor", FVector(10, 20, 0));
        FKeptGlobalDevices Devices;
        FCollisionHit Hit;
        EXPECT_FALSE(Scene.Level->MoveActor(Actor, Bad, Actor->Rotation, Hit));
        EXPECT_EQ(Hit.Time, 1.0f);
        EXPECT_FALSE(Scene.Level->FarMoveActor(Actor, Bad));
        EXPECT_EQ(Actor->Location.X, 10.0f);
        EXPECT_EQ(Actor->Location.Y, 20.0f);
        EXPECT_EQ(Actor->Location.Z, 0.0f);
        EXPECT_EQ(Devices.Log.Texts, std::vector<std::string>(2, "Actor: a move to a place that is not a number refused"));
        // The actor still moves and unhashes as before.
        EXPECT_TRUE(Scene.Level->MoveActor(Actor, FVector(5, 0, 0), Actor->Rotation, Hit));
        EXPECT_TRUE(Scene.Level->FarMoveActor(Actor, FVector(-20, 0, 0)));
        ExpectHashedOnceWhereItStands(Scene, Actor, "after the refusals");
    }
}
