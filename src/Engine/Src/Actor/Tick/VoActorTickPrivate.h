// The pieces of an actor's tick that live apart: its animation, its dormancy, and the steps
// that the level's tick shares with it.
#pragma once

#include "VoActor.h"

class APlayerPawn;

// "Tick", "PlayerInput" and the other events that carry the frame's time.
void SendDeltaEvent(AActor* Actor, FName Event, float DeltaSeconds);

// The player's input poll and the script's reading of it: the player's ReadInput, then the
// pawn's "PlayerInput".
void ReadPlayerInput(APlayerPawn* Pawn, float DeltaSeconds);

// Up to four passes of the actor's animation over DeltaSeconds: tweens, sequence ends, loops
// and the notifies between (VoActorTickAnim.cpp).
void TickAnimation(AActor* Actor, float DeltaSeconds, bool bSimulatedPawn);

// The skeletal mesh state's groups past the first, with their notifies (VoActorTickGroups.cpp).
void TickMeshStateGroups(AActor* Actor, float DeltaSeconds);

// Whether an actor nobody has seen for a while sleeps this tick instead of ticking; true as
// well when it was destroyed on falling asleep (VoActorTickDormancy.cpp).
bool SleepsThisTick(AActor* Actor);
