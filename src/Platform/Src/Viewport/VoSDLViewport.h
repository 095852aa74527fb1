// The SDL viewport of package ZivAru: one SDL window (or a windowless temporary pixel buffer)
// with its render device. It opens and closes the window, chooses and starts the device,
// moves between window and full screen, follows the window's size, handles the window's
// events and answers the display commands. HoldCount brackets every change of window or device,
// so that the events and locks such a change provokes are ignored. Main thread only.
#pragma once

#include "VoClassSchema.h"
#include "VoClientClasses.h"

struct SDL_Cursor;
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
    // The input poll comes with the input events; until then there is nothing to poll.
    void UpdateInput(UBOOL) override {}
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
    // One event of this viewport's window (appPumpEvents routes it here). A close request
    // deletes the viewport: nothing may touch it after this returns.
    void HandleEvent(const SDL_Event& Event);

    SDL_Window* Window = nullptr;
    UBOOL Closing = 0;
    int32_t HoldCount = 0;
    UBOOL RefullscreenPending = 0;
    UBOOL MouseCaptured = 0;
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
