// The actor's life-cycle operations, its begun-play gate for events and its small helpers.
#include "VoActor.h"

#include "CoreGlobals.h"
#include "VoResourceClasses.h"
#include "VoZoneClasses.h"

void AActor::CallEvent(UFunction* Function, void* Parms)
{
    // An actor outside any level has no play to begin: its events are dropped as well.
    if (Level && Level->bPlayBegun)
        UObject::CallEvent(Function, Parms);
}

void AActor::PostLoad()
{
    UObject::PostLoad();
    if (GetClass()->ClassFlags & CLASS_Localized)
    {
        LoadLocalizedValues();
        LocalizeClassProperties();
        LocalizeOwnProperties();
    }
    // The editor's undo buffer records changes of the brush model along with the actor's.
    if (Brush)
        Brush->SetFlags(RF_Transactional);
}

void AActor::Destroy()
{
    if (RenderInterface)
    {
        RemoveRootObject(RenderInterface);
        RenderInterface->RouteDestroy();
        RenderInterface = nullptr;
    }
    UObject::Destroy();
}

UBOOL AActor::IsBeingDeleted()
{
    return bDeleteMe;
}

void AActor::PostEditChange()
{
    UObject::PostEditChange();
    if (GIsEditor)
        bLightingDirty = 1;
}

void AActor::NoteScriptWarning(const char*, FName)
{
    NumWarnings++;
}

void AActor::NoteScriptLog(const char*, FName)
{
    NumLogs++;
}

float AActor::LightRadiusInUnits()
{
    return static_cast<float>(25 * (LightRadius + 1));
}

void AActor::EditorMoved()
{
}

void AActor::ClearSavedKeyState()
{
}

void AActor::ReturnToCurrentKey()
{
}

void AActor::RememberBasePosition()
{
}

UTexture* AActor::GetSkin(int32_t Index)
{
    // Compared unsigned, so that a negative index is out of range as well.
    return static_cast<uint32_t>(Index) < std::size(MultiSkins) ? MultiSkins[Index] : nullptr;
}
