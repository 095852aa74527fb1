// Steps of the actor's life whose owners have not landed yet: each is named here and defined in
// VoActorPending.cpp, so that spawning and destruction call them where they belong.
#pragma once

class AActor;
class ULevel;

// Stops the sounds that a dying actor plays. Empty until the audio subsystem's StopSound lands.
void StopActorSounds(ULevel* Level, AActor* Actor);
