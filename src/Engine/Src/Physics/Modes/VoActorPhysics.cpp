// The physics of every actor that is not a pawn: the routine of its mode, the turn of the
// rotating modes, one pending touch. Also what the pawns' dispatch shares with it.
#include "Actor/VoActorEvents.h"
#include "VoEngineEvents.h"
#include "Physics/VoPhysicsPrivate.h"

namespace
{
// Value-initialised first, so a mode without a line below keeps an empty entry. The three rotating
// modes have none: TurnByRotationMode serves them after the table's routine has run.
constexpr TModeTable<AActor> ACTOR_MODES = [] {
    TModeTable<AActor> Modes{};
    // The 0 is the count of moves already made. PhysicsFalling stops at 8, so a tick entered from
    // here starts with the whole allowance, while a routine that hands its leftover time on passes
    // the count reached.
    Modes[PHYS_Falling] = [](AActor& A, float Dt) { A.PhysicsFalling(Dt, 0); };
    Modes[PHYS_Projectile] = [](AActor& A, float Dt) { A.PhysicsProjectile(Dt, 0); };
    Modes[PHYS_FrictionSlide] = [](AActor& A, float Dt) { A.PhysicsFrictionSlide(Dt, 0); };
    Modes[PHYS_Interpolating] = MoveAlongKeys<&AActor::PhysicsInterpolating>;
    Modes[PHYS_PathInterpolating] = MoveAlongKeys<&AActor::PhysicsPathInterpolating>;
    Modes[PHYS_MoverKeys] = MoveAlongKeys<&AActor::PhysicsMoverKeys>;
    Modes[PHYS_Trailing] = [](AActor& A, float) { A.PhysicsTrailing(); };
    Modes[PHYS_GeneratorParticles] = [](AActor& A, float Dt) { A.PhysicsGeneratorParticles(Dt); };
    Modes[PHYS_FrictionlessFlying] = [](AActor& A, float Dt) { A.PhysicsFrictionlessFlying(Dt, 0); };
    Modes[PHYS_Weather] = [](AActor& A, float Dt) { A.PhysicsWeather(Dt); };
    Modes[PHYS_Bubbles] = [](AActor& A, float Dt) { A.PhysicsBubbles(Dt); };
    Modes[PHYS_Pulse] = [](AActor& A, float Dt) { A.PhysicsPulse(Dt); };
    Modes[PHYS_ChainSpark] = [](AActor& A, float Dt) { A.PhysicsChainSpark(Dt); };
    Modes[PHYS_Arc] = [](AActor& A, float Dt) { A.PhysicsArc(Dt); };
    Modes[PHYS_Burst] = [](AActor& A, float Dt) { A.PhysicsBurst(Dt); };
    Modes[PHYS_Darting] = [](AActor& A, float Dt) { A.PhysicsDarting(Dt); };
    Modes[PHYS_ColourShift] = [](AActor& A, float Dt) { A.PhysicsColourShift(Dt); };
    Modes[PHYS_BouncingStream] = [](AActor& A, float Dt) { A.PhysicsBouncingStream(Dt); };
    Modes[PHYS_GlowGrow] = [](AActor& A, float Dt) { A.PhysicsGlowGrow(Dt); };
    Modes[PHYS_Glow] = [](AActor& A, float Dt) { A.PhysicsGlow(Dt); };
    Modes[PHYS_Vortex] = [](AActor& A, float Dt) { A.PhysicsVortex(Dt); };
    Modes[PHYS_FrameAnimation] = [](AActor& A, float Dt) { A.PhysicsFrameAnimation(Dt); };
    Modes[PHYS_LinearFade] = [](AActor& A, float Dt) { A.PhysicsLinearFade(Dt); };
    Modes[PHYS_GeneratorForces] = [](AActor& A, float Dt) { A.PhysicsGeneratorForces(Dt); };
    Modes[PHYS_SettleOnFloor] = [](AActor& A, float Dt) { A.PhysicsSettleOnFloor(Dt); };
    Modes[PHYS_Game38] = [](AActor& A, float Dt) { A.PhysicsGame38(Dt); };
    Modes[PHYS_Game40] = [](AActor& A, float Dt) { A.PhysicsGame40(Dt); };
    Modes[PHYS_Game41] = [](AActor& A, float Dt) { A.PhysicsGame41(Dt); };
    Modes[PHYS_Flicker] = [](AActor& A, float Dt) { A.PhysicsFlicker(Dt); };
    Modes[PHYS_SwirlTrail] = [](AActor& A, float Dt) { A.PhysicsSwirlTrail(Dt); };
    Modes[PHYS_Game44] = [](AActor& A, float Dt) { A.PhysicsGame44(Dt); };
    Modes[PHYS_Game45] = [](AActor& A, float Dt) { A.PhysicsGame45(Dt); };
    Modes[PHYS_SmokePullback] = [](AActor& A, float Dt) { A.PhysicsSmokePullback(Dt); };
    Modes[PHYS_SwirlKick] = [](AActor& A, float Dt) { A.PhysicsSwirlKick(Dt); };
    Modes[PHYS_Swirl] = [](AActor& A, float Dt) { A.PhysicsSwirl(Dt); };
    Modes[PHYS_Smoke] = [](AActor& A, float Dt) { A.PhysicsSmoke(Dt); };
    Modes[PHYS_Fire] = [](AActor& A, float Dt) { A.PhysicsFire(Dt); };
    Modes[PHYS_Helix] = [](AActor& A, float Dt) { A.PhysicsHelix(Dt); };
    Modes[PHYS_Sink] = [](AActor& A, float Dt) { A.PhysicsSink(Dt); };
    Modes[PHYS_Sparks] = [](AActor& A, float Dt) { A.PhysicsSparks(Dt); };
    Modes[PHYS_Swarm] = [](AActor& A, float Dt) { A.PhysicsSwarm(Dt); };
    return Modes;
}();
}

// An actor that a step destroyed takes no further step: a move would hash it again.
void AActor::PerformPhysics(float DeltaSeconds)
{
    // The routine may change Physics. The turn below reads the mode afresh, so an actor that this
    // step put into a rotating mode already turns in the same tick.
    RunModeRoutine(ACTOR_MODES, *this, DeltaSeconds);
    if (bDeleteMe)
        return;
    // Turning is a move too, and arriving sends EndedRotation; script run by either can destroy
    // the actor, so bDeleteMe is tested again before the touch is served.
    TurnByRotationMode(*this, DeltaSeconds);
    if (!bDeleteMe)
        ServePendingTouch(*this);
}

// Takes the velocity from the distance really covered, so a move cut short by a wall gives a lower
// one. OldLocation must hold the place where the step began: 5 units covered in 0.05 seconds give
// 100 units a second.
void DeriveVelocity(AActor& Actor, float DeltaTime)
{
    // Written as a negation so that a NaN is turned away along with zero and negative times; the
    // velocity then stays as it was.
    if (!(DeltaTime > 0.0f))
        return;
    const float Reciprocal = static_cast<float>(1.0 / static_cast<double>(DeltaTime));
    Actor.Velocity = (Actor.Location - Actor.OldLocation) * Reciprocal;
}

// Serves one link of the PendingTouch chain a call, so a longer chain takes several ticks. With
// Actor -> B -> C, B gets the event, then Actor points at C and B at nothing.
void ServePendingTouch(AActor& Actor)
{
    if (!Actor.PendingTouch)
        return;
    SendActorEvent(Actor.PendingTouch, ENGINE_PostTouch, &Actor);
    // The event may have changed the chain: whoever stands first now is the one served.
    AActor* Served = Actor.PendingTouch;
    // The event may have emptied the chain, which leaves nothing to unlink.
    if (!Served)
        return;
    // The rest of the chain is taken over before Served lets go of it; the other way round it
    // would be lost.
    Actor.PendingTouch = Served->PendingTouch;
    Served->PendingTouch = nullptr;
}
