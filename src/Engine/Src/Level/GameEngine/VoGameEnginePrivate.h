// The game engine's rules that its tests reach one by one: the frame-time corrections, the
// travel texts, the checks of file names that a URL brings, the screen flash and the hub
// files.
#pragma once

#include "VoMath.h"
#include "VoModel.h"
#include "VoTemplate.h"

class AActor;
class APlayerPawn;
class FOutputDevice;
class UAudioSubsystem;
class UGameEngine;
class ULevel;
struct FTravelURL;

// The frame time of a frame after a map load (while frames are left, at most 0.02 seconds;
// one frame is used up) and after a save (the save's time taken off once, within 0.01 to 0.1).
float FrameTimeAfterLoad(float DeltaTime, int32_t& PostLoadFrames);
float FrameTimeAfterSave(float DeltaTime, double& SaveDuration);

// Appends an actor's travel text: its class and name, then every travelling property that
// differs from the class default, between braces. Nothing for an actor without bTravel.
void WriteTravelText(AActor* Actor, FString& Text);
// The player's travel text and that of at most MaxItems items of its inventory chain.
FString PlayerTravelText(APlayerPawn* Player, int32_t MaxItems);

// Whether a file name that a URL or a link brings stays inside the folder it is used in: not
// empty, no folder separators, no drive, no "..".
UBOOL IsPlainFileName(const char* Name);
// The hub file of a depth ("<save folder>\Game<depth>.tqs") and the saved hub file of a save
// slot ("<save folder>\Save<slot><depth>.tqs").
FString HubFileName(int32_t Depth);
FString SavedHubFileName(int32_t Slot, int32_t Depth);
// Save slots and hub depths are one digit each in the saved hub files' names.
inline constexpr int32_t MAX_HUB_DIGIT = 9;
// A loaded game's hub stack: the saved hub files of the slot copied onto the hub files of
// depths 0 to Depth - 1 (refused, with a warning, where the names would collide), then the
// hub files from Depth on deleted while they exist.
void RestoreHubStack(int32_t Slot, int32_t Depth);

// Whether anything that freeing the level's objects would pull from under it may be running:
// script anywhere on the stack, or one of the levels the engine ticks in its tick.
UBOOL IsLevelInUse(const UGameEngine* Engine);
// A console command's change of level (VoCommandBrowse.cpp): at once when nothing runs that
// it could free; while script runs or a level ticks, kept for the engine's tick to carry out
// after its level ticks (the last one asked for wins). A failure prints FailureFormat with the
// error text to Ar, or to the log for a kept browse.
void BrowseForCommand(UGameEngine* Engine, const FTravelURL& URL, const char* FailureFormat, FOutputDevice& Ar);
void CarryOutKeptBrowse(UGameEngine* Engine);
void ForgetKeptBrowse();
// A save asked for while the level is brought up for play (VoGameEngineSave.cpp) would write
// actors that the begin-play passes have not yet put into their zones, and a loaded level
// skips begin-play: it is kept and made once begin-play has finished (the last one asked for
// wins).
void CarryOutKeptSave(UGameEngine* Engine);
void ForgetKeptSave();
// Whether the game has an entry level and viewports whose players can return to it.
UBOOL CanReturnToEntry(const UGameEngine* Engine);
// The failure text of a return to the entry level where there is none.
inline constexpr const char* NO_ENTRY_LEVEL = "a server has no entry level to return to";

// The screen flash of a frame: 0.5 x the player's scale and its fog with screen flashes on,
// none otherwise, every component within 0..1.
void ScreenFlash(UBOOL bScreenFlashes, const FVector& PlayerScale, const FVector& PlayerFog, FPlane& Scale,
                 FPlane& Fog);

// Map loading, step by step.
// The script layout of the members that the level's native code reads: a member whose script
// offset differs from its native one is fatal.
void CheckLevelLayout();
// The hub depth of a loaded level: its saved depth with "load", one deeper with "push", one
// higher (not below 0) with "pop", the same with "peer", else 0.
int32_t NewHubStackLevel(const FTravelURL& URL, int32_t Loaded, int32_t Kept);
// The fewest zone boundaries between any two zones by their connectivity (255: unreachable
// within 63); no zones (null) connect nothing.
void ComputeZoneHops(const FZoneRecord* Zones, uint8_t (&ZoneHops)[MAX_ZONES][MAX_ZONES]);
// Logs every actor listed twice and every two actors of one class at one place.
void LogDuplicateActors(const TArray<AActor*>& Actors);
// The level info and the default brush, the static actors, then the others; empty slots go.
void OrderActors(ULevel* Level);
// Destroys the actor objects of the level's package that neither actor list holds.
void CollectOrphanActors(ULevel* Level);
// Skeletal meshes resolve their alternative meshes; live actors with one relink their mesh state.
void RelinkSkeletalMeshes(ULevel* Level);
// The sound records the level was saved with play again through the audio subsystem, oldest
// first, each removed; a sound that no longer loads is dropped. Records the replay adds stay.
void ReplaySoundRecords(ULevel* Level, UAudioSubsystem* Audio);
// The level's name (its package's, or the level info's for an "Autoplay" package) and its
// dialog prefix ("M07" for a name "M07B"), empty when it has none.
FString LevelNameAndDialogPrefix(ULevel* Level, FString& Prefix);
