// The subsystems that the engine objects (VoEngine.h) drive: the client with its viewports,
// canvas, console and input, the audio and render subsystems. Their owners give them their
// property lists and behaviour.
#pragma once

#include "VoClassSchema.h"
#include "VoEngine.h"
#include "VoEngineClasses.h"
#include "VoExec.h"
#include "VoOutputDevice.h"
#include "VoPointRegion.h"
#include "VoRenderDevice.h"
#include "VoSystemClass.h"

struct FSampleRecord;
struct FSceneFrame;
struct FScreenBox;
struct FTextureInfo;
struct FSpanBuffer;
class AActor;
class UConsole;

// A subsystem that understands no console command until its owner gives it some.
#define VO_DECLARE_PLAIN_SUBSYSTEM(TClass, TSuper)                                                             \
    class TClass : public TSuper                                                                               \
    {                                                                                                          \
        DECLARE_CLASS(TClass, TSuper)                                                                          \
                                                                                                               \
    public:                                                                                                    \
        VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)                                                                \
        UBOOL Exec(const char*, FOutputDevice&) override { return 0; }                                         \
    };                                                                                                         \
    VO_CLASS_SCHEMA_OF(TClass, VO_NO_PROPERTIES)

// The audio interface; the class that "ini:Engine.Engine.AudioDevice" names implements it.
// Its operations come in this slot order; every one is the implementation's. Main thread only.
class UAudioSubsystem : public USubsystem
{
    DECLARE_CLASS(UAudioSubsystem, USubsystem)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    UBOOL Exec(const char*, FOutputDevice&) override { return 0; }

    // Starts the audio device; false when it cannot, and the game runs without sound.
    virtual UBOOL Init() = 0;
    // The listener's viewport (may be null); setting one stops the sounds that play.
    virtual void SetViewport(UViewport* Viewport) = 0;
    // Once a drawn frame: the listener at Listener (the region is not used).
    virtual void Update(FPointRegion Region, FCoords& Listener) = 0;
    virtual void RegisterMusic(UMusic* Music) = 0;
    virtual void RegisterSound(USound* Sound) = 0;
    virtual void UnregisterSound(USound* Sound) = 0;
    virtual void UnregisterMusic(UMusic* Music) = 0;
    // Starts Sound in the slot Id of Actor (none for a sound of no actor) at Location, with a
    // volume of 0 to 1, the radius it is heard within, its pitch and the level time its
    // beginning plays at (-1 for now); true when a channel took it.
    virtual UBOOL PlaySound(AActor* Actor, int32_t Id, USound* Sound, FVector Location, float Volume, float Radius,
                            float Pitch, float StartTime) = 0;
    // Stops what the actor plays, as it is destroyed.
    virtual void StopSound(AActor* Actor) = 0;
    virtual UBOOL GetLowSoundQuality() = 0;
    virtual UViewport* GetViewport() = 0;
    // Once a drawn frame outside the editor: the listener's zone sound (the frame is not used).
    virtual void UpdateZoneEnvironment(FSceneFrame* Frame) = 0;
    // Draws the statistics.
    virtual void PostRender(FSceneFrame* Frame) = 0;

    // The device's setting "CenterAudioAroundPlayer": when off, a player pawn of the game with a
    // camera hears at its camera.
    virtual UBOOL IsAudioCenteredOnPlayer() const { return 1; }

    // Empties Samples (the implementation has released the records by then).
    void Destroy() override;

    // The bytes of sound the subsystem holds; the statistics add them to the memory in use.
    int32_t MemoryBytes = 0;
    // The sample records of the registered sounds, one for each (USound::Handle); the
    // implementation makes and frees them.
    TArray<FSampleRecord*> Samples;
};
VO_CLASS_SCHEMA_OF(UAudioSubsystem, VO_NO_PROPERTIES)
// The audio subsystem in use: set once its Init succeeds, null before and after it.
extern UAudioSubsystem* GAudio;
// A named command list that key bindings refer to by its name.
struct FInputAlias
{
    FName Alias;
    FString Command;
};

// Input keys 0 to 254 of the script enumeration EInputKey, which the actor class declares.
inline constexpr int32_t IK_MAX = 255;

// What the binding being run was triggered by.
enum EInputAction : int32_t
{
    IST_None = 0,
    IST_Press = 1,
    IST_Hold = 2,
    IST_Release = 3,
    IST_Axis = 4,
};

// The key bindings of one viewport: each key's binding string and the named aliases come from
// the user ini (section "Engine.Input"), through configurable properties that StaticInitInput
// places onto these members once at start-up, so every input object begins with the ini's
// aliases and bindings in its class defaults.
//
// The members are native only (script sees one native int array over them); the bindings and
// aliases sit in unions so that the C++ constructor leaves the values copied from the defaults
// alone. Main thread only.
class UInput : public USubsystem
{
    DECLARE_CLASS(UInput, USubsystem)

public:
    static constexpr int32_t MAX_ALIASES = 40;

    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    UInput() {}

    // The commands that drive the viewport actor's input properties (BUTTON, PULSE, TOGGLE,
    // AXIS), KEYNAME, KEYBINDING and the aliases (VoInputExec.cpp); 1 when handled, errors
    // included.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;
    void Destroy() override;
    // The key enumeration of the actor class, which names the keys.
    void ConstructFields();
    // The object part, then the key enumeration, which stays referenced.
    void Serialize(FArchive& Ar) override;

    // The operations of the input, in table order.
    // Binds the input to its viewport and resets it: "Input system initialized for %s".
    virtual void Init(UViewport* InViewport);
    // Keeps the key-down table: a press of a held key and a release of a free key are refused
    // (0); every other event is accepted (1).
    virtual UBOOL PreProcess(uint8_t Key, EInputAction InAction, float InDelta);
    // Runs the key's binding as the event's (Action and Delta hold it meanwhile); 0 when the
    // key is unbound.
    virtual UBOOL Process(FOutputDevice& Ar, int32_t Key, EInputAction InAction, float InDelta);
    // Once a frame while the game runs: every held key's binding as a hold of DeltaSeconds,
    // then the axes that the frame's AXIS commands summed become rates (x 20 / DeltaSeconds).
    // DeltaSeconds -1 runs no binding and zeroes the axes.
    virtual void ReadInput(float DeltaSeconds);
    // No key held, no binding running, the viewport actor's buttons and axes at 0, and the
    // viewport's own poll reset.
    virtual void ResetInput();
    // The key's name without "IK_"; "" outside 0-254, for None or a name of three characters or fewer.
    virtual FString GetKeyName(int32_t Key) const;
    // The key named "IK_" + Name; false when there is none.
    virtual UBOOL FindKeyName(const char* Name, int32_t& Key) const;
    // The viewport actor's button (byte) or axis (float) input property of that name, or null.
    virtual uint8_t* FindButtonName(AActor* Actor, const char* Name) const;
    virtual float* FindAxisName(AActor* Actor, const char* Name) const;
    // Runs a '|'-separated command list: on a press through the viewport's command handler,
    // on a release the "OnRelease" commands through it, otherwise through this Exec only.
    virtual void ExecInputCommands(const char* Commands, FOutputDevice& Ar);

    // Declares the configurable aliases and one binding per named key on the input class and
    // loads the user ini into its defaults; once, before any viewport exists.
    static void StaticInitInput();

    union { FInputAlias Aliases[MAX_ALIASES]; };
    union { FString Bindings[IK_MAX]; }; // empty: unbound
    UViewport* Viewport;
    UEnum* InputKeys;
    int32_t Action; // EInputAction of the binding being run
    float Delta;
    uint8_t KeyDown[IK_MAX];
};
VO_CLASS_SCHEMA_OF(UInput, VO_NO_PROPERTIES)
class AZoneInfo;

// The scene renderer's interface: the game engine creates the renderer that
// "ini:Engine.Engine.Render" names and calls it once per drawn viewport frame: the fog zone, a
// master frame, PreRender, DrawWorld, PostRender, FinishMasterFrame. The canvas makes frames,
// draws actors and projects through it too. Its operations come in this slot order.
class URenderBase : public USubsystem
{
    DECLARE_CLASS(URenderBase, USubsystem)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    UBOOL Exec(const char*, FOutputDevice&) override { return 0; }

    // Stores the engine; a renderer adds its own start.
    virtual void Init(UEngine* InEngine) { Engine = InEngine; }
    virtual void PreRender(FSceneFrame* Frame) = 0;
    virtual void PostRender(FSceneFrame* Frame) = 0;
    // The top frame of a viewport frame; Parent is not used.
    virtual FSceneFrame* CreateMasterFrame(UViewport* Viewport, const FVector& Location, const FRotator& Rotation,
                                           void* Parent) = 0;
    // A frame seen through a portal of Parent, open on Span's pixels; an equal child of
    // Parent is reused. ScreenBox (may be null) narrows the view to those pixels.
    virtual FSceneFrame* CreateChildFrame(FSceneFrame* Parent, FSpanBuffer* Span, ULevel* Level, int32_t PortalSurf,
                                          int32_t StartZone, float MirrorSign, const FPlane& PortalPlane,
                                          const FCoords& Coords, const FScreenBox* ScreenBox) = 0;
    virtual void FinishMasterFrame() = 0;
    virtual void DrawWorld(FSceneFrame* Frame) = 0;
    virtual void DrawActor(FSceneFrame* Frame, AActor* Actor) = 0;
    // The frame's distance-fog depth clip, and handing its fog to the device.
    virtual void SetupZoneFog(FSceneFrame* Frame) = 0;
    virtual void ApplyZoneFog(FSceneFrame* Frame) = 0;
    // The zone whose distance fog applies to a view from the zone: the zone info when it has
    // fog, else the level info.
    virtual AZoneInfo* GetFogZoneInfo(ULevel* Level, int32_t Zone) = 0;
    // The navigation network as lines.
    virtual void DrawPaths(FSceneFrame* Frame) = 0;
    // World to screen; Scale may be null. Screen to world (orthographic views only).
    virtual UBOOL Project(FSceneFrame* Frame, const FVector& Point, float& ScreenX, float& ScreenY, float* Scale) = 0;
    virtual UBOOL Deproject(FSceneFrame* Frame, int32_t ScreenX, int32_t ScreenY, FVector& Point) = 0;
    // Whether Box can be seen in Frame (and, with Span, on one of its open pixels).
    virtual UBOOL IsBoxVisible(FSceneFrame* Frame, const FBox& Box, const FSpanBuffer* Span, FScreenBox& Out) = 0;
    // The surfaces seen from the viewport actor's place in the six axis directions.
    virtual void GatherVisibleFromPoint(UViewport* Viewport, TArray<int32_t>& Surfaces) = 0;
    // A light's colour and brightness (0..1) at this moment; with Animate clear every light
    // is steady.
    virtual void LightTypeBrightness(UBOOL Animate, AActor* Light, float& Brightness, FPlane& Color) = 0;
    // Uploads the level's textures through the viewport's render device.
    virtual void Precache(UViewport* Viewport) = 0;
    virtual void DrawCircle(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, const FVector& Center,
                            float Radius) = 0;
    virtual void DrawBox(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, const FVector& Min,
                         const FVector& Max) = 0;

    UEngine* Engine = nullptr;
};
VO_CLASS_SCHEMA_OF(URenderBase, VO_NO_PROPERTIES)

using KViewportObject = KObject<UViewport, FCppName{"UViewport"}>;

// The client's display settings. Each switch is a 32-bit word with its bool in bit 0, which the
// static constructor declares as a bool setting (ini values True and False). A package lays a
// run of bools out in one word, so no package declares this class: it stays compiled-in, with
// the settings and defaults of its static constructor.
#define VO_PROPERTIES_UClient(V, B, BOOLS)                                                                     \
    V(Object, UEngine, Engine, 1, 0, N)                                                                        \
    V(Array, KViewportObject, Viewports, 1, 0, N)                                                              \
    V(Int, _, BlitCycles, 1, 0, N)                                                                             \
    V(Int, _, CaptureMouse, 1, CPF_Config, N)                                                                  \
    V(Int, _, CurvedSurfaces, 1, CPF_Config, N)                                                                \
    V(Int, _, ScreenFlashes, 1, CPF_Config, N)                                                                 \
    V(Int, _, NoLighting, 1, CPF_Config, N)                                                                    \
    V(Int, _, Decals, 1, CPF_Config, N)                                                                        \
    V(Int, _, WindowedViewportX, 1, CPF_Config, N)                                                             \
    V(Int, _, WindowedViewportY, 1, CPF_Config, N)                                                             \
    V(Int, _, WindowedColorBits, 1, CPF_Config, N)                                                             \
    V(Int, _, FullscreenViewportX, 1, CPF_Config, N)                                                           \
    V(Int, _, FullscreenViewportY, 1, CPF_Config, N)                                                           \
    V(Int, _, FullscreenColorBits, 1, CPF_Config, N)                                                           \
    V(Float, _, Brightness, 1, CPF_Config, N)                                                                  \
    V(Float, _, MipFactor, 1, CPF_Config, N)                                                                   \
    V(Byte, _, TextureDetail, 1, CPF_Config, N)                                                                \
    V(Byte, _, SkinDetail, 1, CPF_Config, N)                                                                   \
    V(Float, _, MinDesiredFrameRate, 1, CPF_Config, N)                                                         \
    V(Int, _, ProjectedShadows, 1, CPF_Config, N)                                                              \
    V(Int, _, GameDetail, 1, CPF_Config, N)                                                                    \
    V(Int, _, ForceTextureReduce, 1, CPF_Config, N)                                                            \
    V(Int, _, DistanceFogging, 1, CPF_Config, N)                                                               \
    V(Int, _, HorPlusFOV, 1, CPF_Config, N)                                                                    \
    V(Int, _, MenusAt4By3, 1, CPF_Config, N)                                                                   \
    V(Float, _, MaxFrameRate, 1, CPF_Config, N)                                                                \
    V(Int, _, OptionsScale, 1, CPF_Config, N)                                                                  \
    V(Byte, _, Metrics, 1, CPF_Config, N)

// The owner of the local viewports and of the game's display settings; each viewport's outer
// is its client. Exactly one client lives at a time: GClient points at it from its
// construction to its Destroy.
class UClient : public UObject
{
    DECLARE_CLASS(UClient, UObject)

public:
    // Metrics levels of the enumeration "MetricsLevels".
    static constexpr uint8_t METRICS_Off = 0;
    static constexpr uint8_t METRICS_High = 2;

    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UClient)

    // Declares the settings of categories "Client" and "Display" in their order, and the
    // enumerations "Details" and "MetricsLevels"; HorPlusFOV and MenusAt4By3 default to on.
    static void StaticConstructor(UObject* DefaultObject);
    // Becomes the global client.
    void ConstructFields();

    void Destroy() override;
    // The object part, then the viewports as a counted array of references.
    void Serialize(FArchive& Ar) override;
    // Brings the settings back into their ranges after an edit.
    void PostEditChange() override;

    // Stores the engine; a client adds its own start.
    virtual void Init(UEngine* InEngine) { Engine = InEngine; }
    // Lets every viewport's render device drop its cached textures.
    virtual void Flush();
    // Each viewport redraws through the engine's Draw.
    virtual void Tick() = 0;
    // A new viewport, appended to Viewports.
    virtual UViewport* NewViewport(FName Name) = 0;
    // BRIGHTNESS and METRICS; the platform client's Exec comes here for them.
    virtual UBOOL Exec(const char* Cmd, FOutputDevice& Ar);

private:
    UBOOL ExecBrightness();
    UBOOL ExecMetrics(const char* Args, FOutputDevice& Ar);
};
VO_CLASS_SCHEMA(UClient)

// The client that exists, or null.
extern UClient* GClient;

// Whatever owns a player pawn: a local viewport or a network connection. Both are output
// devices (the viewport's text goes to its console, the connection's to its peer) and run
// console commands on behalf of their pawn. Script sees the two interface tables as slots.
#define VO_PROPERTIES_UPlayer(V, B, BOOLS)                                                                     \
    V(Base, FOutputDevice, vfOut, 1, CPF_Native | CPF_Const, N)                                                \
    V(Base, FExec, vfExec, 1, CPF_Native | CPF_Const, N)                                                       \
    V(Object, APlayerPawn, Actor, 1, CPF_Const, N)                                                             \
    V(Object, UConsole, Console, 1, CPF_Const, N)                                                              \
    V(Int, _, MouseFlags, 1, 0, N) /* chosen: a word of flag bits */                                           \
    V(Int, _, CurrentNetSpeed, 1, 0, N)                                                                        \
    V(Int, _, InternetSpeed, 1, CPF_Config, N)                                                                 \
    V(Int, _, LanSpeed, 1, CPF_Config, N)                                                                      \
    V(Byte, _, SelectedCursor, 1, 0, N)

class UPlayer : public UObject, public FOutputDevice, public FExec
{
    DECLARE_CLASS(UPlayer, UObject)

public:
    using Interfaces = TInterfaceList<FOutputDevice, FExec>;
    // MouseFlags: the system mouse is free (not captured by the viewport).
    static constexpr int32_t MOUSE_Free = 1;
    // MouseFlags: the viewport shows a system cursor.
    static constexpr int32_t MOUSE_ShowCursor = 2;
    // MouseFlags: the game engine does not precache on this viewport.
    static constexpr int32_t MOUSE_NoPrecache = 4;

    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UPlayer)

    using UObject::Serialize;
    using FOutputDevice::Serialize;
    // While the game runs, a player that goes takes its pawn with it: no pawn is left
    // pointing at a player that is gone.
    void Destroy() override;
    // The per-frame input poll.
    virtual void ReadInput(float DeltaSeconds) = 0;
    // A console command on behalf of the pawn, offered in turn to its level, its game info's
    // script, its HUD, the pawn itself, its inventory and the engine; 0 without a pawn.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;
};
VO_CLASS_SCHEMA(UPlayer)

// The record the renderer pushes around everything it draws for one pickable thing; its
// kinds add what they pick.
struct HHitProxy
{
    int32_t Size = 0; // set by UViewport::PushHit
};

class UCanvas;
class UConsole;
class UInput;

// A local window onto the game: it owns the canvas, the input, the console and the render
// device of one window, locks the device around each drawn frame, keeps the hit stack, answers
// the viewport's console commands and writes screenshots. The platform's viewport supplies the
// window, the mouse and the input poll. Native only after the player's script properties.
class UViewport : public UPlayer
{
    DECLARE_CLASS(UViewport, UPlayer)

public:
    // Caps: the desktop has 16 bits a pixel or fewer.
    static constexpr uint32_t CC_Mask16Bit = 1;
    // BlitFlags: full screen; temporary (a pixel buffer, no window).
    static constexpr uint32_t BLIT_Fullscreen = 0x1;
    static constexpr uint32_t BLIT_Temporary = 0x2;

    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    UViewport() {}
    // Joins its client's viewports and makes its canvas and input from the classes that
    // "ini:Engine.Engine.Canvas" and "ini:Engine.Engine.Input" name.
    void ConstructFields();

    // Lets go of the audio listener (when it is this viewport), the window, the input,
    // console, canvas and render device, and leaves its client.
    void Destroy() override;
    // The player part, then the console, the further reference, canvas, render device, input.
    void Serialize(FArchive& Ar) override;
    // The text goes to the console, when there is one.
    void Serialize(const char* Text, FName Event) override;
    // The viewport's commands (VoViewportExec.cpp): the input and the render device first,
    // then its own table, then the console's script and the player's chain.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;
    // The platform's poll (unless the harness supplies the input), then the input's frame.
    void ReadInput(float DeltaSeconds) override;

    // The operations of the platform viewports, in table order.
    // Stores the drag state and returns the old one; while the game runs a change tells the
    // engine's mouse (button codes 8 and 16).
    virtual UBOOL SetDrag(UBOOL NewDrag);
    virtual UBOOL IsFullscreen() = 0;
    // Starts a frame on the render device; false when the frame cannot be drawn.
    virtual UBOOL Lock(FPlane FlashScale, FPlane FlashFog, FPlane ScreenClear, uint32_t RenderLockFlags,
                       uint8_t* HitData, int32_t* HitSize);
    // -1 keeps a size or depth.
    virtual UBOOL ResizeViewport(uint32_t BlitFlags, int32_t NewX, int32_t NewY, int32_t NewColorBytes) = 0;
    // Ends the frame; every pushed hit must have been popped.
    virtual void Unlock(UBOOL Blit);
    virtual void SetMouseCursor() = 0;
    virtual void UpdateWindowTitle() = 0;
    // -1 for a default position or size.
    virtual void OpenWindow(void* ParentWindow, UBOOL Temporary, int32_t NewX, int32_t NewY, int32_t OpenX,
                            int32_t OpenY) = 0;
    virtual void CloseWindow() = 0;
    // The platform's own input poll; Reset lets go of every key.
    virtual void UpdateInput(UBOOL Reset) = 0;
    virtual void* GetWindow() = 0;
    // A slot of the platform viewports that none of them gives a meaning: 0.
    virtual int32_t ReservedQuery() { return 0; }
    virtual void SetMouseCapture(UBOOL Capture, UBOOL Clip, UBOOL FocusOnly) = 0;
    virtual void Repaint(UBOOL Blit) = 0;

    // The hit stack of a frame drawn for picking.
    void PushHit(HHitProxy& Hit, int32_t Size);
    void PopHit(UBOOL Force);
    // Reads the drawn frame back through the render device and writes it as a BMP file of 24
    // (from a 32-bit frame) or 16 bits a pixel; whether the whole file was written.
    UBOOL SaveScreenShot(const char* Filename, int32_t BitsPerPixel = 32);
    // "Now" for the viewport's times: the harness's fixed frame time while it runs.
    static double Now();

    UCanvas* Canvas = nullptr;
    UInput* Input = nullptr;
    URenderDevice* RenDev = nullptr;
    double LastUpdateTime = 0.0;
    int32_t SizeX = 0; // always even
    int32_t SizeY = 0;
    int32_t ColorBytes = 0; // 2 or 4
    int32_t FrameCount = 0;
    uint32_t Caps = 0;
    // How the platform viewport presents its frames (BLIT_...); the base keeps it so that a
    // device can tell a temporary viewport.
    uint32_t BlitFlags = 0;
    UBOOL HasFocus = 0;
    UBOOL Dragging = 0;
    uint32_t LockFlags = 0;
    uint32_t LockPolyFlags = 0;
    double CurrentTime = 0.0;
    UBOOL HitTesting = 0;
    TArray<int32_t> HitSizes;
    UObject* FurtherReference = nullptr; // reported to the collector; nothing reads it
    FString TravelURL;
    int32_t TravelType = 0; // ETravelType of TravelURL
    int32_t bTravelItems = 0;
    int32_t PointerX = 0;
    int32_t PointerY = 0;
    // Its actor's view while a level is replaced (ULevel::RememberActors, ReconcileActors).
    struct FRememberedView
    {
        float OrthoZoom = 0.0f;
        float FovAngle = 0.0f;
        int32_t ShowFlags = 0;
        int32_t RendMap = 0;
        float Misc1 = 0.0f;
        float Misc2 = 0.0f;
    } RememberedView;

private:
    // "EXEC" file: each line of the text file as a command of this viewport.
    void ExecFile(const char* Stream, FOutputDevice& Ar);
    // NETSPEED and LANSPEED: the configured speed, and the server connection's when it fits.
    void ExecNetSpeed(int32_t Speed, bool bLan);
    // The "REPORT" text for the clipboard.
    FString Report() const;
    // "SHOT": the first free "Shot%04i.bmp", and where it was written.
    void ExecShot(FOutputDevice& Ar);
    // The table of the viewport's own commands; 0 when the line is none of them.
    UBOOL ExecViewportCommand(const char* Cmd, FOutputDevice& Ar);
};
VO_CLASS_SCHEMA_OF(UViewport, VO_NO_PROPERTIES)

// The canvas's drawing state, as script declares it.
#define VO_PROPERTIES_UCanvas(V, B, BOOLS)                                                                     \
    V(Object, UFont, Font, 1, 0, N)                                                                            \
    V(Float, _, SpacingX, 1, 0, N)                                                                             \
    V(Float, _, SpacingY, 1, 0, N)                                                                             \
    V(Float, _, ClipOriginX, 1, 0, N)                                                                          \
    V(Float, _, ClipOriginY, 1, 0, N)                                                                          \
    V(Float, _, ClipWidth, 1, 0, N)                                                                            \
    V(Float, _, ClipHeight, 1, 0, N)                                                                           \
    V(Float, _, PenX, 1, 0, N)                                                                                 \
    V(Float, _, PenY, 1, 0, N)                                                                                 \
    V(Float, _, Depth, 1, 0, N)                                                                                \
    V(Byte, _, DrawStyle, 1, 0, N)                                                                             \
    V(Float, _, LineHeight, 1, 0, N)                                                                           \
    V(Struct, FColor, TintColor, 1, 0, N)                                                                      \
    V(Int, _, CanvasFlags, 1, 0, N) /* chosen: a word of flag bits */                                          \
    V(Int, _, FullWidth, 1, 0, N)                                                                              \
    V(Int, _, FullHeight, 1, 0, N)                                                                             \
    V(Object, UFont, PresetFonts, 4, 0, N)                                                                     \
    V(Object, UViewport, Viewport, 1, 0, N)                                                                    \
    V(Slot, FSceneFrame*, FramePtr, 1, 0, N)                                                                   \
    V(Slot, URenderBase*, RenderPtr, 1, 0, N)

// The 2-D drawing surface of a viewport: pen, clip region, font, colour and style for the HUD,
// the console and the script menus. Each frame the engine hands it the frame to draw into.
//
// Menus may be confined to a centred 4:3 area of a wide frame: the menu margin (pixels on each
// side, 0 when not confined) and the full width it replaced are process-wide, as is the GUI
// scale's cache of the script window classes. Main thread only.
class UCanvas : public UObject
{
    DECLARE_CLASS(UCanvas, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UCanvas)

    // The operations of the canvas, in table order.
    // Binds the canvas to the viewport that owns it.
    virtual void Init(UViewport* InViewport) { Viewport = InViewport; }
    // Resets the drawing state through script, then takes the frame and its size.
    virtual void Update(FSceneFrame* Frame);
    // Texels U, V, UL x VL of Texture (in its own size) onto the frame at X, Y, XL x YL, cut to
    // the frame; X is shifted by the text shift. Texture must exist.
    virtual void DrawTile(UTexture* Texture, float X, float Y, float XL, float YL, float U, float V, float UL,
                          float VL, FSpanBuffer* Span, float Z, FPlane Color, FPlane Fog, uint32_t PolyFlags);
    // The whole texture as one tile.
    virtual void DrawIcon(UTexture* Texture, float X, float Y, float XL, float YL, FSpanBuffer* Span, float Z,
                          FPlane Color, FPlane Fog, uint32_t PolyFlags);
    // The texture repeated from the origin OrgX, OrgY at Scale texels a pixel.
    virtual void DrawPattern(UTexture* Texture, float X, float Y, float XL, float YL, float Scale, float OrgX,
                             float OrgY, FSpanBuffer* Span, float Z, FPlane Color, FPlane Fog, uint32_t PolyFlags);
    // The size the formatted text takes when laid out at the pen; nothing is drawn.
    virtual void MeasureWrappedTextf(UFont* InFont, int32_t& XL, int32_t& YL, const char* Fmt, ...) VO_PRINTF(5, 6);
    // Lays the formatted text out at the pen and draws it, moving the pen below it.
    virtual void DrawWrappedTextf(UFont* InFont, UBOOL bCenter, const char* Fmt, ...) VO_PRINTF(4, 5);
    // A new clip region, with the pen at its left edge.
    virtual void SetClip(int32_t X, int32_t Y, int32_t XL, int32_t YL);

    // Lays Text out in lines that fit the clip width from the pen on, draws them unless Style
    // (a DrawStyle) is 0 and moves the pen below them; XL, YL receive the size. Only the
    // text before its first newline is laid out.
    void DrawWrappedText(int32_t Style, int32_t& XL, int32_t& YL, UFont* InFont, UBOOL bCenter, const char* Text);
    // The same at Scale: every line starts at the pen's X on entry.
    void DrawWrappedTextScaled(int32_t Style, int32_t& XL, int32_t& YL, UFont* InFont, UBOOL bCenter,
                               const char* Text, float Scale);
    // One line of glyphs at X, Y (clip space), cut to the clip region with bClip; with
    // bAmpersand "&x" underlines x and "&&" draws '&'. Returns the width drawn.
    int32_t DrawGlyphString(uint32_t PolyFlags, UFont* InFont, int32_t X, int32_t Y, const char* Text, FPlane Color,
                            UBOOL bClip, UBOOL bAmpersand);
    int32_t DrawScaledGlyphString(uint32_t PolyFlags, UFont* InFont, int32_t X, int32_t Y, const char* Text,
                                  FPlane Color, UBOOL bClip, UBOOL bAmpersand, float Scale);
    // One locked glyph rectangle at X, Y (clip origin added, text shift not yet), cut to the frame.
    void DrawScaledGlyphTile(uint32_t PolyFlags, FTextureInfo& Info, float X, float Y, float XL, float YL, float U,
                             float V, float UL, float VL, FPlane Color);
    // The font text is drawn in: the third and fourth preset fonts give way to the second
    // outside the language "INT", when there is a second.
    UFont* FontForLanguage(UFont* InFont) const;
    // The tint colour as drawing takes it.
    FPlane TintPlane() const;

    // Confines the canvas to a centred 4:3 area while menus draw on a wider frame (when the
    // client asks for it), or gives the full width back.
    void ApplyMenusAt4By3(UBOOL bOn);
    // Chooses the script window system's GUI scale for WindowObject's root window, and caches
    // the window classes that the text natives read the scale through.
    void UpdateGUIScale(UObject* WindowObject);
    // The GUI scale that text drawn for Caller uses: its root window's scale, at least 1, when
    // Caller is a window of the cached classes; 1 otherwise.
    static float GUIScaleOf(UObject* Caller);

    static int32_t MenuMargin;     // pixels left and right of the 4:3 area
    static int32_t SavedFullWidth; // the full width while menus are confined
    // Pixels added to every X the glyph routines and DrawTile draw at: the menu margin while a
    // drawing native runs, 0 otherwise, so that the renderer's own text is not shifted.
    static int32_t TextShift;
};
VO_CLASS_SCHEMA(UCanvas)
// The console as script declares it: the table of its output-device base, its viewport, the
// strings its script keeps (the typed line, the history, the 64 message lines, five texts
// of its own), which message line is the newest, and how far the view is shrunk and covered.
// The three switches before bHideWorld are script's alone.
#define VO_PROPERTIES_UConsole(V, B, BOOLS)                                                                    \
    V(Base, FOutputDevice, vtblOut, 1, CPF_Native | CPF_Const, N)                                              \
    V(Object, UViewport, Viewport, 1, CPF_Const, N)                                                            \
    V(Str, _, TypedStr, 1, 0, N)    /* chosen name */                                                          \
    V(Str, _, History, 16, 0, N)    /* chosen name */                                                          \
    V(Int, _, NewestLine, 1, 0, N)                                                                             \
    V(Str, _, MsgText, 64, 0, N)    /* chosen name */                                                          \
    V(Int, _, ShrinkSteps, 1, 0, N)                                                                            \
    V(Int, _, CoveredLines, 1, 0, N)                                                                           \
    V(Int, _, BorderRows, 1, 0, N)                                                                             \
    V(Int, _, BorderColumns, 1, 0, N)                                                                          \
    V(Float, _, CoverFraction, 1, 0, N)                                                                        \
    V(Float, _, SavedFrameX, 1, 0, N)                                                                          \
    V(Float, _, SavedFrameY, 1, 0, N)                                                                          \
    BOOLS(B(bScriptSwitch0, 0) B(bScriptSwitch1, 0) B(bScriptSwitch2, 0) B(bHideWorld, 0)) /* chosen names */  \
    V(Str, _, StatusTexts, 5, 0, N) /* chosen name */

// The native half of the in-game console that each viewport owns: it sees every frame before
// and after the world is drawn, may shrink the view or hide the world, sees every key before
// the bindings (its script events "KeyType" and "KeyEvent"), and every line written to it
// reaches its script as the event "Message". One frame is saved at a time: PreRender and
// PostRender of a frame pair up. Main thread only.
class UConsole : public UObject, public FOutputDevice
{
    DECLARE_CLASS(UConsole, UObject)

public:
    using Interfaces = TInterfaceList<FOutputDevice>;
    static constexpr int32_t MESSAGE_LINES = 64;

    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UConsole)

    // Empties every string the console holds.
    void Destroy() override;

    // The operations of the console, in table order.
    // Checks the script class's size, binds the viewport, shows the newest of the message
    // lines at full view, and starts its script states.
    virtual void Init(UViewport* InViewport);
    // Ticks the script, saves the frame and shrinks the view by ShrinkSteps around its centre.
    virtual void PreRender(FSceneFrame* Frame);
    // Puts the saved frame back and notes its size.
    virtual void PostRender(FSceneFrame* Frame);
    // False while the console hides the world.
    virtual UBOOL ShouldDrawWorld() { return !bHideWorld; }

    using UObject::Serialize;
    void Serialize(const char* Text, FName Event) override;
};
VO_CLASS_SCHEMA(UConsole)
