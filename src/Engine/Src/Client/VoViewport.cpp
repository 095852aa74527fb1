// The viewport's life: what it owns from construction to Destroy, its references for the
// collector, the frame bracket with the hit stack, the drag state and the per-frame input.
#include "VoClientClasses.h"

#include "CoreGlobals.h"
#include "VoEngine.h"
#include "VoLevel.h"
#include "VoPackage.h"
#include "VoPawnClasses.h"
#include "VoPlatform.h"
#include "VoTestHarness.h"

namespace
{
// Engine mouse codes of a drag's start and end.
constexpr uint32_t MOUSE_DragStart = 8;
constexpr uint32_t MOUSE_DragEnd = 16;
// Render maps whose polygons the renderer draws with the flat flag.
constexpr int32_t REN_Polys = 2;
constexpr int32_t REN_PolyCuts = 4;
constexpr uint32_t PF_FlatShaded = 0x10000;

// An object of the class that the ini key names, which must be a TBase: the error device
// reports anything else.
template<class TBase> TBase* ConstructOwned(const char* ClassKey)
{
    UClass* Class = UObject::LoadClass(TBase::StaticClass(), nullptr, ClassKey, nullptr, 0,
                                       nullptr);
    UObject* Made = Class ? UObject::ConstructObject(Class, UObject::GetTransientPackage(), NAME_None, 0, nullptr,
                                                     GError)
                          : nullptr;
    if (!Made || !Made->IsA(TBase::StaticClass()))
        appErrorf("Cast of %s to %s failed", Made ? Made->GetName() : "NULL", TBase::StaticClass()->GetName());
    return static_cast<TBase*>(Made);
}

template<class T> void DeleteOwned(T*& Object)
{
    delete Object;
    Object = nullptr;
}

// The harness's view of one viewport: its platform poll and the engine's input handlers.
class FViewportHarnessView final : public FHarnessView
{
public:
    explicit FViewportHarnessView(UViewport* InViewport) : Viewport(InViewport) {}

    UBOOL HasViewport() override { return 1; }
    void Key(int32_t Character) override { Engine()->Key(Viewport, static_cast<uint8_t>(Character)); }
    void InputEvent(int32_t Key, int32_t Action, float Delta) override
    {
        Engine()->InputEvent(Viewport, static_cast<uint8_t>(Key), static_cast<EInputAction>(Action), Delta);
    }
    void PollPlatformInput() override { Viewport->UpdateInput(0); }
    UBOOL IsKeyDown(int32_t Key) override { return Key >= 0 && Key < IK_MAX && Viewport->Input->KeyDown[Key]; }

private:
    UEngine* Engine() const { return static_cast<UClient*>(Viewport->GetOuter())->Engine; }

    UViewport* Viewport;
};
}

double UViewport::Now()
{
    return appClockSeconds();
}

void UViewport::ConstructFields()
{
    // A viewport belongs to its client's list; one made elsewhere (a stand-in) is in no list.
    if (UClient* Client = Cast<UClient>(GetOuter()))
        Client->Viewports.AddItem(this);
    Canvas = ConstructOwned<UCanvas>("ini:Engine.Engine.Canvas");
    Canvas->Init(this);
    Input = ConstructOwned<UInput>("ini:Engine.Engine.Input");
    LastUpdateTime = Now();
}

void UViewport::Destroy()
{
    UClient* Client = Cast<UClient>(GetOuter());
    UAudioSubsystem* Audio = Client && Client->Engine ? Client->Engine->Audio : nullptr;
    if (Audio && Audio->GetViewport() == this)
        Audio->SetViewport(nullptr);
    // The device goes while its window still exists: a GPU device's swap chain and surface
    // belong to the window, and SDL unloads the Vulkan loader with the last Vulkan window.
    if (RenDev)
    {
        RenDev->Exit();
        delete RenDev;
        RenDev = nullptr;
    }
    CloseWindow();
    DeleteOwned(Input);
    DeleteOwned(Console);
    DeleteOwned(Canvas);
    if (Client)
        Client->Viewports.RemoveItem(this);
    UPlayer::Destroy();
}

void UViewport::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    Ar << Console << FurtherReference << Canvas << RenDev << Input;
}

void UViewport::Serialize(const char* Text, FName Event)
{
    if (Console)
        Console->Serialize(Text, Event);
}

void UViewport::ReadInput(float DeltaSeconds)
{
    check(Input);
    if (DeltaSeconds != -1.0f)
    {
        FViewportHarnessView View(this);
        if (!GTestHarness.PollViewportInput(View))
            UpdateInput(0);
    }
    Input->ReadInput(DeltaSeconds);
}

UBOOL UViewport::SetDrag(UBOOL NewDrag)
{
    const UBOOL OldDrag = Dragging;
    Dragging = NewDrag;
    if (GIsRunning && !OldDrag != !NewDrag)
    {
        UEngine* Engine = static_cast<UClient*>(GetOuter())->Engine;
        Engine->MouseDelta(this, NewDrag ? MOUSE_DragStart : MOUSE_DragEnd, 0.0f, 0.0f);
    }
    return OldDrag;
}

UBOOL UViewport::Lock(FPlane FlashScale, FPlane FlashFog, FPlane ScreenClear, uint32_t RenderLockFlags,
                      uint8_t* HitData, int32_t* HitSize)
{
    check(RenDev);
    CurrentTime = Now();
    LockFlags = RenderLockFlags;
    HitTesting = HitData != nullptr;
    const bool Flat = Actor && (Actor->RendMap == REN_Polys || Actor->RendMap == REN_PolyCuts);
    LockPolyFlags = Flat ? PF_FlatShaded : 0;
    FrameCount++;
    RenDev->Lock(FlashScale, FlashFog, ScreenClear, RenderLockFlags, HitData, HitSize);
    return 1;
}

void UViewport::Unlock(UBOOL Blit)
{
    check(Actor);
    check(RenDev);
    check(HitSizes.Num()==0);
    RenDev->Unlock(Blit);
    if (Blit)
        LastUpdateTime = CurrentTime;
}

void UViewport::PushHit(HHitProxy& Hit, int32_t Size)
{
    Hit.Size = Size;
    HitSizes.AddItem(Size);
    RenDev->PushHit(reinterpret_cast<const uint8_t*>(&Hit), Size);
}

void UViewport::PopHit(UBOOL Force)
{
    check(HitSizes.Num());
    const int32_t Size = HitSizes.Last();
    HitSizes.Pop();
    RenDev->PopHit(Size, Force);
}
