// Aim pickers: the pawn (PickTarget) or other pickable actor (PickAnyTarget) nearest a fire
// direction, ahead within 2000 units and in sight. The aim parameter is both the threshold the
// caller sets and the result: a candidate must lie nearer the direction than it, as the cosine
// of their angle (for a fire direction of unit length). And MakeNoise, which has no native part.
#include "Actor/VoNativeTrace.h"
#include "Actor/VoPawnList.h"
#include "Level/VoVectorOps.h"
#include "VoEngineNatives.h"
#include "VoInfoClasses.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
constexpr float TARGET_RANGE_SQUARED = 4000000.0f;

struct FAimPick
{
    APawn& Shooter;
    FVector FireDir;
    FVector FireOrigin;
    float& Aim;
    float& Distance;
    AActor* Best = nullptr;

    // The candidate becomes the pick when it lies ahead within range, nearer the fire direction
    // than the aim so far, and the shooter sees it.
    void Offer(AActor* Candidate)
    {
        const FVector Offset = Candidate->Location - FireOrigin;
        const float Ahead = DotOf(Offset, FireDir);
        if (!(Ahead > 0.0f && SizeSquaredOf(Offset) < TARGET_RANGE_SQUARED))
            return;
        const float Dist = Offset.Size();
        const float Cosine = Ahead / Dist;
        if (Cosine > Aim && Shooter.LineOfSightTo(Candidate, 0))
        {
            Aim = Cosine;
            Distance = Dist;
            Best = Candidate;
        }
    }

    void Answer(const FNativeTrace& Trace, const char* ExecName, void* Result) const
    {
        *static_cast<AActor**>(Result) = Best;
        Trace.Finish(ExecName, Best ? Best->GetName() : "NONE");
    }
};

// In a team game, two players of the same team are no targets for each other.
bool IsTeamMate(const APawn& Shooter, const APawn& Other)
{
    const AGameInfo* Game = Shooter.Level->Game;
    return Shooter.PlayerReplicationInfo && Other.PlayerReplicationInfo && Game && Game->bTeamGame &&
           Shooter.PlayerReplicationInfo->Team == Other.PlayerReplicationInfo->Team;
}
}

VO_ENGINE_NATIVE(APawn, PickTarget)
{
    P_GET_FLOAT_REF(Aim);
    P_GET_FLOAT_REF(Distance);
    P_GET_VECTOR(FireDir);
    P_GET_VECTOR(FireOrigin);
    P_FINISH;
    auto* Pawn = static_cast<APawn*>(Context);
    const FNativeTrace Trace(Pawn);
    FAimPick Pick{*Pawn, FireDir, FireOrigin, *Aim, *Distance};
    ForEachPawn(Pawn, [&](APawn* Candidate) {
        if (Candidate != Pawn && Candidate->Health >= 1 && Candidate->bPickableTarget && !IsTeamMate(*Pawn, *Candidate))
            Pick.Offer(Candidate);
    });
    Pick.Answer(Trace, "execPickTarget", Result);
}

VO_ENGINE_NATIVE(APawn, PickAnyTarget)
{
    P_GET_FLOAT_REF(Aim);
    P_GET_FLOAT_REF(Distance);
    P_GET_VECTOR(FireDir);
    P_GET_VECTOR(FireOrigin);
    P_FINISH;
    auto* Pawn = static_cast<APawn*>(Context);
    const FNativeTrace Trace(Pawn);
    FAimPick Pick{*Pawn, FireDir, FireOrigin, *Aim, *Distance};
    if (ULevel* Level = Pawn->XLevel)
    {
        for (int32_t i = 0; i < Level->Actors.Num(); i++)
        {
            AActor* Candidate = Level->Actors(i);
            if (Candidate && Candidate->bPickableTarget && !Candidate->IsA(APawn::StaticClass()))
                Pick.Offer(Candidate);
        }
    }
    Pick.Answer(Trace, "execPickAnyTarget", Result);
}

// Hearing is the script's own: the loudness is read and nothing else happens.
VO_ENGINE_NATIVE(AActor, MakeNoise)
{
    P_GET_FLOAT(Loudness);
    P_FINISH;
    static_cast<void>(Loudness);
}
