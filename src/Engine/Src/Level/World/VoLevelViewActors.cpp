// The editor's viewports keep their cameras' views while the level under them is replaced.
#include "CoreGlobals.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoLevel.h"
#include "VoOutputDevice.h"
#include "VoPawnClasses.h"

namespace
{
// The values follow the member order of FRememberedView. TakeView is the inverse, so a field added
// to one must be added to the other.
UViewport::FRememberedView ViewOf(const APlayerPawn& Camera)
{
    return {Camera.OrthoZoom, Camera.FovAngle, Camera.ShowFlags, Camera.RendMap, Camera.Misc1, Camera.Misc2};
}

void TakeView(APlayerPawn& Camera, const UViewport::FRememberedView& View)
{
    Camera.OrthoZoom = View.OrthoZoom;
    Camera.FovAngle = View.FovAngle;
    Camera.ShowFlags = View.ShowFlags;
    Camera.RendMap = View.RendMap;
    Camera.Misc1 = View.Misc1;
    Camera.Misc2 = View.Misc2;
}

ACamera* CameraTagged(ULevel& Level, FName Tag)
{
    for (int32_t i = 0; i < Level.Actors.Num(); i++)
    {
        auto* Camera = Cast<ACamera>(Level.Actors(i));
        if (Camera && Camera->Tag == Tag)
            return Camera;
    }
    return nullptr;
}
}

void ULevel::ReconcileActors()
{
    // RememberActors must have run before this, since each viewport is checked to have no actor
    // left. Engine and its client are used untested here.
    check(GIsEditor);
    // Old links go first, so that a viewport found in Player further down was set during this
    // call.
    for (int32_t i = 0; i < Actors.Num(); i++)
    {
        if (auto* Pawn = Cast<APlayerPawn>(Actors(i)))
            Pawn->Player = nullptr;
    }
    TArray<UViewport*>& Viewports = Engine->Client->Viewports;
    for (int32_t i = 0; i < Viewports.Num(); i++)
    {
        UViewport* Viewport = Viewports(i);
        check(Viewport->Actor==NULL);
        // A camera belongs to the viewport whose name it carries as its tag; the first match in
        // the list wins.
        if (ACamera* Camera = CameraTagged(*this, Viewport->GetFName()))
        {
            GLog->Logf("Matched Viewport %s", Viewport->GetName());
            Viewport->Actor = Camera;
            Camera->Player = Viewport;
        }
    }
    for (int32_t i = 0; i < Viewports.Num(); i++)
    {
        if (!Viewports(i)->Actor)
            SpawnViewActor(Viewports(i));
    }
    // Destroying in the editor compacts the list: the unclaimed cameras are gathered first.
    TArray<ACamera*> Unclaimed;
    for (int32_t i = 0; i < Actors.Num(); i++)
    {
        auto* Camera = Cast<ACamera>(Actors(i));
        if (!Camera)
            continue;
        // No viewport in Player means that no viewport claimed this camera, so it is destroyed
        // below.
        auto* Viewport = Cast<UViewport>(Camera->Player);
        if (!Viewport)
        {
            Unclaimed.AddItem(Camera);
            continue;
        }
        // Without this flag the editor's undo records leave the camera out.
        Camera->ClearFlags(RF_Transactional);
        TakeView(*Camera, Viewport->RememberedView);
    }
    for (int32_t i = 0; i < Unclaimed.Num(); i++)
        DestroyActor(Unclaimed(i));
}

void ULevel::RememberActors()
{
    if (!Engine || !Engine->Client)
        return;
    TArray<UViewport*>& Viewports = Engine->Client->Viewports;
    for (int32_t i = 0; i < Viewports.Num(); i++)
    {
        UViewport* Viewport = Viewports(i);
        if (!Viewport->Actor)
            continue;
        // The view must be copied before the pointer is cleared. A viewport without an actor is
        // skipped and keeps the view it remembered earlier.
        Viewport->RememberedView = ViewOf(*Viewport->Actor);
        Viewport->Actor = nullptr;
    }
}
