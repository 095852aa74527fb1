// The physics routines still to come: until each lands, its mode moves nothing. Whoever
// builds one deletes its line here.
#include "VoLevel.h"
#include "VoPawnClasses.h"

void AActor::PhysicsFrictionSlide(float, int32_t) {}
void AActor::PhysicsTrailing() {}
void AActor::PhysicsFrictionlessFlying(float, int32_t) {}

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
