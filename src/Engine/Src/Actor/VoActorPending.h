// Steps of the actor's life whose owners have not landed yet: each is named here and defined in
// VoActorPending.cpp, so that spawning and destruction call them where they belong.
#pragma once

class AActor;
class ULevel;
class UMesh;

// Initialises the skeletal mesh state that a spawned actor was given. Empty until the animation
// library's mesh state lands.
void Y3DActorInit(AActor* Actor);
// Looks the alternative meshes of a skeletal mesh up among the loaded meshes. Empty until the
// animation library's meshes land in the engine.
void Y3DResolveAltMeshes(UMesh* Mesh);
// Ties an actor's mesh state to its current mesh, making or rebuilding it. Empty until the
// animation library's mesh state lands.
void Y3DRelinkMeshState(AActor* Actor);
// Clears the attachment records of a dying actor's mesh state and destroys the attached actors
// that it owns or that have no owner. Empty until the mesh state's attachments land.
void DestroyMeshStateAttachments(ULevel* Level, AActor* Actor);
// Stops the sounds that a dying actor plays. Empty until the audio subsystem's StopSound lands.
void StopActorSounds(ULevel* Level, AActor* Actor);
