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
int32_t APawn::FlyStep(FVector&, AActor*, float, int32_t) { return REACHSTEP_Blocked; }
int32_t APawn::SwimStep(FVector&, AActor*, float, int32_t) { return REACHSTEP_Blocked; }
int32_t APawn::WalkStep(FVector&, FCollisionHit&, AActor*, float, int32_t) { return REACHSTEP_Blocked; }
void APawn::PredictLanding(FVector&, FVector& Landing, int32_t) { Landing = Location; }
int32_t APawn::TestJump(FVector, FVector&, FVector& Landing, int32_t) { Landing = Location; return 0; }
int32_t APawn::TestHighStep(FVector) { return REACHSTEP_Blocked; }
int32_t APawn::TestFlyReach(FVector, float, int32_t, AActor*) { return 0; }
int32_t APawn::TestSwimReach(FVector, float, int32_t, AActor*) { return 0; }
int32_t APawn::TestWalkReach(FVector, float, int32_t, AActor*) { return 0; }
int32_t APawn::TestReach(FVector, float, AActor*) { return 0; }
int32_t APawn::PointReachable(FVector, int32_t) { return 0; }
int32_t APawn::ActorReachable(AActor*, int32_t) { return 0; }
int32_t APawn::HasUsableLinkTo(ANavigationPoint*, AActor*) { return 0; }

void AZETH_PlayerPawn::PhysicsWalking(float, int32_t) {}
void AZETH_PlayerPawn::PhysicsFalling(float, int32_t) {}
void AZETH_PlayerPawn::PhysicsSwimming(float, int32_t) {}
void AZETH_PlayerPawn::PhysicsClamber(float, int32_t) {}
void AZETH_PlayerPawn::PhysicsLadder(float, int32_t) {}
void AZETH_PlayerPawn::PhysicsHanging(float, int32_t) {}
