// The window events of an SDL viewport; its input events are Src/Input's.
#include "Viewport/VoSDLViewport.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_video.h>

#include "Client/VoSDLClient.h"
#include "CoreGlobals.h"
#include "VoTestHarness.h"

namespace
{
// The window events the viewport handles, as SDL numbers them.
constexpr uint32_t EVENT_EXPOSED = 0x204;
constexpr uint32_t EVENT_RESIZED = 0x206;
constexpr uint32_t EVENT_PIXEL_SIZE_CHANGED = 0x207;
constexpr uint32_t EVENT_MAXIMIZED = 0x20A;
constexpr uint32_t EVENT_RESTORED = 0x20B;
constexpr uint32_t EVENT_FOCUS_GAINED = 0x20E;
constexpr uint32_t EVENT_FOCUS_LOST = 0x20F;
constexpr uint32_t EVENT_CLOSE_REQUESTED = 0x210;
static_assert(EVENT_EXPOSED == SDL_EVENT_WINDOW_EXPOSED && EVENT_RESIZED == SDL_EVENT_WINDOW_RESIZED &&
              EVENT_PIXEL_SIZE_CHANGED == SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED &&
              EVENT_MAXIMIZED == SDL_EVENT_WINDOW_MAXIMIZED && EVENT_RESTORED == SDL_EVENT_WINDOW_RESTORED &&
              EVENT_FOCUS_GAINED == SDL_EVENT_WINDOW_FOCUS_GAINED && EVENT_FOCUS_LOST == SDL_EVENT_WINDOW_FOCUS_LOST &&
              EVENT_CLOSE_REQUESTED == SDL_EVENT_WINDOW_CLOSE_REQUESTED);
// No case in this file uses these input event numbers; they are checked so that a build against
// headers that number them otherwise stops here.
static_assert(SDL_EVENT_QUIT == 0x100 && SDL_EVENT_KEY_DOWN == 0x300 && SDL_EVENT_KEY_UP == 0x301 &&
              SDL_EVENT_TEXT_INPUT == 0x303 && SDL_EVENT_MOUSE_MOTION == 0x400 &&
              SDL_EVENT_MOUSE_BUTTON_DOWN == 0x401 && SDL_EVENT_MOUSE_BUTTON_UP == 0x402 &&
              SDL_EVENT_MOUSE_WHEEL == 0x403 && SDL_EVENT_JOYSTICK_ADDED == 0x605 &&
              SDL_EVENT_JOYSTICK_REMOVED == 0x606);

// The harness's view of a viewport whose window lost focus: the keys it holds, and the
// engine's release of each.
class FFocusHarnessView final : public FHarnessView
{
public:
    explicit FFocusHarnessView(UWindowsViewport* InViewport) : Viewport(InViewport) {}

    UBOOL HasViewport() override { return 1; }
    void InputEvent(int32_t Key, int32_t Action, float Delta) override
    {
        // The viewport's outer object is its client, and the client leads to the engine. The key
        // is narrowed to a byte on the way.
        static_cast<UClient*>(Viewport->GetOuter())
            ->Engine->InputEvent(Viewport, static_cast<uint8_t>(Key), static_cast<EInputAction>(Action), Delta);
    }
    // The range is tested before the index, so a number outside 0 to IK_MAX - 1 counts as a key
    // that is up and KeyDown is not read out of bounds.
    UBOOL IsKeyDown(int32_t Key) override { return Key >= 0 && Key < IK_MAX && Viewport->Input->KeyDown[Key]; }

private:
    UWindowsViewport* Viewport;
};
}

void UWindowsViewport::HandleEvent(const SDL_Event& Event)
{
    // While an FViewportHold is alive the viewport drops its events. The holds stand around mode
    // changes, minimising and device starts, where an event handled halfway would find size, flags
    // and device out of step.
    if (HoldCount > 0 || !IsInClientList() || !Actor)
        return;
    if (Event.type >= SDL_EVENT_WINDOW_FIRST && Event.type <= SDL_EVENT_WINDOW_LAST)
        HandleWindowEvent(Event);
    else
        HandleInputEvent(Event);
}

UBOOL UWindowsViewport::IsInClientList() const
{
    const UWindowsClient* Owner = Client();
    for (int32_t i = 0; i < Owner->Viewports.Num(); i++)
    {
        if (Owner->Viewports(i) == this)
            return 1;
    }
    return 0;
}

void UWindowsViewport::HandleWindowEvent(const SDL_Event& Event)
{
    switch (Event.type)
    {
    case EVENT_EXPOSED:
        if (BlitFlags & BLIT_RepaintOnExpose)
            Repaint(1);
        break;
    case EVENT_RESIZED:
    // HandleResized asks the window for its present size and takes nothing from the event, so both
    // events can share it.
    case EVENT_PIXEL_SIZE_CHANGED:
        HandleResized();
        break;
    case EVENT_MAXIMIZED:
        // Maximising is taken as a request for full screen, so the maximised state is undone
        // first.
        SDL_RestoreWindow(Window);
        // AttemptFullscreen is a toggle: without this test a maximise event in full screen would
        // end it.
        if (!IsFullscreen())
            AttemptFullscreen();
        break;
    case EVENT_RESTORED:
        // Set by HandleFocusLost after it minimised a full-screen viewport. It is cleared before
        // the attempt, so one restore gives one return to full screen.
        if (RefullscreenPending)
        {
            RefullscreenPending = 0;
            AttemptFullscreen();
        }
        break;
    case EVENT_FOCUS_GAINED:
        HandleFocusGained();
        break;
    case EVENT_FOCUS_LOST:
        HandleFocusLost();
        break;
    case EVENT_CLOSE_REQUESTED:
        // The viewport is gone after this: nothing may follow.
        if (!Closing)
        {
            CloseWindow();
            delete this;
        }
        break;
    default:
        break;
    }
}

void UWindowsViewport::HandleResized()
{
    int Width = 0, Height = 0;
    // SizeX and SizeY hold pixels when the density is not 1, so the comparison below needs the
    // window's size in pixels too.
    if (PixelDensity() != 1.0f)
        SDL_GetWindowSizeInPixels(Window, &Width, &Height);
    else
        SDL_GetWindowSize(Window, &Width, &Height);
    // Full screen sets its own size, and a window minimised out of full screen will go back there;
    // neither may overwrite the windowed size.
    if (IsFullscreen() || RefullscreenPending || (Width == SizeX && Height == SizeY))
        return;
    int LogicalWidth = Width, LogicalHeight = Height;
    // The resize takes window units, and ResizeViewport turns them into pixels itself. At density
    // 2 a window of 1600x1200 pixels is passed on as 800x600 and stored as 1600x1200 again.
    SDL_GetWindowSize(Window, &LogicalWidth, &LogicalHeight);
    // A device with BLIT_DeviceResizes is told the new size itself. Otherwise the viewport is
    // resized with BLIT_NoWindowChange, because the window already has this size and must not be
    // set again.
    if (RenDev && (BlitFlags & BLIT_DeviceResizes))
        RenDev->SetRes(LogicalWidth, LogicalHeight, ColorBytes, 0);
    else
        ResizeViewport(BlitFlags | BLIT_NoWindowChange, LogicalWidth, LogicalHeight, ColorBytes);
}

void UWindowsViewport::HandleFocusGained()
{
    // A harness run is neither paused nor unpaused by the focus, and its held keys are released by
    // HandleFocusLost.
    if (!GTestHarness.bActive)
    {
        Exec("SETPAUSE 0", *this);
        Input->ResetInput();
    }
    Client()->MakeCurrent(this);
    SetMouseCursor();
    if (CapturePending)
        SetMouseCapture(1, 1, 1);
}

// A mouse kept captured in the window (the client's CaptureMouse) is captured again when the
// focus comes back, unless the game lets it go meanwhile.
void UWindowsViewport::HandleFocusLost()
{
    // Worked out before the release below, which ends the capture it asks about. CapturePending
    // counts too, so a second loss before the capture came back does not forget it.
    const UBOOL Recapture = (MouseCaptured || CapturePending) && Client()->CaptureMouse;
    SetMouseCapture(0, 0, 0);
    CapturePending = Recapture;
    if (GIsRunning && !GTestHarness.bActive)
        Exec("SETPAUSE 1", *this);
    SetDrag(0);
    // With the harness active the held keys are released one by one as input events through the
    // view; otherwise the whole input state is reset.
    if (GTestHarness.bActive)
    {
        FFocusHarnessView View(this);
        GTestHarness.ReleaseHeldKeys(View);
    }
    else
        Input->ResetInput();
    if (IsFullscreen())
    {
        GLog->Log("Focus lost while full screen");
        // The viewport goes back to its windowed state before it is minimised. The flag is set
        // last: from then on HandleResized ignores size changes, and the restore event brings full
        // screen back.
        EndFullscreen();
        {
            FViewportHold Hold(this);
            SDL_MinimizeWindow(Window);
        }
        RefullscreenPending = 1;
    }
    Client()->MakeCurrent(nullptr);
}
