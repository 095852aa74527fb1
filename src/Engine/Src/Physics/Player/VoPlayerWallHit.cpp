// The player's wall handling: what the pawn does about the obstacle a move ran into. It clambers
// onto a ledge within its reach, ducks under an obstacle a ducked pawn passes, or steps up onto
// a low one within the move.
#include <algorithm>
#include <cmath>

#include "Actor/VoClassDefaults.h"
#include "Physics/VoPawnMoves.h"
#include "VoPlayerProbes.h"

namespace
{
constexpr float SQUARELY = -0.85f;        // both cosines below this: the pawn moves and faces into the wall
constexpr double UPRIGHT_WALL_Z = 0.1;
constexpr float PUSH_BEFORE_DUCK = 0.3f;  // seconds of pushing before the pawn ducks by itself
constexpr float TALL_LEDGE = 45.0f;       // a ledge higher than this needs more depth to clamber onto
constexpr float TALL_LEDGE_DEPTH = 1.6f;  // in default radii
constexpr float LOW_LEDGE_DEPTH = 0.5f;
constexpr float MIN_STEP_DEPTH = 0.4f;
constexpr double STEP_DEPTH = 3.0;        // units of top a step up needs in full
constexpr float WHOLE_STEP = 0.99f;
constexpr float FLAT_LEDGE_Z = 0.9f;
constexpr float MIN_STEP_FORWARD = 3.0f;

void ForceDuck(AZETH_PlayerPawn& Player)
{
    if (Player.CollisionHeightOverride == 0.0f)
        Player.CollisionHeightOverride = Player.CollisionHeight;
    // Where a ducked pawn with the same feet stands.
    Player.ForceDuckLocation = Player.Location;
    Player.ForceDuckLocation.Z += Player.DuckCollisionHeight - Player.CollisionHeight;
    Player.bForcedDuck = 1;
}

// The class default radius: the wall handling measures ledges by the pawn's usual size.
float DefaultRadius()
{
    return VO_READ_CLASS_DEFAULTS(AZETH_PlayerPawn, CheckedDefaultObject(AZETH_PlayerPawn::StaticClass()),
                                  Defaults.CollisionRadius);
}

bool CanClamberUp(AZETH_PlayerPawn& Player, const FCollisionHit& Hit, float Rise, float DefR)
{
    const float NeededDepth = DefR * (Rise > TALL_LEDGE ? TALL_LEDGE_DEPTH : LOW_LEDGE_DEPTH);
    return Player.LedgeDepth > NeededDepth && Player.LedgeNormal.Z > FLAT_LEDGE_Z && Player.LedgeItem >= 0 &&
           Player.FindLedgeTop(Hit.Normal, Player.Location) && Player.CheckLedgeGrip(Hit.Normal, Player.Location);
}

// Up by the ledge's rise (at least 1) and forward by the move or 3 units, once more from the full
// step height when the pawn did not get onto an uneven top. The share of the forward move made.
float StepUp(AZETH_PlayerPawn& Player, float Rise, const FVector& MoveXY, const FVector& Dir2)
{
    float Lift = std::max(Rise, 1.0f);
    MoveBy(Player, FVector(0.0f, 0.0f, Lift));
    const FVector Forward = MoveXY.Size() < MIN_STEP_FORWARD ? Dir2 * MIN_STEP_FORWARD : MoveXY;
    float Time = MoveBy(Player, Forward).Time;
    const float FullStep = Player.MaxStepHeight + 1.0f;
    if (Time < 0.01f && Player.LedgeNormal.Z < 0.999f && FullStep > Lift)
    {
        MoveBy(Player, FVector(0.0f, 0.0f, FullStep));
        Time = MoveBy(Player, Forward).Time;
        Lift = FullStep;
    }
    if (Time >= 0.01f)
        return Time;
    MoveBy(Player, FVector(0.0f, 0.0f, -Lift));
    return 0.0f;
}
}

bool AZETH_PlayerPawn::HandleWallHit(FCollisionHit& Hit, FVector Delta, float& Handled)
{
    Handled = 0.0f;
    if (IsTinyVector(Delta))
        return false;
    const float DefR = DefaultRadius();
    const float ProbeLength = 2.0f * DefR;
    const FVector MoveXY(Delta.X, Delta.Y, 0.0f);
    const FVector Dir2 = MoveXY.SafeNormal();
    Delta = Delta.SafeNormal() * ProbeLength;
    const FVector Probe = Dir2 * ProbeLength;

    UModel& Model = *XLevel->Model;
    Model.LastHitNode = Hit.Item;
    RefineHitNode(Hit, Location, CollisionRadius, CollisionHeight);
    Model.LastRefinedNode = Hit.Item;

    // Would a ducked pawn with the same feet pass?
    FVector Start = Location;
    float BoxZ = CollisionHeight;
    bool bCanDuckUnder = false;
    const float DuckedZ = DuckCollisionHeight + 1.0f;
    if (Hit.Item >= 0 && CollisionHeight > DuckedZ && DuckStage == 0 && Physics == PHYS_Walking)
    {
        Start.Z = Location.Z - (CollisionHeight - DuckedZ);
        BoxZ = DuckedZ;
        FCollisionHit Ducked =
            CheckLine(*this, Start, Start + Delta, FVector(CollisionRadius, CollisionRadius, DuckedZ), TRACE_Blocking);
        if (!Blocked(Ducked))
            bCanDuckUnder = PushToAutoDuckTimer > PUSH_BEFORE_DUCK;
        else if (Ducked.Time < 0.1f && Ducked.Item >= 0 && Ducked.Item != Hit.Item &&
                 SameVector(Ducked.Normal, Hit.Normal))
        {
            // The ducked box meets another polygon of the same wall first: that one is the obstacle.
            RefineHitNode(Ducked, Start, CollisionRadius, DuckedZ);
            Model.LastRefinedNode = Ducked.Item;
            Hit = Ducked;
        }
    }

    float MaxRise = MaxStepHeight;
    float HeadHeight = CollisionHeight;
    const FVector Facing = (GMath.UnitCoords / Rotation).XAxis;
    const bool bSquarely = Hit.Item >= 0 && std::fabs(static_cast<double>(Hit.Normal.Z)) < UPRIGHT_WALL_Z &&
                           DotOf(Dir2, Hit.Normal) < SQUARELY && DotOf(Facing, Hit.Normal) < SQUARELY;
    if (bSquarely && !bForcedDuck && (!Level->bNoClamber || Physics == PHYS_Ladder))
    {
        HeadHeight = StandCollisionHeight;
        MaxRise = (StandCollisionHeight + ArmCollisionHeight) * 2.0f;
    }

    const FVector Box(CollisionRadius, CollisionRadius, BoxZ);
    const float Frac = ProbeLedge(Hit, MaxRise, HeadHeight, Start, Probe, Box);
    Handled = Frac;
    LedgeDepth = Frac * ProbeLength;
    const float Rise = LedgeHeight - (Location.Z - CollisionHeight);

    if (static_cast<double>(Rise) > static_cast<double>(MaxStepHeight) + 1.0)
    {
        if (CanClamberUp(*this, Hit, Rise, DefR))
            return true;
        Handled = 0.0f;
        return false;
    }
    if (Rise == 0.0f)
    {
        Handled = bCanDuckUnder ? 1.0f : 0.0f;
        if (bCanDuckUnder)
            ForceDuck(*this);
        return false;
    }
    if (LedgeDepth < DefR * MIN_STEP_DEPTH)
    {
        Handled = 0.0f;
        return false;
    }
    Handled = static_cast<float>(std::clamp(LedgeDepth / STEP_DEPTH, 0.0, 1.0));
    if (Handled <= WHOLE_STEP)
        return false;
    if (!bForcedDuck && CollisionHeight > HeadRoom)
    {
        ForceDuck(*this);
        return false;
    }
    Handled = StepUp(*this, Rise, MoveXY, Dir2);
    return false;
}
