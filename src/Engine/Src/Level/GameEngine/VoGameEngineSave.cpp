// Saving a game: the current level's package written to the save folder, under the name the
// player gave or under the level's title with the first free number. Loading one is a browse
// with "load=" (VoGameEngineBrowse.cpp).
//
// A name comes from the console or from script, so it must be a plain file name: with a
// folder in it a save could land anywhere the program may write.
#include <utility>

#include "CoreGlobals.h"
#include "VoBrushClasses.h"
#include "VoCache.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoFile.h"
#include "VoGameEnginePrivate.h"
#include "VoLevel.h"
#include "VoLocalizedText.h"
#include "VoMovingBrushTracker.h"
#include "VoOutputDevice.h"
#include "VoPawnClasses.h"
#include "VoPlatform.h"
#include "VoSystemClass.h"
#include "VoZoneClasses.h"

namespace
{
constexpr uint8_t LEVACT_None = 0;
constexpr uint8_t LEVACT_Saving = 2;
constexpr int32_t MAX_BASE_NAME = 63;

// The level's title, else its name, cut to 63 characters; blanks (and the separators that a
// map's title could bring) become '_' so that the name stays one file of the save folder.
FString AutoSaveBase(const ALevelInfo* Info)
{
    FString Base = (Info->Title.Len() ? Info->Title : Info->LevelName).Left(MAX_BASE_NAME);
    for (int32_t i = 0; i < Base.Len(); i++)
    {
        char& Char = Base(i);
        if (Char == ' ' || Char == '\\' || Char == '/' || Char == ':')
            Char = '_';
    }
    return Base;
}

// The number that automatic names count up from: the seconds the player has played.
int32_t FirstSaveNumber(const UClient* Client)
{
    const APlayerPawn* Actor = Client && Client->Viewports.Num() ? Client->Viewports(0)->Actor : nullptr;
    const auto* Player = Actor && Actor->IsA(AZETH_PlayerPawn::StaticClass())
                             ? static_cast<const AZETH_PlayerPawn*>(Actor)
                             : nullptr;
    return Player ? static_cast<int32_t>(Player->GamePlayedTime) : 0;
}

FString* GKeptSave = nullptr;

// Whether the level is being brought up for play: its begin-play passes are running.
bool IsStarting(const ULevel* Level)
{
    return Level && Level->GetLevelInfo() && Level->GetLevelInfo()->bStartup;
}

// "<folder>\<base>-<number>.vxs" with the first number whose file is missing or empty.
FString FreeAutoSaveFile(const char* Folder, const FString& Base, int32_t Number)
{
    for (;; Number++)
    {
        FString File = FString::Printf("%s\\%s-%i.vxs", Folder, *Base, Number);
        if (GFileManager->FileSize(*File) <= 0)
            return File;
    }
}
}

void UGameEngine::SaveGame(const char* Name)
{
    if (!GLevel)
    {
        GLog->Log(NAME_Warning, "No level to save");
        return;
    }
    if (IsStarting(GLevel))
    {
        ForgetKeptSave();
        GKeptSave = new FString(Name);
        return;
    }
    if (*Name && !IsPlainFileName(Name))
    {
        GLog->Logf(NAME_Warning, "Save refused: '%s' is not a file name", Name);
        return;
    }
    GLog->Log("******************** BEGIN SAVE GAME *************************");
    const double StartTime = appClockSeconds();
    const char* Folder = *GSys->SavePath;
    GFileManager->MakeDirectory(Folder, 0);
    ALevelInfo* Info = GLevel->GetLevelInfo();
    FString File;
    if (*Name)
        File = FString::Printf("%s\\%s.vxs", Folder, Name);
    else
    {
        const FString Base = AutoSaveBase(Info);
        GLog->Logf("File name is: %s", *Base);
        File = FreeAutoSaveFile(Folder, Base, FirstSaveNumber(Client));
    }

    Info->LevelAction = LEVACT_Saving;
    DrawLoadingScreen();
    GWarn->BeginSlowTask(LocalizeProgress("Saving", "Engine"), 1, 0);
    GLevel->SetBrushTracker(nullptr);
    // Script that asked for the save may run on an actor it has just destroyed, and the level's
    // tick goes on through the actors it holds: while the level is in use the destroyed actors
    // are let go of and kept out of the save, and freed after the tick.
    AActor* KeptDestroyed = nullptr;
    if (IsLevelInUse(this))
    {
        GLevel->ClearDestroyedReferences();
        std::swap(KeptDestroyed, GLevel->FirstDeleted);
    }
    else
        GLevel->CleanupDestroyed(1);
    GLog->Log("Begin the save.");
    SavePackage(GLevel->GetOuter(), GLevel, 0, *File, GLog, nullptr);
    if (KeptDestroyed)
        GLevel->FirstDeleted = KeptDestroyed; // the save destroys nothing: the chain was empty
    for (int32_t i = 0; i < GLevel->Actors.Num(); i++)
    {
        if (auto* Mover = Cast<AMover>(GLevel->Actors(i)))
            Mover->SavedPos = FVector(-1.0f, -1.0f, -1.0f);
    }
    GLevel->SetBrushTracker(NewMovingBrushTracker(GLevel));
    GWarn->EndSlowTask();
    Info->LevelAction = LEVACT_None;

    GCache.Flush();
    SaveDuration = appClockSeconds() - StartTime;
}

void CarryOutKeptSave(UGameEngine* Engine)
{
    if (!GKeptSave)
        return;
    const FString Name = *GKeptSave;
    ForgetKeptSave();
    Engine->SaveGame(*Name);
}

void ForgetKeptSave()
{
    delete GKeptSave;
    GKeptSave = nullptr;
}
