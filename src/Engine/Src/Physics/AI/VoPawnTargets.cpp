// Aim pickers: the pawn (PickTarget) or other pickable actor (PickAnyTarget) nearest a fire
// direction, ahead within 2000 units and in sight. The aim parameter is both the threshold the
// caller sets and the result: a candidate must lie nearer the direction than it, as the cosine
// of their angle (for a fire direction of unit length). And MakeNoise, which has no native part.
#include "Actor/Lists/VoPawnList.h"
#include "Actor/Natives/VoNativeTrace.h"
#include "Geometry/VoVectorOps.h"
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

// A picker's parameters (out aim, out distance, fire direction, fire origin), the candidates
// that Offer hands to the pick, then the answer and its trace line.
template<class FOffer>
void RunAimPick(UObject* Context, FFrame& Stack, void* Result, const char* ExecName, FOffer Offer)
{
    P_GET_FLOAT_REF(Aim);
    P_GET_FLOAT_REF(Distance);
    P_GET_VECTOR(FireDir);
    P_GET_VECTOR(FireOrigin);
    P_FINISH;
    auto* Shooter = static_cast<APawn*>(Context);
    const FNativeTrace Trace(Shooter);
    FAimPick Pick{*Shooter, FireDir, FireOrigin, *Aim, *Distance};
    Offer(*Shooter, Pick);
    Pick.Answer(Trace, ExecName, Result);
}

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
    RunAimPick(Context, Stack, Result, "execPickTarget", [](APawn& Shooter, FAimPick& Pick) {
        ForEachPawn(&Shooter, [&](APawn* Candidate) {
            if (Candidate != &Shooter && Candidate->Health >= 1 && Candidate->bPickableTarget &&
                !IsTeamMate(Shooter, *Candidate))
                Pick.Offer(Candidate);
        });
    });
}

VO_ENGINE_NATIVE(APawn, PickAnyTarget)
{
    RunAimPick(Context, Stack, Result, "execPickAnyTarget", [](APawn& Shooter, FAimPick& Pick) {
        if (!Shooter.XLevel)
            return;
        for (int32_t i = 0; i < Shooter.XLevel->Actors.Num(); i++)
        {
            AActor* Candidate = Shooter.XLevel->Actors(i);
            if (Candidate && Candidate->bPickableTarget && !Candidate->IsA(APawn::StaticClass()))
                Pick.Offer(Candidate);
        }
    });
}

// Hearing is the script's own: the loudness is read and nothing else happens.
VO_ENGINE_NATIVE(AActor, MakeNoise)
{
    P_GET_FLOAT(Loudness);
    P_FINISH;
    static_cast<void>(Loudness);
}
