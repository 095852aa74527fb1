// The SDL viewport of package ZivAru: one SDL window (or a windowless temporary pixel buffer)
// with its render device. It opens and closes the window, chooses and starts the device,
// moves between window and full screen, follows the window's size, handles the window's
// events and answers the display commands. HoldCount brackets every change of window or device,
// so that the events and locks such a change provokes are ignored.
//
// Its input (Src/Input) turns SDL's keys, text, mouse and wheel events, and a per-frame poll of
// the client's joystick or gamepad, the keyboard and the mouse, into the engine's numbered input
// events. Every event passes the test harness before the engine: while the harness owns the
// input (a replay) live events reach nothing. Main thread only.
#pragma once

#include "VoClassSchema.h"
#include "VoClientClasses.h"

struct SDL_Cursor;
struct SDL_KeyboardEvent;
struct SDL_MouseButtonEvent;
struct SDL_MouseMotionEvent;
struct SDL_MouseWheelEvent;
struct SDL_Window;
union SDL_Event;
class UWindowsClient;

class UWindowsViewport : public UViewport
{
    DECLARE_CLASS(UWindowsViewport, UViewport)

public:
    // BlitFlags: leave the window as it is; repaint when it is exposed; the device resizes
    // itself (the Vulkan and Direct3D 12 devices).
    static constexpr uint32_t BLIT_NoWindowChange = 0x20;
    static constexpr uint32_t BLIT_RepaintOnExpose = 0x100;
    static constexpr uint32_t BLIT_DeviceResizes = 0x600;
    // The system cursors, in the order of Cursors.
    static constexpr int32_t CURSOR_COUNT = 7;
    static constexpr int32_t CURSOR_Wait = 6;
    // ShowFlags of a viewport that is drawn every tick anyway (real-time).
    static constexpr uint32_t SHOW_RealTime = 0x4800;

    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    UWindowsViewport() {}
    // The desktop's colour depth and the seven system cursors.
    void ConstructFields();

    void Destroy() override;
    void ShutdownAfterError() override;
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;

    UBOOL IsFullscreen() override { return (BlitFlags & BLIT_Fullscreen) != 0; }
    UBOOL Lock(FPlane FlashScale, FPlane FlashFog, FPlane ScreenClear, uint32_t RenderLockFlags, uint8_t* HitData,
               int32_t* HitSize) override;
    UBOOL ResizeViewport(uint32_t NewBlitFlags, int32_t NewX, int32_t NewY, int32_t NewColorBytes) override;
    void Unlock(UBOOL Blit) override;
    void SetMouseCursor() override;
    void UpdateWindowTitle() override;
    void OpenWindow(void* ParentWindow, UBOOL Temporary, int32_t NewX, int32_t NewY, int32_t OpenX,
                    int32_t OpenY) override;
    void CloseWindow() override;
    // The per-frame poll: the joystick or gamepad, then every key the input holds that the
    // keyboard or mouse no longer does is released; with Focus (and the window focused) keys
    // held but not in the input are pressed too.
    void UpdateInput(UBOOL Focus) override;
    void* GetWindow() override;
    void SetMouseCapture(UBOOL Capture, UBOOL Clip, UBOOL FocusOnly) override;
    void Repaint(UBOOL Blit) override;

    // Starts the device of the named class (a name or an "ini:" key) in place of the current
    // one; -1 takes the configured size or depth. GRenderDevice becomes the result (may be null).
    URenderDevice* TryRenderDevice(const char* ClassName, int32_t NewX, int32_t NewY, int32_t NewColorBytes,
                                   UBOOL Fullscreen);
    // Full screen through the configured devices, or back to a window when in full screen.
    void AttemptFullscreen();
    void EndFullscreen();
    // The desktop size of the window's display in pixels; 640 x 480 when no mode is known.
    void GetDesktopSize(int32_t& X, int32_t& Y);
    // Closes the window and lets the cursors go, before SDL's video stops.
    void ReleaseWindowSystem();
    // Shuts the render device down and deletes it; GRenderDevice no longer names it.
    void ReleaseRenderDevice();
    // One event of this viewport's window (appPumpEvents routes it here). A close request
    // deletes the viewport: nothing may touch it after this returns.
    void HandleEvent(const SDL_Event& Event);
    // An input event for the engine: keys outside 1 to 254 are refused, then the harness
    // decides; 1 when the engine took it.
    UBOOL CauseInputEvent(int32_t Key, EInputAction Action, float Delta);
    // The engine's key number of an SDL scancode: letters and digits as the keyboard's layout
    // names them, everything else by its place; 0 for a key without a number.
    static int32_t MapKey(int32_t Scancode);
    // Whether its actor's ShowFlags have it drawn every tick anyway.
    UBOOL IsRealTime() const;

    SDL_Window* Window = nullptr;
    UBOOL Closing = 0;
    int32_t HoldCount = 0;
    UBOOL RefullscreenPending = 0;
    UBOOL MouseCaptured = 0;
    UBOOL CapturePending = 0; // a capture waits for the window's focus
    float SavedMouseX = 0.0f;
    float SavedMouseY = 0.0f;
    UBOOL ButtonMoved[3] = {};
    SDL_Cursor* Cursors[CURSOR_COUNT] = {};
    float MouseX = 0.0f;
    float MouseY = 0.0f;
    int32_t SavedWindowX = 0;
    int32_t SavedWindowY = 0;
    int32_t SavedColorBytes = 0;
    uint32_t SavedCaps = 0;
    int32_t DesktopColorBytes = 0;
    float WheelRemainder = 0.0f; // the part of a wheel step not yet sent
    int32_t RowPixels = 0;
    uint8_t* ScreenPointer = nullptr; // a temporary viewport's pixels

private:
    UWindowsClient* Client() const;
    // Whether the device can leave full screen only by being made again (no device of the
    // program asks for it).
    UBOOL DeviceCannotLeaveFullscreen() const;
    UBOOL IsInClientList() const;
    // The window part of HandleEvent.
    void HandleWindowEvent(const SDL_Event& Event);
    // The input part of HandleEvent (Src/Input).
    void HandleInputEvent(const SDL_Event& Event);
    UBOOL HandleKeyDown(const SDL_KeyboardEvent& Key);
    UBOOL HandleTextInput(const char* Utf8);
    void HandleMouseMotion(const SDL_MouseMotionEvent& Motion);
    UBOOL HandleMouseButton(const SDL_MouseButtonEvent& Button);
    UBOOL HandleMouseWheel(const SDL_MouseWheelEvent& Wheel);
    // The engine's button flags of the mouse now: held buttons and the input's Ctrl, Shift, Alt.
    uint32_t MouseButtons() const;
    // After input the engine took: a frame, unless the viewport is drawn every tick anyway.
    void RepaintAfterInput();
    void HandleResized();
    void HandleFocusGained();
    void HandleFocusLost();
    // Makes the window of OpenWindow; the error device reports it when SDL cannot.
    void CreateWindow(int32_t Width, int32_t Height, int32_t OpenX, int32_t OpenY);
    // The device choice of OpenWindow, from the configured device to the fallbacks.
    void ChooseRenderDevice(int32_t NewX, int32_t NewY);
    // Makes, and initialises, the render device of Class; null when it fails ("Failed3D").
    URenderDevice* StartRenderDevice(UClass* Class, int32_t NewX, int32_t NewY, int32_t NewColorBytes,
                                     UBOOL Fullscreen);
    void FreeTemporaryBuffer();
    // The window's pixel density, 1 without a window.
    float PixelDensity() const;
    UBOOL ExecSetRes(const char* Args);
    UBOOL ExecSetRenderDevice(const char* Args, FOutputDevice& Ar);
};
VO_CLASS_SCHEMA_OF(UWindowsViewport, VO_NO_PROPERTIES)

// The product's name as the window's title: the program's localised "Product", in UTF-8.
const char* WindowTitleText(char* Buffer, int32_t Size);

// A guard that holds a viewport's window and device changes for its lifetime.
class FViewportHold
{
public:
    explicit FViewportHold(UWindowsViewport* InViewport) : Viewport(InViewport) { Viewport->HoldCount++; }
    ~FViewportHold() { Viewport->HoldCount--; }
    FViewportHold(const FViewportHold&) = delete;
    FViewportHold& operator=(const FViewportHold&) = delete;

private:
    UWindowsViewport* Viewport;
};
