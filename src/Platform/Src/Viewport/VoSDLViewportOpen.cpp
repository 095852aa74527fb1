// Opening the SDL viewport's window (or its temporary buffer) and choosing its render device.
#include "Viewport/VoSDLViewport.h"

#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_video.h>

#include "Client/VoSDLClient.h"
#include "CoreGlobals.h"
#include "Viewport/VoX11Faults.h"
#include "VoCmdLine.h"
#include "VoConfig.h"
#include "VoInit.h"
#include "VoLinker.h"
#include "VoLocalizedText.h"
#include "VoParse.h"
#include "VoPumpEvents.h"
#include "VoText.h"

namespace
{
constexpr const char* GAME_DEVICE = "ini:Engine.Engine.GameRenderDevice";
constexpr const char* WINDOWED_DEVICE = "ini:Engine.Engine.WindowedRenderDevice";
constexpr const char* NULL_DEVICE = "NullDrv.NullRenderDevice";
// Tried in this order when no configured device starts.
constexpr const char* FALLBACK_DEVICES[] = {"D3D12Drv.D3D12RenderDevice", "VulkanDrv.VulkanRenderDevice"};
// SDL's "centred" window position.
constexpr int32_t CENTRED = 0x2FFF0000;
static_assert(CENTRED == int32_t(SDL_WINDOWPOS_CENTERED));
constexpr int32_t TITLE_BUFFER = 256;
constexpr int32_t BYTES_PER_TEMPORARY_PIXEL = 2;

int32_t EvenWidth(int32_t X)
{
    // An odd width goes up by one: 801 becomes 802, and 800 stays.
    return X + (X & 1);
}
}

void UWindowsViewport::OpenWindow(void*, UBOOL Temporary, int32_t NewX, int32_t NewY, int32_t OpenX, int32_t OpenY)
{
    check(Actor);
    check(!HoldCount);
    // -1 asks for the configured width and must pass unchanged: as an odd number it would be
    // rounded to 0 and lose that meaning.
    if (NewX != -1)
        NewX = EvenWidth(NewX);
    // Noted now, because CreateWindow sets Window and the test would fail afterwards.
    const bool NewWindow = !Temporary && !Window;
    if (Temporary)
    {
        BlitFlags = BLIT_Temporary;
        ColorBytes = BYTES_PER_TEMPORARY_PIXEL;
        SizeX = NewX;
        SizeY = NewY;
        // The buffer of an earlier temporary opening is released before ScreenPointer is
        // overwritten.
        FreeTemporaryBuffer();
        // The factors are widened before they are multiplied, so a large size does not overflow an
        // int. 640x480 takes 614400 bytes.
        ScreenPointer = static_cast<uint8_t*>(
            appMalloc(size_t(SizeX) * size_t(SizeY) * BYTES_PER_TEMPORARY_PIXEL, "TemporaryViewportData"));
        GLog->Log("Opened temporary viewport");
    }
    else
    {
        const int32_t Width = NewX == -1 ? int32_t(Client()->WindowedViewportX) : NewX;
        const int32_t Height = NewY == -1 ? int32_t(Client()->WindowedViewportY) : NewY;
        if (Window)
        {
            SDL_SetWindowSize(Window, Width, Height);
            // An open window is moved when both coordinates are given. A new window treats them
            // one by one and centres each that is -1.
            if (OpenX != -1 && OpenY != -1)
                SDL_SetWindowPosition(Window, OpenX, OpenY);
        }
        else
            CreateWindow(Width, Height, OpenX, OpenY);
    }
    // NewX and NewY are passed rather than Width and Height: a -1 is then resolved by
    // TryRenderDevice for the mode it tries, full screen or windowed.
    ChooseRenderDevice(NewX, NewY);
    UpdateWindowTitle();
    if (NewWindow)
    {
        Repaint(1);
        SDL_RaiseWindow(Window);
    }
}

void UWindowsViewport::CreateWindow(int32_t Width, int32_t Height, int32_t OpenX, int32_t OpenY)
{
    char Title[TITLE_BUFFER];
    const SDL_PropertiesID Properties = SDL_CreateProperties();
    SDL_SetStringProperty(Properties, SDL_PROP_WINDOW_CREATE_TITLE_STRING, WindowTitleText(Title, sizeof(Title)));
    SDL_SetNumberProperty(Properties, SDL_PROP_WINDOW_CREATE_X_NUMBER, OpenX == -1 ? CENTRED : OpenX);
    SDL_SetNumberProperty(Properties, SDL_PROP_WINDOW_CREATE_Y_NUMBER, OpenY == -1 ? CENTRED : OpenY);
    SDL_SetNumberProperty(Properties, SDL_PROP_WINDOW_CREATE_WIDTH_NUMBER, Width);
    SDL_SetNumberProperty(Properties, SDL_PROP_WINDOW_CREATE_HEIGHT_NUMBER, Height);
    // The window is created hidden and shown at the end of this method, when its property, X
    // handlers and text input are set up.
    for (const char* Flag : {SDL_PROP_WINDOW_CREATE_RESIZABLE_BOOLEAN, SDL_PROP_WINDOW_CREATE_HIDDEN_BOOLEAN,
                             SDL_PROP_WINDOW_CREATE_HIGH_PIXEL_DENSITY_BOOLEAN, SDL_PROP_WINDOW_CREATE_VULKAN_BOOLEAN})
        SDL_SetBooleanProperty(Properties, Flag, true);
    Window = SDL_CreateWindowWithProperties(Properties);
    // SDL can refuse a window because Vulkan cannot be loaded. The second attempt differs in that
    // one property, so a device that needs no Vulkan still gets its window.
    if (!Window)
    {
        GLog->Logf(NAME_Init, "SDL could not open a window for Vulkan: %s", SDL_GetError());
        SDL_SetBooleanProperty(Properties, SDL_PROP_WINDOW_CREATE_VULKAN_BOOLEAN, false);
        Window = SDL_CreateWindowWithProperties(Properties);
    }
    SDL_DestroyProperties(Properties);
    if (!Window)
        appErrorf("SDL could not open a window: %s", SDL_GetError());
    // The window carries a pointer back to its viewport, set before the window is shown.
    SDL_SetPointerProperty(SDL_GetWindowProperties(Window), VIEWPORT_WINDOW_PROPERTY, this);
    GuardX11Display(Window);
    // SDL3 sends text input events for a window after this call; without it typed characters would
    // not arrive as text.
    SDL_StartTextInput(Window);
    // HandleWindowEvent ignores a close request while Closing is set, so a newly opened window
    // must start with it cleared.
    Closing = 0;
    GLog->Log("Opened viewport");
    SDL_ShowWindow(Window);
}

void UWindowsViewport::ChooseRenderDevice(int32_t NewX, int32_t NewY)
{
    // Every step below runs only while RenDev is null, so a device that is already there is kept
    // and the first one that starts ends the search.
    const UBOOL Fullscreen = Client()->StartupFullscreen;
    // A temporary viewport has no window to draw to and takes the null device, at the size and
    // depth OpenWindow has just set.
    if (!RenDev && (BlitFlags & BLIT_Temporary))
        TryRenderDevice(NULL_DEVICE, SizeX, SizeY, ColorBytes, 0);
    if (!RenDev && !GIsEditor && !ParseParam(appCmdLine(), "nohard"))
        TryRenderDevice(GAME_DEVICE, NewX, NewY, -1, Fullscreen);
    // When the game's device did not start, the windowed one is tried in full screen first, then
    // in a window.
    if (!RenDev && !GIsEditor && Fullscreen)
        TryRenderDevice(WINDOWED_DEVICE, NewX, NewY, -1, 1);
    if (!RenDev)
        TryRenderDevice(WINDOWED_DEVICE, NewX, NewY, -1, 0);
    if (!RenDev && !(BlitFlags & BLIT_Temporary))
    {
        FString Configured;
        // The configured device has just failed, so its name is looked up here and passed over in
        // the fallback list, whatever its case.
        GConfig->GetString("Engine.Engine", "WindowedRenderDevice", Configured, nullptr);
        for (const char* Fallback : FALLBACK_DEVICES)
        {
            if (RenDev || appStricmp(Fallback, *Configured) == 0)
                continue;
            GLog->Logf(NAME_Init, "Trying %s", Fallback);
            TryRenderDevice(Fallback, NewX, NewY, -1, 0);
        }
    }
    if (!RenDev)
        appErrorf("Could not start the render device. The game needs a graphics driver with Vulkan 1.3 or Direct3D 12; "
                  "%s.log says more.",
                  GPackage);
}

URenderDevice* UWindowsViewport::TryRenderDevice(const char* ClassName, int32_t NewX, int32_t NewY,
                                                 int32_t NewColorBytes, UBOOL Fullscreen)
{
    // The old device goes before the new class is even looked up. After a failure the viewport has
    // no device, and the caller must try another or stop.
    if (RenDev)
    {
        RenDev->Exit();
        delete RenDev;
        RenDev = nullptr;
    }
    UWindowsClient* Owner = Client();
    if (NewX == -1)
        NewX = Fullscreen ? Owner->FullscreenViewportX : Owner->WindowedViewportX;
    if (NewY == -1)
        NewY = Fullscreen ? Owner->FullscreenViewportY : Owner->WindowedViewportY;
    // Full screen takes the configured depth, 32 bits giving 4 bytes; a window keeps the
    // viewport's present depth.
    if (NewColorBytes == -1)
        NewColorBytes = Fullscreen ? Owner->FullscreenColorBits / 8 : ColorBytes;
    if (UClass* Class = LoadClass(URenderDevice::StaticClass(), nullptr, ClassName, nullptr, LOAD_NoWarnDevice, nullptr))
        RenDev = StartRenderDevice(Class, NewX, NewY, NewColorBytes, Fullscreen);
    // The global follows RenDev on failure too, when both are null, so it does not keep pointing
    // at the deleted device.
    GRenderDevice = RenDev;
    return RenDev;
}

URenderDevice* UWindowsViewport::StartRenderDevice(UClass* Class, int32_t NewX, int32_t NewY, int32_t NewColorBytes,
                                                   UBOOL Fullscreen)
{
    // Events that arrive while the device starts are dropped, because Init may still fail and take
    // RenDev away again.
    FViewportHold Hold(this);
    check(Class->IsChildOf(URenderDevice::StaticClass()));
    auto* Device = static_cast<URenderDevice*>(ConstructObject(Class, this, NAME_None, 0, nullptr, GError));
    // Set before Init, so that viewport code run during the start, such as ResizeViewport, finds
    // the new device.
    RenDev = Device;
    if (!Device->Init(this, NewX, NewY, NewColorBytes, Fullscreen))
    {
        GLog->Log(LocalizeError("Failed3D", GZivAruPackage));
        // RenDev is cleared before the object is deleted, so it does not point at a dead device.
        RenDev = nullptr;
        delete Device;
        return nullptr;
    }
    return Device;
}
