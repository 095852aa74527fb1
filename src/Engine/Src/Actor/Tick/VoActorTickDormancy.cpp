// Dormancy: an actor that nobody has seen for five seconds falls asleep and costs only this
// test until it is seen again. A sleeping actor tests again after one to two seconds, an awake
// one that failed the test after two, so that the sight tests spread over the frames.
#include "VoActorTickPrivate.h"

#include "CoreGlobals.h"
#include "VoEffectClasses.h"
#include "VoEngine.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoPawnClasses.h"
#include "VoText.h"
#include "VoZoneClasses.h"

namespace
{
constexpr float UNSEEN_BEFORE_SLEEP = 5.f;
// A sleeping actor tests again after one more second and a random part of a second.
constexpr float SLEEPER_RETEST_DELAY = 1.f;
// An awake actor that failed the test tests again two seconds later.
constexpr float AWAKE_RETEST_DELAY = 2.f;

enum EDrawType : uint8_t
{
    DT_None = 0,
    DT_Sprite = 1,
    DT_Mesh = 2,
    DT_SpriteAnimOnce = 7,
};

// When the renderer last looked into the actor's zone.
float ZoneRenderTime(const AActor* Actor)
{
    const UModel* Model = Actor->XLevel->Model;
    return Model && Actor->Region.ZoneNumber < MAX_ZONES ? Model->Zones[Actor->Region.ZoneNumber].LastSeenTime : 0.0f;
}

// Whether the renderer could draw the actor, and so keeps its LastRenderTime itself. A pool of
// effect meshes counts as holding elements: the pools are the effects code's.
bool CanBeDrawn(const AActor* Actor)
{
    if (Actor->bHidden || Actor->bDormantByZone)
        return false;
    switch (Actor->DrawType)
    {
    case DT_None:
        return Actor->IsA(ADecal::StaticClass());
    case DT_Mesh:
        return Actor->Mesh != nullptr;
    case DT_Sprite:
    case DT_SpriteAnimOnce:
        return Actor->Texture != nullptr;
    default:
        return true;
    }
}

bool ScriptLetsSleep(AActor* Actor)
{
    FBoolResultParms Parms{};
    Actor->CallEvent(Actor->FindFunctionOrFail(ENGINE_CanIShutYouDown), &Parms);
    return Parms.ReturnValue != 0;
}

// Whether the actor may sleep: script agrees and, when it asks for it, the player cannot see
// it. Without a player in the level there is nobody to hide from and nothing to trace to: the
// test fails and the actor ticks on.
bool PassesSleepTest(AActor* Actor)
{
    if (Actor->bAskBeforeDormant && !ScriptLetsSleep(Actor))
        return false;
    if (!Actor->bDormantCheckSight || Actor->bDormantByZone)
        return true;
    if (Actor->XLevel->TimeSeconds - ZoneRenderTime(Actor) >= UNSEEN_BEFORE_SLEEP)
        return true;
    const APlayerPawn* Player = Actor->Level ? Actor->Level->Player : nullptr;
    if (!Player)
        return false;
    FCollisionHit Hit;
    return !Actor->XLevel->SingleLineCheck(Hit, Actor, Player->Location, Actor->Location,
                                           TRACE_HitMovers | TRACE_HitLevel, FVector(0.f, 0.f, 0.f));
}

bool MaySleep(const AActor* Actor)
{
    const UEngine* Engine = Actor->XLevel->Engine;
    return !GIsEditor && !(Engine && Engine->FastForward) && !Actor->bNeverDormant && Actor->Region.ZoneNumber != 0 &&
           Actor->LifeSpan == 0.f;
}

bool StaysAsleep(AActor* Actor, float Unseen)
{
    const float Now = static_cast<float>(Actor->XLevel->TimeSeconds);
    if (Unseen > UNSEEN_BEFORE_SLEEP)
    {
        if (Unseen <= appRandFloat() + UNSEEN_BEFORE_SLEEP + SLEEPER_RETEST_DELAY)
            return true;
        if (PassesSleepTest(Actor))
        {
            Actor->LastRenderTime = Now - UNSEEN_BEFORE_SLEEP;
            return true;
        }
        Actor->LastRenderTime = Now;
    }
    Actor->bDormant = 0;
    return false;
}

bool FallsAsleep(AActor* Actor, float Unseen)
{
    if (Unseen < UNSEEN_BEFORE_SLEEP)
        return false;
    if (!PassesSleepTest(Actor))
    {
        Actor->LastRenderTime = static_cast<float>(Actor->XLevel->TimeSeconds) - (UNSEEN_BEFORE_SLEEP - AWAKE_RETEST_DELAY);
        return false;
    }
    Actor->bDormant = 1;
    if (Actor->bDestroyWhenDormant)
        Actor->XLevel->DestroyActor(Actor);
    return true;
}
}

bool SleepsThisTick(AActor* Actor)
{
    if (!MaySleep(Actor))
        return false;
    if (!CanBeDrawn(Actor))
        Actor->LastRenderTime = ZoneRenderTime(Actor);
    const float Unseen = static_cast<float>(Actor->XLevel->TimeSeconds) - Actor->LastRenderTime;
    return Actor->bDormant ? StaysAsleep(Actor, Unseen) : FallsAsleep(Actor, Unseen);
}
