// The physics routines still to come: until each lands, its mode moves nothing. Whoever
// builds one deletes its line here.
#include "VoPawnClasses.h"

void AZETH_PlayerPawn::PhysicsWalking(float, int32_t) {}
void AZETH_PlayerPawn::PhysicsFalling(float, int32_t) {}
void AZETH_PlayerPawn::PhysicsSwimming(float, int32_t) {}
void AZETH_PlayerPawn::PhysicsClamber(float, int32_t) {}
void AZETH_PlayerPawn::PhysicsLadder(float, int32_t) {}
void AZETH_PlayerPawn::PhysicsHanging(float, int32_t) {}
