// The HUD's load-game screen: its script draws the list the native hands it entry by entry,
// and loads or deletes a save by the entry's number.
#include "CoreGlobals.h"
#include "VoDocumentEvents.h"
#include "VoEngineEvents.h"
#include "VoEngineNatives.h"
#include "VoFile.h"
#include "VoGameplayClasses.h"
#include "VoSaveList.h"
#include "Actor/Natives/VoNativeTrace.h"

namespace
{
// The game's script declares both events: a missing one is the object system's fatal lookup failure.
template<class TParms> void SendHudEvent(AZETH_Hud* Hud, FName Event, TParms& Parms)
{
    Hud->CallEvent(Hud->FindFunctionOrFail(Event), &Parms);
}

// The file name of the save with the 1-based id in the list as it is now; empty when none has it.
FString SaveOfId(int32_t Id)
{
    const TArray<FString> Saves = FindSaveFiles();
    return Id >= 1 && Id <= Saves.Num() ? Saves(Id - 1) : FString();
}
}

VO_ENGINE_NATIVE(AZETH_Hud, DrawLoadGameList)
{
    auto* Hud = static_cast<AZETH_Hud*>(Context);
    const FNativeTrace Trace(Hud);
    P_FINISH;
    const TArray<FString> Saves = FindSaveFiles();
    for (int32_t i = 0; i < Saves.Num(); i++)
    {
        const FSaveListEntry Entry = SaveListEntryOf(*Saves(i));
        FSaveListEntryParms Parms{};
        Parms.FileID = i + 1;
        Parms.DisplayName = Entry.DisplayName;
        Parms.PlayTime = Entry.PlayTime;
        SendHudEvent(Hud, ENGINE_DrawLoadGameFile, Parms);
    }
    Trace.Finish("execDrawLoadGameList", "0");
}

VO_ENGINE_NATIVE(AZETH_Hud, LoadByFileID)
{
    auto* Hud = static_cast<AZETH_Hud*>(Context);
    const FNativeTrace Trace(Hud);
    P_GET_INT(FileID);
    P_FINISH;
    FSaveListFileParms Parms{};
    Parms.SaveFile = SaveOfId(FileID);
    if (Parms.SaveFile.Len())
        SendHudEvent(Hud, ENGINE_HudLoadFile, Parms);
    Trace.Finish("execLoadByFileID", "0");
}

VO_ENGINE_NATIVE(AZETH_Hud, DeleteByFileID)
{
    auto* Hud = static_cast<AZETH_Hud*>(Context);
    const FNativeTrace Trace(Hud);
    P_GET_INT(FileID);
    P_FINISH;
    const FString Save = SaveOfId(FileID);
    if (Save.Len())
    {
        const FString Path = SaveFilePath(Save);
        GLog->Logf("Deleting File %s", *Path);
        GFileManager->Delete(*Path, 0, 0);
    }
    Trace.Finish("execDeleteByFileID", "0");
}
