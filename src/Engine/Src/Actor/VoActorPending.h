// Steps of the actor's life whose owners have not landed yet: each is named here and defined in
// VoActorPending.cpp, so that spawning and destruction call them where they belong.
#pragma once

class AActor;
class ULevel;

// Stops the sounds that a dying actor plays. Empty until the audio subsystem's StopSound lands.
void StopActorSounds(ULevel* Level, AActor* Actor);
// Drops a dying actor from the dialog engine's threads and pending lines. Empty until the
// dialog engine's NotifyActorDestroyed lands.
void NotifyDialogActorDestroyed(ULevel* Level, AActor* Actor);
