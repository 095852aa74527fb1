// The SDL client of package ZivAru: it starts SDL's video and gamepad subsystems, reports the
// displays, makes SDL viewports, opens one joystick or gamepad for the input poll, repaints the
// real-time viewport each tick and shuts SDL down. Main thread only.
#pragma once

#include "VoClassSchema.h"
#include "VoClientClasses.h"

struct SDL_Gamepad;
struct SDL_Joystick;
class UWindowsClient;
class UWindowsViewport;

// C(Class, Super, ClassFlags, Within, Config, StaticConstructor), as VO_ENGINE_CLASSES.
#define VO_ZIVARU_CLASSES(C)                                                                                   \
    C(UWindowsClient, UClient, CLASS_Config | CLASS_NeverSaved, UObject, System, Own)                          \
    C(UWindowsViewport, UViewport, CLASS_NeverSaved, UWindowsClient, System, Empty)

// The package name text of every record of the ZivAru package.
extern char GZivAruPackage[];

// The nine settings in their ini order; the bools that follow each other share a 32-bit word,
// a bit each, as script packs them.
#define VO_PROPERTIES_UWindowsClient(V, B, BOOLS)                                                              \
    BOOLS(B(UseJoystick, CPF_Config) B(StartupFullscreen, CPF_Config) B(DeadZoneXYZ, CPF_Config)              \
              B(DeadZoneRUV, CPF_Config) B(InvertVertical, CPF_Config))                                       \
    V(Float, _, ScaleXYZ, 1, CPF_Config, N)                                                                    \
    V(Float, _, ScaleRUV, 1, CPF_Config, N)                                                                    \
    BOOLS(B(UseGamepad, CPF_Config) B(RawMouse, CPF_Config))                                                   \
    V(Slot, SDL_Joystick*, Joystick, 1, CPF_Native | CPF_Const, N)                                             \
    V(Slot, SDL_Gamepad*, Gamepad, 1, CPF_Native | CPF_Const, N)                                               \
    V(Int, _, JoysticksStarted, 1, CPF_Native | CPF_Const, N) /* chosen */

class UWindowsClient : public UClient
{
    DECLARE_CLASS(UWindowsClient, UClient)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UWindowsClient)

    // Declares the nine settings of categories "Display" and "Joystick" in their order;
    // UseGamepad and RawMouse default to on.
    static void StaticConstructor(UObject* DefaultObject);

    // Closes the joystick, stops SDL's joysticks and video, lets every viewport's device go:
    // "SDL client shut down".
    void Destroy() override;
    // The audio subsystem first, then every viewport from the last to the first.
    void ShutdownAfterError() override;
    // The mouse's scaling hint, and the joystick subsystem started or stopped as the settings
    // and the command line want it.
    void PostEditChange() override;

    // Starts SDL's video and logs the version, the displays and the settings.
    void Init(UEngine* InEngine) override;
    // Rescans the joysticks when asked, deletes a viewport left without a window (one a tick)
    // and repaints the real-time viewport updated longest ago.
    void Tick() override;
    UViewport* NewViewport(FName Name) override;

    // Shows or hides the windows of the viewports whose actor shows all of ShowFlags.
    void ShowViewportWindows(uint32_t ShowFlags, UBOOL DoShow);
    // Gives Viewport (may be null) the focus and takes it from every other viewport.
    void MakeCurrent(UViewport* Viewport);

    // Closes the open gamepad or joystick.
    void CloseJoystick();
    // Opens the first gamepad, or another joystick when UseJoystick is set, while none is open.
    void OpenJoystick();
};
VO_CLASS_SCHEMA(UWindowsClient)
