// Sight: the one test through which pawns see (APawn::LineOfSightTo), a player's view of an
// actor (AActor::IsSeenByPlayer) and their natives CanSee, LineOfSightTo and PlayerCanSeeMe.
//
// Every trace is a line check against movers and the level's geometry that ignores the viewer;
// a point is seen when nothing lies between. Far looks cost one trace; near looks try the
// eyes' line to the head, then side corners of a pawn, and a look under the sight rules
// spreads its near traces over two calls, alternating through bSightAlternate.
#include <algorithm>
#include <cmath>

#include "Actor/Natives/VoNativeTrace.h"
#include "Actor/Lists/VoPawnList.h"
#include "Geometry/VoVectorOps.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoEngineNatives.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "Physics/VoPawnMoves.h"
#include "VoZoneClasses.h"

namespace
{
// Beyond this squared distance a look is one trace.
constexpr float FAR_SIGHT_SQUARED = 1000000.0f;
// Within this one the side corners of a pawn are tried as well.
constexpr float CORNER_SIGHT_SQUARED = 250000.0f;

bool IsClear(ULevel* Level, AActor* Source, const FVector& From, const FVector& To)
{
    FCollisionHit Hit;
    Level->SingleLineCheck(Hit, Source, To, From, TRACE_World, FVector());
    return Hit.Time == 1.0f;
}

FVector FacingOf(const FRotator& Rotation)
{
    return (GMath.UnitCoords / Rotation).XAxis;
}

float Squared(float Value)
{
    return Value * Value;
}

// The squared distance within which the viewer may see Other at all. Under the sight rules a
// pawn's Visibility shortens the viewer's SightRadius; a plain look reaches farther, by fixed
// distances.
float SightLimitSquared(const APawn& Viewer, const AActor& Other, bool bRestricted)
{
    const auto* OtherPawn = Cast<APawn>(&Other);
    if (bRestricted)
    {
        if (!OtherPawn)
            return Squared(Viewer.SightRadius);
        const float Seen = std::min(1.0f, OtherPawn->Visibility * 0.0078125f);
        return std::min(Viewer.bIsPlayer ? 16000000.0f : 12000000.0f, Squared(Seen * Viewer.SightRadius));
    }
    if (!OtherPawn)
        return Viewer.bIsPlayer ? 16000000.0f : 9000000.0f;
    const float Seen = std::min(1.0f, (OtherPawn->Visibility + 16) * 0.015f);
    const float Reach = Viewer.bIsPlayer ? 5000.0f : 4000.0f;
    return std::min(Viewer.bIsPlayer ? 25000000.0f : 16000000.0f, Squared(Seen * Reach));
}

// The field of view under the sight rules. Stimulus measures how near Other lies to the
// viewer's facing; DistSq becomes the effective distance: the height difference eased by
// Skill, the whole stretched by a weak stimulus. A look that passes leaves Stimulus at 1.
bool IsInFieldOfView(APawn& Viewer, const AActor& Other, const FVector& Offset, float& DistSq, float MaxDistSq)
{
    const float Off = DotOf(Offset.SafeNormal(), FacingOf(Viewer.Rotation)) - Viewer.PeripheralVision;
    Viewer.Stimulus = Off > 0.0f ? static_cast<float>(0.8 * Off + 0.2) : static_cast<float>(0.17 * Off + 0.2);
    if (Viewer.Stimulus <= 0.0f)
        return false;
    const float Height = std::fabs(Other.Location.Z - Viewer.Location.Z) / std::max(1.0f, Viewer.Skill + 1.0f);
    DistSq = (Squared(Height) + DistSq) / Squared(Viewer.Stimulus);
    if (DistSq > MaxDistSq)
        return false;
    Viewer.Stimulus = 1.0f;
    return true;
}

// The side corners of a pawn that a near look tries, in order: of the four corners of its
// cylinder's square at its centre's height, the ones farthest from and nearest to the world's
// origin are left out (the first of equals; just one when all four are equally far).
int32_t SideCorners(const AActor& Other, FVector (&Corners)[4])
{
    const float R = Other.CollisionRadius;
    const FVector& At = Other.Location;
    const FVector All[4] = {FVector(At.X - R, At.Y + R, At.Z), FVector(At.X + R, At.Y + R, At.Z),
                            FVector(At.X - R, At.Y - R, At.Z), FVector(At.X + R, At.Y - R, At.Z)};
    int32_t Farthest = 0, Nearest = 0;
    for (int32_t i = 1; i < 4; i++)
    {
        const float Weight = SizeSquaredOf(All[i]);
        if (Weight > SizeSquaredOf(All[Farthest]))
            Farthest = i;
        else if (Weight < SizeSquaredOf(All[Nearest]))
            Nearest = i;
    }
    int32_t Count = 0;
    for (int32_t i = 0; i < 4; i++)
    {
        if (i != Farthest && i != Nearest)
            Corners[Count++] = All[i];
    }
    return Count;
}

struct FLook
{
    APawn& Viewer;
    AActor& Other;
    bool bRestricted;
    bool bOtherIsPawn;
    FVector ViewPoint;
    float DistSq;
    float MaxDistSq;

    bool Sees(const FVector& From, const FVector& To) const { return IsClear(Viewer.XLevel, &Viewer, From, To); }

    // The Enemy is seen from the eyes or the body; where is noted. A near Enemy hidden from
    // both may still show its head or a corner.
    bool SeesEnemy() const
    {
        if (Sees(ViewPoint, Other.Location) || Sees(Viewer.Location, Other.Location))
        {
            Viewer.LastSeeingPos = Viewer.Location;
            Viewer.LastSeenPos = Other.Location;
            return true;
        }
        return DistSq <= FAR_SIGHT_SQUARED && SeesNear();
    }

    // One trace; a far pawn is given up when it lies in the outer half of the limit on the
    // turn that skips it, and by an AI viewer one time in two.
    bool SeesFar() const
    {
        if (bOtherIsPawn && ((!Viewer.bSightAlternate && DistSq > 0.5f * MaxDistSq) ||
                             (!Viewer.bIsPlayer && appRandFloat() < 0.5f)))
            return false;
        return Sees(ViewPoint, Other.Location);
    }

    bool SeesNear() const
    {
        const bool bAlternate = Viewer.bSightAlternate;
        if (!(bRestricted && bAlternate) &&
            Sees(ViewPoint, Other.Location + FVector(0.0f, 0.0f, 0.8f * Other.CollisionHeight)))
            return true;
        if (DistSq > CORNER_SIGHT_SQUARED || !bOtherIsPawn)
            return false;
        FVector Corners[4];
        const int32_t Count = SideCorners(Other, Corners);
        // Under the sight rules every other corner, starting with the first or the second.
        const int32_t Step = bRestricted ? 2 : 1;
        for (int32_t i = bRestricted && bAlternate ? 1 : 0; i < Count; i += Step)
        {
            if (Sees(ViewPoint, Corners[i]))
                return true;
        }
        return false;
    }
};
}

UBOOL APawn::LineOfSightTo(AActor* Other, UBOOL bSightRules)
{
    if (!Other || !XLevel)
        return 0;
    const bool bRestricted = bSightRules == 1 && Other != Enemy;
    if (bRestricted)
        bSightAlternate = !bSightAlternate;
    const FVector Offset = Other->Location - Location;
    const FVector ViewPoint = Location + FVector(0.0f, 0.0f, BaseEyeHeight);
    const bool bOtherIsPawn = Other->IsA(APawn::StaticClass()) != 0;
    FLook Look{*this, *Other, bRestricted, bOtherIsPawn, ViewPoint, SizeSquaredOf(Offset),
               SightLimitSquared(*this, *Other, bRestricted)};
    if (Look.DistSq > Look.MaxDistSq)
        return 0;
    if (bRestricted && !IsInFieldOfView(*this, *Other, Offset, Look.DistSq, Look.MaxDistSq))
        return 0;
    if (Other == Enemy)
        return Look.SeesEnemy();
    if (Look.DistSq > FAR_SIGHT_SQUARED)
        return Look.SeesFar();
    return Look.SeesNear();
}

UBOOL AActor::IsSeenByPlayer(APawn* Player)
{
    if (!Player)
        return 0;
    // Only a player pawn has a view target: another pawn of the level's pawn list has none.
    const auto* PlayerPawn = Cast<APlayerPawn>(Player);
    if (PlayerPawn && PlayerPawn->ViewTarget == this)
        return 1;
    const auto* GamePlayer = Cast<AZETH_PlayerPawn>(Player);
    if (GamePlayer && GamePlayer->Camera)
        return XLevel && IsClear(XLevel, GamePlayer->Camera, GamePlayer->OldCameraLocation, Location);
    const FVector Offset = Location - Player->Location;
    const float DistSq = SizeSquaredOf(Offset);
    if (!((CollisionRadius + 3.6) * 100000.0 > DistSq))
        return 0;
    // The dot product is squared: within 60 degrees of the view axis, ahead or behind.
    if (!Player->bBehindView && Squared(DotOf(Offset, FacingOf(Player->ViewRotation))) < 0.25f * DistSq)
        return 0;
    return Player->LineOfSightTo(this, 0);
}

namespace
{
// Standalone, or on a client for an actor it made or holds itself, the local viewports' players
// look; otherwise every pawn of the level's pawn list.
bool IsSeenByAnyPlayer(AActor& Actor)
{
    if (!Actor.Level || !Actor.XLevel)
        return false;
    const uint8_t NetMode = Actor.Level->NetMode;
    const bool bLocalPlayers = NetMode == NM_Standalone || (NetMode == NM_Client && (Actor.bReplicateOnce ||
                                                                                      Actor.Role == ROLE_Authority));
    if (!bLocalPlayers)
        return FindInPawnList(&Actor, [&](APawn* Pawn) { return Actor.IsSeenByPlayer(Pawn); }) != nullptr;
    const UEngine* Engine = Actor.XLevel->Engine;
    if (!Engine || !Engine->Client)
        return false;
    for (int32_t i = 0; i < Engine->Client->Viewports.Num(); i++)
    {
        APlayerPawn* Player = Engine->Client->Viewports(i)->Actor;
        if (Player && Actor.IsSeenByPlayer(Player))
            return true;
    }
    return false;
}

void AnswerSight(const FNativeTrace& Trace, const char* ExecName, UBOOL bSeen, void* Result)
{
    *static_cast<UBOOL*>(Result) = bSeen;
    Trace.Finish(ExecName, bSeen ? "1" : "0");
}

// CanSee and LineOfSightTo: the pawn's look at the actor argument.
void AnswerLook(UObject* Context, FFrame& Stack, void* Result, UBOOL bSightRules, const char* ExecName)
{
    P_GET_OBJECT(AActor, Other);
    P_FINISH;
    auto* Pawn = static_cast<APawn*>(Context);
    const FNativeTrace Trace(Pawn);
    AnswerSight(Trace, ExecName, Pawn->LineOfSightTo(Other, bSightRules), Result);
}
}

VO_ENGINE_NATIVE(APawn, CanSee)
{
    AnswerLook(Context, Stack, Result, 1, "execCanSee");
}

VO_ENGINE_NATIVE(APawn, LineOfSightTo)
{
    AnswerLook(Context, Stack, Result, 0, "execLineOfSightTo");
}

VO_ENGINE_NATIVE(AActor, PlayerCanSeeMe)
{
    P_FINISH;
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    AnswerSight(Trace, "execPlayerCanSeeMe", IsSeenByAnyPlayer(*Actor), Result);
}
