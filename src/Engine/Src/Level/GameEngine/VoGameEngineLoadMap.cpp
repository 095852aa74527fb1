// Loading a map: the old level leaves (kept on the hub stack with "push"), the map's level
// loads and is brought up for play: its bookkeeping, its zone hops, the game info, begin play,
// dialog databases, the order of its actors and the play actors of the viewports.
#include <cstddef>

#include "CoreGlobals.h"
#include "Y3DEngine.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoEngineEvents.h"
#include "VoEngineStart.h"
#include "VoFrameTimeStats.h"
#include "VoGameEnginePending.h"
#include "VoGameEngineEvents.h"
#include "VoBrushClasses.h"
#include "VoGameEnginePrivate.h"
#include "VoInfoClasses.h"
#include "VoItemClasses.h"
#include "VoLevel.h"
#include "VoLinker.h"
#include "VoLocalizedText.h"
#include "VoMesh.h"
#include "VoMovingBrushTracker.h"
#include "VoNetClasses.h"
#include "VoMem.h"
#include "VoOutputDevice.h"
#include "VoPackage.h"
#include "VoPawnClasses.h"
#include "VoPendingDeleteCut.h"
#include "VoPlatform.h"
#include "VoProp.h"
#include "VoResourceClasses.h"
#include "VoSystemClass.h"
#include "VoText.h"
#include "VoZoneClasses.h"

namespace
{
// Only the check in VerifyLevel uses these flags. The real load in LoadMap passes its own and does
// not ask for broken imports to be allowed.
constexpr uint32_t MAP_LOAD_FLAGS = LOAD_AllowBrokenImports | LOAD_NoCreate;
constexpr uint8_t LEVACT_None = 0;
constexpr uint8_t LEVACT_Loading = 1;
// The level's qualified name begins with its class: "Level " is six characters.
constexpr int32_t LEVEL_CLASS_PREFIX = 6;
// Bounds the joined options text. Longer options are cut off by the bounded copies.
constexpr int32_t OPTIONS_SIZE = 1024;
constexpr int32_t GAME_CLASS_SIZE = 256;
// Options of a travel URL that LoadMap writes back to the user's settings once a map has loaded on
// a client.
constexpr const char* PLAYER_OPTIONS[] = {"Name", "Team", "Class", "Skin", "Face", "Voice", "OverrideClass"};

// An exact comparison: two actors a fraction of a unit apart do not count as duplicates.
bool SameLocation(const FVector& A, const FVector& B)
{
    return A.X == B.X && A.Y == B.Y && A.Z == B.Z;
}

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

// Goes by the package's name, in any case of letters, so it can be asked before GEntry is set to
// the level.
UBOOL IsEntryPackage(const ULevel* Level)
{
    return appStricmp(Level->GetOuter()->GetName(), "Entry") == 0;
}

void SendEvent(UObject* Target, FName Event, void* Parms = nullptr)
{
    Target->CallEvent(Target->FindFunctionOrFail(Event), Parms);
}


ULevel* LoadLevel(const FTravelURL& URL, uint32_t LoadFlags)
{
    return static_cast<ULevel*>(
        UObject::LoadObject(ULevel::StaticClass(), nullptr, "MyLevel", *URL.Map, LoadFlags, nullptr));
}

// Everything after the load reads the level's info, its first actor, and its model, where the
// actors find their zones; play begins for each actor in the level its info is the level of: a
// damaged map that breaks any of them is a failed load.
void CheckLoadedLevel(ULevel* Level, const FTravelURL& URL)
{
    if (!Level->Actors.Num() || !Level->Actors(0) || !Level->Actors(0)->IsA(ALevelInfo::StaticClass()))
        appThrowf("%s: its level's first actor is no level info", *URL.Map);
    if (!Level->Model)
        appThrowf("%s: its level has no model", *URL.Map);
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        AActor* Actor = Level->Actors(i);
        if (Actor && Actor->Level != Level->Actors(0))
            appThrowf("%s: its actor %s is of another level", *URL.Map, Actor->GetName());
    }
}

// Opens the map's package and finds its level without making it (the load answers a token for
// "it exists", no object); what the load raises is thrown.
void VerifyLevel(const FTravelURL& URL)
{
    UObject::LoadObject(ULevel::StaticClass(), nullptr, "MyLevel", *URL.Map,
                        MAP_LOAD_FLAGS | LOAD_Throw | LOAD_NoWarnDevice, nullptr);
}

// A class or property that is not found leaves the script offset at -1, which matches no field, so
// a renamed member stops the program just as a moved one does.
template<class TClass, class TField> void CheckMember(const char* Class, const char* Member, TField TClass::*Field)
{
    auto* Script = static_cast<UClass*>(UObject::FindObject(UClass::StaticClass(), OUTER_ANY, Class));
    UProperty* Property = Script ? Script->FindPropertyByName(Member) : nullptr;
    const int32_t ScriptOffset = Property ? Property->Offset : -1;
    const TClass* Null = nullptr;
    const int32_t NativeOffset =
        static_cast<int32_t>(reinterpret_cast<const char*>(&(Null->*Field)) - reinterpret_cast<const char*>(Null));
    if (ScriptOffset != NativeOffset)
        appErrorf("Class %s Member %s problem: Script=%i C++=%i", Class, Member, ScriptOffset, NativeOffset);
}

// The options after the map, "?A?B=1", and the game class that the last "GAME=" names.
void ReadOptions(const FTravelURL& URL, FString& Options, FString& GameClass)
{
    // Options "GAME=Pack.Type" and "Mode=2" become "?GAME=Pack.Type?Mode=2". The game option also
    // stays in the text that InitGame receives, and GameClass is left as it was when no option
    // names a game.
    char Text[OPTIONS_SIZE] = "";
    for (int32_t i = 0; i < URL.Options.Num(); i++)
    {
        appStrncat(Text, "?", sizeof(Text));
        appStrncat(Text, *URL.Options(i), sizeof(Text));
        if (appStrnicmp(*URL.Options(i), "GAME=", 5) == 0)
        {
            char Game[GAME_CLASS_SIZE];
            appStrncpy(Game, *URL.Options(i) + 5, sizeof(Game));
            GameClass = Game;
        }
    }
    Options = Text;
}
}

void CheckLevelLayout()
{
    CheckMember("Actor", "Owner", &AActor::Owner);
    CheckMember("Actor", "TimerCounter", &AActor::TimerCounter);
    CheckMember("PlayerPawn", "Player", &APlayerPawn::Player);
    CheckMember("PlayerPawn", "MaxStepHeight", &APlayerPawn::MaxStepHeight);
}

// Loaded is the depth stored in the new map, Kept the depth of the level being left. Leaving depth
// 1 with "push" writes Game1.tqs and gives the next level depth 2; a later "pop" opens file 2 - 1,
// Game1.tqs again, and returns to depth 1. "load" is tested first, so a saved game keeps its own
// depth. Plain travel drops to 0.
int32_t NewHubStackLevel(const FTravelURL& URL, int32_t Loaded, int32_t Kept)
{
    if (URL.HasOption("load"))
        return Loaded;
    if (URL.HasOption("push"))
        return Kept + 1;
    if (URL.HasOption("pop"))
        return Kept > 1 ? Kept - 1 : 0;
    if (URL.HasOption("peer"))
        return Kept;
    return 0;
}

// Each entry is the round in which zone b first appears in the reach of zone a: 0 for the zone
// itself, 255 for never. Reach holds one bit per zone in 64 bits, so MAX_ZONES must not exceed 64.
// Without zones, everything off the diagonal stays 255.
void ComputeZoneHops(const FZoneRecord* Zones, uint8_t (&ZoneHops)[MAX_ZONES][MAX_ZONES])
{
    uint64_t Reach[MAX_ZONES];
    for (int32_t a = 0; a < MAX_ZONES; a++)
    {
        Reach[a] = Zones ? Zones[a].Connectivity : 0;
        for (int32_t b = 0; b < MAX_ZONES; b++)
            ZoneHops[a][b] = a == b ? 0 : 255;
    }
    for (int32_t Step = 1; Step < MAX_ZONES; Step++)
    {
        for (int32_t a = 0; a < MAX_ZONES; a++)
        {
            for (int32_t b = 0; b < MAX_ZONES; b++)
            {
                // Only a smaller round replaces an entry, so the first one found stays.
                if (Step < ZoneHops[a][b] && (Reach[a] >> b & 1))
                    ZoneHops[a][b] = static_cast<uint8_t>(Step);
            }
        }
        // Each round joins the reach of every zone already reached, so the radius doubles. In a
        // chain of zones whose masks hold themselves and their neighbours, zone 0 gives zone 1 the
        // value 1, zone 2 the value 2, and both zones 3 and 4 the value 3. Next is kept apart so
        // that a round reads only the masks of the round before.
        uint64_t Next[MAX_ZONES];
        for (int32_t a = 0; a < MAX_ZONES; a++)
        {
            Next[a] = 0;
            for (int32_t b = 0; b < MAX_ZONES; b++)
            {
                if (Reach[a] >> b & 1)
                    Next[a] |= Reach[b];
            }
        }
        for (int32_t a = 0; a < MAX_ZONES; a++)
            Reach[a] = Next[a];
    }
}

// Only reports; the list is not changed. Every pair is compared once, so the time grows with the
// square of the actor count, and one actor listed three times gives three lines. Brushes are
// skipped, as are empty slots.
void LogDuplicateActors(const TArray<AActor*>& Actors)
{
    for (int32_t i = 0; i < Actors.Num(); i++)
    {
        AActor* First = Actors(i);
        if (!First || Cast<ABrush>(First))
            continue;
        for (int32_t j = i + 1; j < Actors.Num(); j++)
        {
            AActor* Second = Actors(j);
            if (Second == First)
                GLog->Logf("ACTOR ERROR: Duplicate entries in the actor array point to the same actor '%s'",
                           First->GetName());
            else if (Second && Second->GetClass() == First->GetClass() && SameLocation(Second->Location, First->Location))
                GLog->Logf("ACTOR ERROR: Duplicate actors ('%s' and '%s') found occupying same world location "
                           "(JumpPos %d %d %d)",
                           First->GetName(), Second->GetName(), appRoundHalfEven(First->Location.X),
                           appRoundHalfEven(First->Location.Y), appRoundHalfEven(First->Location.Z));
        }
    }
}

// Keeps the first two slots where they are, then puts the static actors before the others, each
// group in its old order, and drops later empty slots. [Info, A, Door, null, Wall, Pawn] with only
// Wall static becomes [Info, A, Wall, Door, Pawn] with FirstTickedIndex 3. Slot 0 must stay the
// level info. Indices taken before this call no longer hold.
void OrderActors(ULevel* Level)
{
    TArray<AActor*> Ordered;
    for (int32_t i = 0; i < 2 && i < Level->Actors.Num(); i++)
        Ordered.AddItem(Level->Actors(i));
    for (int32_t Pass = 0; Pass < 2; Pass++)
    {
        // Set between the passes, when Ordered holds exactly the two fixed slots and the static
        // actors.
        if (Pass == 1)
            Level->FirstTickedIndex = Ordered.Num();
        for (int32_t i = 2; i < Level->Actors.Num(); i++)
        {
            AActor* Actor = Level->Actors(i);
            if (Actor && (Actor->bStatic != 0) == (Pass == 0))
                Ordered.AddItem(Actor);
        }
    }
    Level->Actors = Ordered;
}

// "Level M01_Start.MyLevel" gives the name "M01_Start" and the prefix "M01"; "Level Arena.MyLevel"
// gives "Arena" and an empty prefix. The prefix later picks the dialog file.
FString LevelNameAndDialogPrefix(ULevel* Level, FString& Prefix)
{
    const FString Qualified = Level->GetQualifiedName();
    const char* Name = Qualified.Len() > LEVEL_CLASS_PREFIX ? *Qualified + LEVEL_CLASS_PREFIX : "";
    ALevelInfo* Info = Level->GetLevelInfo();
    Prefix = "";
    // For these maps the name stored in the level info replaces the package's name, and its first
    // three characters become the prefix without the test for "M" and two digits.
    if (appStrncmp(Name, "Autoplay", 8) == 0 && Info->LevelName.Len())
    {
        Prefix = Info->LevelName.Left(3);
        return Info->LevelName;
    }
    FString LevelName = Name;
    const int32_t Dot = LevelName.InStr(".");
    if (Dot >= 0)
        LevelName = LevelName.Left(Dot);
    const char* Text = *LevelName;
    if (LevelName.Len() >= 3 && (Text[0] == 'M' || Text[0] == 'm') && IsDigit(Text[1]) && IsDigit(Text[2]))
        Prefix = LevelName.Left(3);
    return LevelName;
}

// Loads the general dialog for all but entry maps, then one file for the level: the one its level
// info names, else the one made from the prefix, such as "M01_Dialogue.txt". With neither, nothing
// more is loaded.
void LoadDialogDatabases(ULevel* Level, const FString& Prefix)
{
    const FString Qualified = Level->GetQualifiedName();
    // Takes five characters after the class, so any package whose name begins with "Entry" goes
    // without the general dialog.
    const FString AfterClass = Qualified.Mid(LEVEL_CLASS_PREFIX, 5);
    if (appStricmp(*AfterClass, "ENTRY") != 0)
        Level->DialogEngine.LoadTextDatabase("GEN_Dialogue.txt");
    const FString& DialogFile = Level->GetLevelInfo()->DialogFile;
    if (DialogFile.Len())
        Level->DialogEngine.LoadTextDatabase(*(DialogFile + ".txt"));
    else if (Prefix.Len())
        Level->DialogEngine.LoadTextDatabase(*(Prefix + "_Dialogue.txt"));
}

// Bases at the start of play: the actor its AttachTag names, or the floor below a resting
// decoration, item or pawn that collides with the world.
void SetInitialBases(ULevel* Level)
{
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        AActor* Actor = Level->Actors(i);
        if (!Actor)
            continue;
        // The first actor with the tag wins. An actor whose tag matches nobody stays as it is: it
        // does not fall through to the search for a floor.
        if (Actor->AttachTag != NAME_None)
        {
            for (int32_t j = 0; j < Level->Actors.Num(); j++)
            {
                AActor* Other = Level->Actors(j);
                if (Other && Other->Tag == Actor->AttachTag)
                {
                    Actor->SetBase(Other, 0);
                    break;
                }
            }
        }
        else if (!Actor->Base && Actor->bCollideWorld &&
                 (Cast<ADecoration>(Actor) || Cast<AInventory>(Actor) || Cast<APawn>(Actor)) &&
                 (Actor->Physics == PHYS_None || Actor->Physics == PHYS_Rotating))
        {
            Actor->FindBaseBelow();
            // Standing on the world itself counts as having no base, so a base that turns out to
            // be the level info is taken off again.
            if (Actor->Base == Level->GetLevelInfo())
                Actor->SetBase(nullptr, 1);
        }
    }
}

// A saved level goes on from the clocks its level info kept: reading the level left its own at
// 0, while its actors' times, timers and sleeps count on the saved ones.
void RestoreClocks(ULevel* Level, const ALevelInfo* Info)
{
    Level->TimeSeconds = Info->TimeSeconds;
    Level->NoPauseTimeSeconds = Info->NoPauseTimeSeconds;
}

// Runs once in a level's life: LoadMap skips it for a level saved after play began. The game info
// must already be spawned, since InitGame goes out before any actor's start events.
void BeginPlay(UGameEngine* Engine, ULevel* Level, const FString& Options)
{
    ALevelInfo* Info = Level->GetLevelInfo();
    GLog->Logf(NAME_Log, "Bringing %s up for play (%i)...", Level->GetQualifiedName(), appRoundHalfEven(Engine->GetMaxTickRate()));
    Level->TimeSeconds = Level->NoPauseTimeSeconds = 0.0;
    Info->TimeSeconds = Info->NoPauseTimeSeconds = 0.0f;
    FString Prefix;
    Info->LevelName = LevelNameAndDialogPrefix(Level, Prefix);
    LoadDialogDatabases(Level, Prefix);
    GLog->Logf("LEVEL NAME: %s", *Info->LevelName);
    // Clears the sounds stored with the map, so that ReplaySoundRecords does not bring them back
    // in a fresh level.
    Level->SoundRecords.Empty();
    LogDuplicateActors(Level->Actors);
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        AActor* Actor = Level->Actors(i);
        if (Actor && Actor->bIsGhost)
        {
            // The flag stored in the map is cleared first, so GhostActor does not meet an actor
            // that is already marked as a ghost.
            Actor->bIsGhost = 0;
            Level->GhostActor(Actor);
            Actor->bDetailGhost = 0;
        }
    }
    // On a network client the actors belong to the server: static and undeletable ones stay with
    // their two roles exchanged, and the rest are destroyed.
    if (!Level->IsServer())
    {
        for (int32_t i = 0; i < Level->Actors.Num(); i++)
        {
            AActor* Actor = Level->Actors(i);
            if (Actor && (Actor->bStatic || Actor->bNoDelete))
                std::swap(Actor->Role, Actor->RemoteRole);
            else if (Actor)
                Level->DestroyActor(Actor);
        }
    }
    // Every actor gets its state frame before the first script event is sent, as an event may
    // reach into another actor.
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        if (Level->Actors(i))
            Level->Actors(i)->CreateStateFrame();
    }
    // bPlayBegun is saved with the level and is what later makes LoadMap restore the clocks
    // instead of starting play again. bStartup is set only until the end of this function.
    Info->bPlayBegun = 1;
    Info->bStartup = 1;
    // A network client has no game info, so it gets no InitGame.
    if (Info->Game)
    {
        FInitGameParms Parms{Options, FString()};
        SendEvent(Info->Game, ENGINE_InitGame, &Parms);
    }
    // The event is the outer loop: every actor has had PreBeginPlay before the first BeginPlay.
    // The count is read anew on each turn, so actors that a script adds to the end of the list are
    // reached too.
    for (FName Event : {ENGINE_SetInitialState, ENGINE_PreBeginPlay, ENGINE_BeginPlay})
    {
        for (int32_t i = 0; i < Level->Actors.Num(); i++)
        {
            AActor* Actor = Level->Actors(i);
            if (!Actor)
                continue;
            SendEvent(Actor, Event);
            if (Event == ENGINE_BeginPlay && !GIsEditor)
                Actor->bSpawnInitDone = 1;
        }
    }
    // Zones are refreshed after BeginPlay, which may have moved actors, and before PostBeginPlay,
    // whose scripts may read them.
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        if (Level->Actors(i))
            Level->UpdateActorZone(Level->Actors(i), 1, 1);
    }
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        if (Level->Actors(i))
            SendEvent(Level->Actors(i), ENGINE_PostBeginPlay);
    }
    SetInitialBases(Level);
    Info->bStartup = 0;
}

namespace
{
// A level that is left goes with all its actors: whatever still names one (a class default, a
// console, an object made by script) would keep it, and the whole level through it, alive and
// movable in the next level.
void CutReferencesToActorsOf(ULevel* Level)
{
    TArray<AActor*> Dropped;
    for (TArray<AActor*>* List : {&Level->Actors, &Level->GhostActors})
    {
        for (int32_t i = 0; i < List->Num(); i++)
        {
            if ((*List)(i))
                Dropped.AddItem((*List)(i));
        }
    }
    // Actors already destroyed hang in this chain instead of the two lists, yet references to them
    // can still be left over.
    for (AActor* Each = Level->FirstDeleted; Each; Each = Each->Deleted)
        Dropped.AddItem(Each);
    for (int32_t i = 0; i < Dropped.Num(); i++)
        Dropped(i)->SetFlags(RF_PendingDelete);
    appCutPendingDeleteReferences(AActor::StaticClass());
    // The collection frees them once nothing reaches them; the flag must not outlive the
    // cut, lest a later load make a live actor of one of these objects.
    for (int32_t i = 0; i < Dropped.Num(); i++)
        Dropped(i)->ClearFlags(RF_PendingDelete);
}
}

// Meshes come first and actors second, because an actor's mesh state is rebuilt from its mesh.
void RelinkSkeletalMeshes(ULevel* Level)
{
    for (TObjectIterator<UMesh> It; It; ++It)
    {
        if (It->SkeletalMesh)
            Y3DResolveAltMeshes(*It);
    }
    for (TArray<AActor*>* List : {&Level->Actors, &Level->GhostActors})
    {
        for (int32_t i = 0; i < List->Num(); i++)
        {
            AActor* Actor = (*List)(i);
            if (Actor && !Actor->bDeleteMe && Actor->Mesh && Actor->Mesh->SkeletalMesh)
                Y3DRelinkMeshState(Actor);
        }
    }
}

void ReplaySoundRecords(ULevel* Level, UAudioSubsystem* Audio)
{
    // The count is taken once, so records that playing adds to the end are not replayed in the
    // same run. Each record is copied before it is removed from the front.
    for (int32_t Kept = Level->SoundRecords.Num(); Kept > 0; Kept--)
    {
        const FSoundRecord Record = Level->SoundRecords(0);
        Level->SoundRecords.Remove(0);
        auto* Sound = Cast<USound>(UObject::LoadObject(USound::StaticClass(), nullptr, *Record.Name,
                                                       nullptr, LOAD_NoWarnDevice | LOAD_NoLog, nullptr));
        // A sound that can no longer be loaded is skipped; its record is already gone.
        if (!Sound)
            continue;
        auto* Actor = Cast<AActor>(Record.Object);
        Audio->PlaySound(Actor, Record.Id, Sound, Actor ? Actor->Location : FVector(), Record.Volume, Record.Radius,
                         Record.Pitch, Record.StartTime);
    }
}

// Picks the class in this order: the URL's "GAME=", the level's own default, the configured
// default for a client or a server. Network clients get none, and a saved level keeps the game
// info it came with.
void UGameEngine::SpawnGameInfo(ULevel* Level, const FString& RequestedGame)
{
    ALevelInfo* Info = Level->GetLevelInfo();
    if (!Level->IsServer() || Info->Game)
        return;
    UClass* GameClass = nullptr;
    if (RequestedGame.Len())
        GameClass = LoadClass(AGameInfo::StaticClass(), nullptr, *RequestedGame, nullptr, LOAD_FatalOnFail, nullptr);
    else if (Info->DefaultGameType)
        GameClass = Info->DefaultGameType;
    else
        GameClass = LoadClass(AGameInfo::StaticClass(), nullptr,
                              GIsClient ? "ini:Engine.Engine.DefaultGame" : "ini:Engine.Engine.DefaultServerGame",
                              nullptr, LOAD_FatalOnFail, nullptr);
    GLog->Logf(NAME_Log, "Game class is '%s'", GameClass->GetName());
    Info->Game = static_cast<AGameInfo*>(Level->SpawnActor(GameClass));
    check(Info->Game != nullptr);
}

// HubStackLevel is the depth of the level being left. Afterwards GLevel is null and no viewport
// has an actor, so there is no way back to the old level.
void UGameEngine::LeaveLevel(const FTravelURL& URL, int32_t HubStackLevel)
{
    GFrameTimeStats.EndMap();
    if (GLevel)
        NotifyLevelChange();
    for (int32_t i = 0; Client && i < Client->Viewports.Num(); i++)
    {
        UViewport* Viewport = Client->Viewports(i);
        if (APlayerPawn* Actor = Viewport->Actor)
        {
            // The link is cut on both sides before the actor is destroyed. The actor's own level
            // is asked to do it, as on a network client the viewport's actor can live in the entry
            // level.
            Actor->Player = nullptr;
            Viewport->Actor = nullptr;
            Actor->XLevel->DestroyActor(Actor);
        }
    }
    if (!GLevel)
        return;
    DetachLoaders(GLevel->GetOuter(), 1, 0);
    GLevel->SetBrushTracker(nullptr);
    GLevel->NetDriver = nullptr;
    GLevel->DemoRecDriver = nullptr;
    if (URL.HasOption("push"))
    {
        // Destroyed actors are cleared out first, so they do not end up in the hub file.
        GLevel->CleanupDestroyed(1);
        SavePackage(GLevel->GetOuter(), GLevel, 0, *HubFileName(HubStackLevel), GLog, nullptr);
    }
    // The entry level outlives the travel, so references to its actors must stay whole.
    if (GLevel != GEntry)
        CutReferencesToActorsOf(GLevel);
    GLevel = nullptr;
}

// Must run while the old level and its player still exist, since drawing goes through that
// player's script.
void UGameEngine::ShowLoadingScreen()
{
    if (!Client || !Client->Viewports.Num() || !GLevel)
        return;
    ALevelInfo* Info = GLevel->GetLevelInfo();
    Info->LevelAction = LEVACT_Loading;
    Info->Pauser = FString();
    if (APlayerPawn* Player = Client->Viewports(0)->Actor)
        Player->bShowMenu = 0;
    // Draw returns at once while FastForward is set, and the loading screen would not appear.
    FastForward = 0;
    DrawLoadingScreen();
    if (Audio)
        Audio->SetViewport(Audio->GetViewport());
    Info->LevelAction = LEVACT_None;
}

// Returns null with Error filled when the map cannot be used. If the check before LeaveLevel
// fails, the old level is still current; if the load after it fails, GLevel is null, and callers
// must cope with both.
ULevel* UGameEngine::LoadMap(const FTravelURL& URL, UPendingLevel* Pending, const FTravelInfo* TravelInfo,
                             FString& Error)
{
    Error = "";
    GLog->Logf(NAME_Log, "LoadMap: %s", *URL.ToString());
    const double StartTime = appSeconds();
    ResetScriptLimits();
    // Read now, because LeaveLevel sets GLevel to null and the new level needs this depth.
    const int32_t KeptHubStackLevel = GLevel ? GLevel->GetLevelInfo()->HubStackLevel : 0;
    ShowLoadingScreen();
    try
    {
        if (Pending)
            VerifyPendingPackages(Pending);
        VerifyLevel(URL);
    }
    catch (const char* Thrown)
    {
        Error = Thrown;
        GLog->Logf(NAME_Log, "LoadMap: %s failed: %s", *URL.Map, *Error);
        SetProgress(LocalizeError("UrlFailed", "Core"), *Error, 6.0f);
        return nullptr;
    }
    LeaveLevel(URL, KeptHubStackLevel);
    // The check above reads the map's tables only: its objects' data, read here, can still be
    // damaged. A map is outside input, so that is a failed load, not the end of the program;
    // the old level has been left, and the engine goes on without one.
    try
    {
        GLevel = LoadLevel(URL, LOAD_Throw | LOAD_NoWarnDevice);
        if (!GLevel)
            appThrowf("%s holds no level", *URL.Map);
        CheckLoadedLevel(GLevel, URL);
    }
    catch (const char* Thrown)
    {
        Error = Thrown;
        GLog->Logf(NAME_Log, "LoadMap: %s failed: %s", *URL.Map, *Error);
        SetProgress(LocalizeError("UrlFailed", "Core"), *Error, 6.0f);
        // GLevel may already hold the damaged level when CheckLoadedLevel throws, so it must be
        // reset.
        GLevel = nullptr;
        return nullptr;
    }
    // A lone player sends no join, so from here on the map is treated as a local one: no drivers
    // are taken and the net mode is not set to client.
    if (Pending && Pending->LonePlayer)
        Pending = nullptr;
    if (Pending)
        SendHaveLines(Pending);
    CheckLevelLayout();
    check(GLevel);
    ALevelInfo* Info = GLevel->GetLevelInfo();
    Info->ComputerName = appComputerName();
    Info->HubStackLevel = NewHubStackLevel(URL, Info->HubStackLevel, KeptHubStackLevel);
    if (Pending)
    {
        // The drivers and the net mode are in place before SpawnGameInfo and BeginPlay ask whether
        // this level is a server.
        check(Pending == GPendingLevel);
        TakePendingDrivers(Pending, GLevel);
        Info->NetMode = NM_Client;
    }
    else
        check(!GLevel->NetDriver);
    // A saved game keeps the URL it was first played under. Browse copies that into LastURL after
    // loading, so "restart" goes back to the map and not to the save file.
    if (!URL.GetOption("load", nullptr))
        GLevel->URL = URL;
    Info->EngineVersion = "338";
    Info->BuildVersion = "102";
    Info->MinNetVersion = "338";
    // CollectOrphanActors calls the engine through the level, so this must be set before it.
    GLevel->Engine = this;
    if (TravelInfo)
        GLevel->TravelTexts = *TravelInfo;
    const UBOOL bEntry = IsEntryPackage(GLevel);
    if (!bEntry)
        CollectOrphanActors(GLevel);
    RelinkSkeletalMeshes(GLevel);
    GLevel->SetActorCollision(1);
    ComputeZoneHops(GLevel->Model ? GLevel->Model->Zones : nullptr, GLevel->ZoneHops);
    GLevel->UpdateTime(Info);
    FString Options;
    FString GameClass;
    ReadOptions(URL, Options, GameClass);
    SpawnGameInfo(GLevel, GameClass);
    if (!GIsClient || URL.HasOption("Listen"))
    {
        check(!Pending);
        if (GPendingLevel)
            CancelPending();
        FString ListenError;
        if (!GLevel->Listen(ListenError))
        {
            // appErrorf does not return, so the marker is released before it.
            ReleaseRunningMarker();
            appErrorf(LocalizeError("ServerListen", "Engine"), *ListenError);
        }
    }
    Info->bFullDetail = 1;
    GLevel->FirstTickedIndex = 0;
    // False for a fresh map, true for a hub file or a saved game, whose actors have already had
    // their start events.
    if (!Info->bPlayBegun)
    {
        BeginPlay(this, GLevel, Options);
        CarryOutKeptSave(this);
    }
    else
        RestoreClocks(GLevel, Info);
    GLevel->DialogEngine.Init(GLevel);
    // Comes after BeginPlay, whose scripts can add actors, and before the viewports' play actors
    // are spawned.
    OrderActors(GLevel);
    if (Client)
    {
        // On a network client the viewports' actors are spawned in the entry level, not in the map
        // just loaded.
        SpawnViewportActors(GLevel->IsServer() ? GLevel : GEntry, URL);
        if (!bEntry)
            GLevel->SetBrushTracker(NewMovingBrushTracker(GLevel));
        if (Audio)
            Audio->SetViewport(Audio->GetViewport());
        for (int32_t i = 0; i < Client->Viewports.Num(); i++)
        {
            UViewport* Viewport = Client->Viewports(i);
            Viewport->Input->ResetInput();
            if (Viewport->RenDev)
                Viewport->RenDev->Flush(1);
        }
    }
    // "RECONNECT" and "restart" travel here again, and "OPEN" uses it as the base of a new URL.
    LastURL = URL;
    if (GIsClient)
    {
        for (const char* Option : PLAYER_OPTIONS)
            URL.SaveOption("DefaultPlayer", Option, "User");
    }
    PostLoadFrames = 2;
    // Comes after the audio has its viewport back. In a saved level these are the sounds recorded
    // when it was saved.
    if (Audio)
        ReplaySoundRecords(GLevel, Audio);
    FMemoryStack::FreeUnusedChunks();
    GLog->Logf(NAME_Log, "LoadMap: %s took %.2f seconds", GLevel->GetOuter()->GetName(), appSeconds() - StartTime);
    GFrameTimeStats.BeginMap(GLevel->GetOuter()->GetName());
    return GLevel;
}

// Marks every actor inside the map's package, takes the mark off those the level lists, and
// collects. An actor in the package but in neither list is thus left marked for the collection.
void CollectOrphanActors(ULevel* Level)
{
    Level->Engine->Flush();
    for (FObjectIterator It; It; ++It)
    {
        if (!Cast<AActor>(*It))
            continue;
        // Walks the whole chain of outers, so an actor nested inside another object of the package
        // is found too.
        for (UObject* Outer = It->GetOuter(); Outer; Outer = Outer->GetOuter())
        {
            if (Outer == Level->GetOuter())
            {
                It->SetFlags(RF_PendingDelete);
                break;
            }
        }
    }
    for (TArray<AActor*>* List : {&Level->Actors, &Level->GhostActors})
    {
        for (int32_t i = 0; i < List->Num(); i++)
        {
            if ((*List)(i))
                (*List)(i)->ClearFlags(RF_PendingDelete);
        }
    }
    UObject::GarbageCollect(RF_Native);
}
