// The SDL viewport's size and its moves between window and full screen.
#include "Viewport/VoSDLViewport.h"

#include <SDL3/SDL_video.h>

#include "Client/VoSDLClient.h"
#include "CoreGlobals.h"
#include "VoEngine.h"
#include "VoPawnClasses.h"

namespace
{
constexpr const char* GAME_DEVICE = "ini:Engine.Engine.GameRenderDevice";
constexpr const char* WINDOWED_DEVICE = "ini:Engine.Engine.WindowedRenderDevice";
// ShowFlags: the viewport keeps its window's size (the editor's).
constexpr uint32_t SHOW_KeepWindowSize = 0x200;
constexpr uint64_t WINDOW_FULLSCREEN = 0x1;
static_assert(WINDOW_FULLSCREEN == SDL_WINDOW_FULLSCREEN);

bool KeepsWindowSize(const UViewport* Viewport)
{
    // Without an actor there are no show flags to read, and the window counts as free to change.
    return Viewport->Actor && (uint32_t(Viewport->Actor->ShowFlags) & SHOW_KeepWindowSize);
}
}

UBOOL UWindowsViewport::DeviceCannotLeaveFullscreen() const
{
    // With such a device, leaving full screen means replacing it: EndFullscreen and ResizeViewport
    // both ask here before they go windowed. Without a device the answer is 0.
    return RenDev && RenDev->CapabilityWords[1] != 0;
}

void UWindowsViewport::AttemptFullscreen()
{
    // Called in full screen, this leaves it. The test stands before the one on the window's size,
    // so a viewport that may not enter full screen can still get out of it.
    if (IsFullscreen())
    {
        EndFullscreen();
        return;
    }
    if (KeepsWindowSize(this))
        return;
    GLog->Log("AttemptFullscreen");
    // Each try deletes the device before it, and the && stops at the first that starts. If neither
    // starts in full screen, the last line brings the windowed device back in a window. The -1
    // values take the configured size for the mode tried.
    if (!TryRenderDevice(GAME_DEVICE, -1, -1, -1, 1) && !TryRenderDevice(WINDOWED_DEVICE, -1, -1, -1, 1))
        TryRenderDevice(WINDOWED_DEVICE, -1, -1, -1, 0);
}

void UWindowsViewport::EndFullscreen()
{
    GLog->Log("EndFullscreen");
    // Without a device the viewport is resized directly: flags of 0 drop full screen, and -1
    // stands for the configured windowed size and the saved colour depth.
    if (!RenDev)
        ResizeViewport(0, -1, -1, -1);
    else if (DeviceCannotLeaveFullscreen())
    {
        RenDev->Exit();
        delete RenDev;
        RenDev = nullptr;
        if (UClass* Class = LoadClass(URenderDevice::StaticClass(), nullptr, WINDOWED_DEVICE, nullptr, 0, nullptr))
            RenDev = StartRenderDevice(Class, Client()->WindowedViewportX, Client()->WindowedViewportY, ColorBytes, 0);
        GRenderDevice = RenDev;
        check(RenDev);
    }
    else
        RenDev->SetRes(Client()->WindowedViewportX, Client()->WindowedViewportY, ColorBytes, 0);
    UpdateWindowTitle();
}

UBOOL UWindowsViewport::ResizeViewport(uint32_t NewBlitFlags, int32_t NewX, int32_t NewY, int32_t NewColorBytes)
{
    UWindowsClient* Owner = Client();
    const bool ToFullscreen = (NewBlitFlags & BLIT_Fullscreen) != 0;
    // Nothing is resized on this path. The old device is deleted and a windowed one started in its
    // place, so after a return of 0 a RenDev pointer kept from before is dead. A viewport being
    // deleted gets no new device.
    if (DeviceCannotLeaveFullscreen() && !ToFullscreen)
    {
        if (!IsBeingDeleted())
        {
            TryRenderDevice(WINDOWED_DEVICE, -1, -1, NewColorBytes, 0);
            check(RenDev);
        }
        return 0;
    }
    UAudioSubsystem* Audio = Owner->Engine ? Owner->Engine->Audio : nullptr;
    UViewport* Listener = nullptr;
    // The audio's viewport is remembered here and put back near the end if the resize changed it.
    const bool KeepListener = Audio && !GIsEditor && !IsBeingDeleted();
    if (KeepListener)
        Listener = Audio->GetViewport();

    int32_t Depth = NewColorBytes == -1 ? ColorBytes : NewColorBytes;
    const bool NoWindowChange = (NewBlitFlags & BLIT_NoWindowChange) != 0;
    // The position is saved while the viewport is still windowed, for the return from full screen.
    // The locals start from the old values, so a failed query leaves those in place.
    if (Window && !IsFullscreen() && !NoWindowChange)
    {
        int X = SavedWindowX, Y = SavedWindowY;
        SDL_GetWindowPosition(Window, &X, &Y);
        SavedWindowX = X;
        SavedWindowY = Y;
    }
    // NewX alone decides: when it is -1, NewY is replaced as well, whatever it was.
    if (NewX == -1)
    {
        NewX = ToFullscreen ? Owner->FullscreenViewportX : Owner->WindowedViewportX;
        NewY = ToFullscreen ? Owner->FullscreenViewportY : Owner->WindowedViewportY;
    }
    check(NewX>=0);
    check(NewY>=0);
    const char* DesktopNote = "";
    // A 0 in either dimension asks for the desktop's size in both. The note also marks this for
    // the save below.
    if (ToFullscreen && (!NewX || !NewY))
    {
        GetDesktopSize(NewX, NewY);
        DesktopNote = " at the desktop's size";
    }

    // This asks the window itself, while IsFullscreen tells the viewport's own state. Both are
    // read before BlitFlags is replaced.
    const bool WasFullscreen = Window && (SDL_GetWindowFlags(Window) & WINDOW_FULLSCREEN);
    const bool LeavesFullscreen = IsFullscreen() && !ToFullscreen;
    // Depth and capabilities are saved on the way from window to full screen and put back when a
    // full-screen viewport is resized. Going from full screen to full screen does not save again,
    // so the windowed values survive.
    if (IsFullscreen())
    {
        if (NewColorBytes == -1)
            Depth = SavedColorBytes;
        Caps = SavedCaps;
        SetDrag(0);
    }
    else if (ToFullscreen)
    {
        SavedColorBytes = ColorBytes;
        SavedCaps = Caps;
    }
    if (!(NewBlitFlags & BLIT_Temporary))
        FreeTemporaryBuffer();
    SizeX = NewX + (NewX & 1);
    SizeY = NewY;
    // BLIT_NoWindowChange holds for this one call and is not kept in the viewport's flags.
    BlitFlags = NewBlitFlags & ~BLIT_NoWindowChange;
    if (Depth)
        ColorBytes = Depth;

    if (ToFullscreen)
    {
        if (Window)
        {
            FViewportHold Hold(this);
            // Without a mode SDL uses borderless full screen at the desktop's resolution, so the
            // display's mode is not switched.
            SDL_SetWindowFullscreenMode(Window, nullptr);
            SDL_SetWindowFullscreen(Window, true);
            // Window changes may be asynchronous in SDL3. Waiting for them inside the hold lets
            // their events arrive while they are still dropped.
            SDL_SyncWindow(Window);
        }
        SetDrag(1);
        SetMouseCapture(1, 1, 0);
    }
    else
    {
        if (WasFullscreen || LeavesFullscreen)
            SetMouseCapture(0, 0, 0);
        // A temporary viewport has no window to change, and with BLIT_NoWindowChange the window
        // already has its new size.
        if (!(NewBlitFlags & (BLIT_Temporary | BLIT_NoWindowChange)) && Window)
        {
            FViewportHold Hold(this);
            if (WasFullscreen)
                SDL_SetWindowFullscreen(Window, false);
            SDL_SetWindowBordered(Window, true);
            if (!KeepsWindowSize(this))
            {
                SDL_SetWindowSize(Window, SizeX, NewY);
                // The saved position is used on the way back from full screen; an ordinary resize
                // leaves the window where it is.
                if (WasFullscreen)
                    SDL_SetWindowPosition(Window, SavedWindowX, SavedWindowY);
            }
            SDL_SyncWindow(Window);
        }
        // From here SizeX and SizeY count pixels: 800x600 window units at density 1.5 become
        // 1200x900.
        if (PixelDensity() != 1.0f)
        {
            int W = SizeX, H = SizeY;
            SDL_GetWindowSizeInPixels(Window, &W, &H);
            SizeX = W;
            SizeY = H;
        }
        SetDrag(0);
    }
    if (KeepListener && Audio->GetViewport() != Listener)
        Audio->SetViewport(Listener);
    UpdateWindowTitle();
    if (Window && !NoWindowChange)
        GLog->Logf("Viewport: %ix%i %s%s, pixel density %.2f", SizeX, SizeY,
                   IsFullscreen() ? "full screen" : "windowed", DesktopNote, double(PixelDensity()));
    // The editor's sizes, empty sizes and those of a viewport without a device do not reach the
    // settings.
    if (RenDev && !GIsEditor && SizeX && SizeY)
    {
        if (IsFullscreen())
        {
            Owner->FullscreenColorBits = Depth * 8;
            // A size taken from the desktop is saved as 0, so the next full screen asks the
            // desktop again instead of fixing today's resolution.
            Owner->FullscreenViewportX = *DesktopNote ? 0 : SizeX;
            Owner->FullscreenViewportY = *DesktopNote ? 0 : SizeY;
        }
        else
        {
            Owner->WindowedViewportX = SizeX;
            Owner->WindowedViewportY = SizeY;
            Owner->WindowedColorBits = Depth * 8;
        }
        Owner->SaveConfig();
    }
    return 1;
}
