// The physics routines still to come: until each lands, its mode moves nothing. Whoever
// builds one deletes its line here.
#include "VoPawnClasses.h"

void AActor::PhysicsProjectile(float, int32_t) {}
void AActor::PhysicsFrictionSlide(float, int32_t) {}
void AActor::PhysicsTrailing() {}
void AActor::PhysicsFrictionlessFlying(float, int32_t) {}
void AActor::PhysicsGeneratorParticles(float) {}
void AActor::PhysicsWeather(float) {}
void AActor::PhysicsBubbles(float) {}
void AActor::PhysicsPulse(float) {}
void AActor::PhysicsChainSpark(float) {}
void AActor::PhysicsArc(float) {}
void AActor::PhysicsBurst(float) {}
void AActor::PhysicsDarting(float) {}
void AActor::PhysicsColourShift(float) {}
void AActor::PhysicsBouncingStream(float) {}
void AActor::PhysicsGlowGrow(float) {}
void AActor::PhysicsGlow(float) {}
void AActor::PhysicsVortex(float) {}
void AActor::PhysicsFrameAnimation(float) {}
void AActor::PhysicsLinearFade(float) {}
void AActor::PhysicsGeneratorForces(float) {}
void AActor::PhysicsSettleOnFloor(float) {}
void AActor::PhysicsGame38(float) {}
void AActor::PhysicsGame40(float) {}
void AActor::PhysicsGame41(float) {}
void AActor::PhysicsFlicker(float) {}
void AActor::PhysicsSwirlTrail(float) {}
void AActor::PhysicsGame44(float) {}
void AActor::PhysicsGame45(float) {}
void AActor::PhysicsSmokePullback(float) {}
void AActor::PhysicsSwirlKick(float) {}
void AActor::PhysicsSwirl(float) {}
void AActor::PhysicsSmoke(float) {}
void AActor::PhysicsFire(float) {}
void AActor::PhysicsHelix(float) {}
void AActor::PhysicsSink(float) {}
void AActor::PhysicsSparks(float) {}
void AActor::PhysicsSwarm(float) {}

void APawn::PhysicsSwimming(float, int32_t) {}
void APawn::PhysicsFlying(float, int32_t) {}
void APawn::PhysicsSurfaceWalking(float, int32_t) {}
void APawn::PhysicsFrictionlessFlying(float, int32_t) {}
void APawn::PhysicsRunAlongFacing(float, int32_t) {}
void APawn::PhysicsSwimToDestination(float, int32_t) {}

void AZETH_PlayerPawn::PhysicsWalking(float, int32_t) {}
void AZETH_PlayerPawn::PhysicsFalling(float, int32_t) {}
void AZETH_PlayerPawn::PhysicsSwimming(float, int32_t) {}
void AZETH_PlayerPawn::PhysicsClamber(float, int32_t) {}
void AZETH_PlayerPawn::PhysicsLadder(float, int32_t) {}
void AZETH_PlayerPawn::PhysicsHanging(float, int32_t) {}
