// The subsystems that the engine objects (VoEngine.h) drive: the client with its viewports,
// canvas, console and input, the audio and render subsystems. Their owners give them their
// property lists and behaviour.
#pragma once

#include "VoClassSchema.h"
#include "VoEngine.h"
#include "VoEngineClasses.h"
#include "VoOutputDevice.h"
#include "VoPointRegion.h"
#include "VoRenderDevice.h"
#include "VoSystemClass.h"

struct FSceneFrame;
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
    virtual UBOOL CenterAudioAroundPlayer() const { return 1; }

    // The bytes of sound the subsystem holds; the statistics add them to the memory in use.
    int32_t MemoryBytes = 0;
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

    // Keeps the key-down table: a press of a held key and a release of a free key are refused
    // (0); every other event is accepted (1).
    UBOOL PreProcess(uint8_t Key, EInputAction InAction, float InDelta);
    // Runs the key's binding as the event's (Action and Delta hold it meanwhile); 0 when the
    // key is unbound.
    UBOOL Process(FOutputDevice& Ar, int32_t Key, EInputAction InAction, float InDelta);
    // Runs a '|'-separated command list: on a press through the viewport's command handler,
    // on a release the "OnRelease" commands through it, otherwise through this Exec only.
    void ExecInputCommands(const char* Commands, FOutputDevice& Ar);

    // The key's name without "IK_"; "" outside 0-254, for None or a name of three characters or fewer.
    FString GetKeyName(int32_t Key) const;
    // The key named "IK_" + Name; false when there is none.
    UBOOL FindKeyName(const char* Name, int32_t& Key) const;
    // The viewport actor's button (byte) or axis (float) input property of that name, or null.
    uint8_t* FindButtonName(AActor* Actor, const char* Name) const;
    float* FindAxisName(AActor* Actor, const char* Name) const;

    // Binds the input to its viewport and resets it: "Input system initialized for %s".
    void Init(UViewport* InViewport);
    // The state part of resetting the input: no key held, no binding running, and every
    // button and axis input property of the viewport's actor (when it has one) at 0.
    void ResetInputState(UObject* ViewportActor);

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
// "ini:Engine.Engine.Render" names and calls it once per drawn viewport frame: a master frame,
// PreRender, DrawWorld, PostRender, FinishMasterFrame.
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
    virtual FSceneFrame* CreateMasterFrame(UViewport* Viewport, const FVector& Location, const FRotator& Rotation,
                                           void* Parent) = 0;
    virtual void FinishMasterFrame() = 0;
    virtual void DrawWorld(FSceneFrame* Frame) = 0;
    // The zone whose distance fog applies to a view from the zone: the zone info when it has
    // fog, else the level info.
    virtual AZoneInfo* GetFogZoneInfo(ULevel* Level, int32_t Zone) = 0;
    // Uploads the level's textures through the viewport's render device.
    virtual void Precache(UViewport* Viewport) = 0;

    UEngine* Engine = nullptr;
};
VO_CLASS_SCHEMA_OF(URenderBase, VO_NO_PROPERTIES)

using KViewportObject = KObject<UViewport, FCppName{"UViewport"}>;

// The client's display settings. The bool switches are a 32-bit word each, which script bools
// (packed into shared words) cannot give, so script declares them as ints (chosen): their ini
// values are 0 and 1.
#define VO_PROPERTIES_UClient(V, B, BOOLS)                                                                     \
    V(Object, UEngine, Engine, 1, 0, N)                                                                        \
    V(Array, KViewportObject, Viewports, 1, 0, N)                                                              \
    V(Int, _, BlitCycles, 1, 0, N)                                                                             \
    V(Int, _, CaptureMouse, 1, CPF_Config, N) /* chosen */                                                     \
    V(Int, _, CurvedSurfaces, 1, CPF_Config, N) /* chosen */                                                   \
    V(Int, _, ScreenFlashes, 1, CPF_Config, N) /* chosen */                                                    \
    V(Int, _, NoLighting, 1, CPF_Config, N) /* chosen */                                                       \
    V(Int, _, Decals, 1, CPF_Config, N) /* chosen */                                                           \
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
    V(Int, _, ProjectedShadows, 1, CPF_Config, N) /* chosen */                                                 \
    V(Int, _, GameDetail, 1, CPF_Config, N) /* chosen */                                                       \
    V(Int, _, ForceTextureReduce, 1, CPF_Config, N) /* chosen */                                               \
    V(Int, _, DistanceFogging, 1, CPF_Config, N) /* chosen */                                                  \
    V(Int, _, HorPlusFOV, 1, CPF_Config, N) /* chosen */                                                       \
    V(Int, _, MenusAt4By3, 1, CPF_Config, N) /* chosen */                                                      \
    V(Float, _, MaxFrameRate, 1, CPF_Config, N)                                                                \
    V(Int, _, OptionsScale, 1, CPF_Config, N)                                                                  \
    V(Byte, _, Metrics, 1, CPF_Config, N)

// The owner of the local viewports and of the game's display settings; each viewport's outer
// is its client.
class UClient : public UObject
{
    DECLARE_CLASS(UClient, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UClient)

    // Stores the engine; a client adds its own start.
    virtual void Init(UEngine* InEngine) { Engine = InEngine; }
    // Lets every viewport's render device drop its cached textures.
    virtual void Flush();
    // Each viewport redraws through the engine's Draw.
    virtual void Tick() = 0;
    // A new viewport, appended to Viewports.
    virtual UViewport* NewViewport(FName Name) = 0;
    // The client's console commands; the platform client answers them.
    virtual UBOOL Exec(const char* /*Cmd*/, FOutputDevice& /*Ar*/) { return 0; }
};
VO_CLASS_SCHEMA(UClient)

// Whatever owns a player pawn: a local viewport or a network connection.
class UPlayer : public UObject
{
    DECLARE_CLASS(UPlayer, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // The UObject part, then the pawn, so that the collector sees it.
    void Serialize(FArchive& Ar) override;
    // While the game runs, a player that goes takes its pawn with it: no pawn is left
    // pointing at a player that is gone.
    void Destroy() override;
    // The per-frame input poll; a network connection has none of its own.
    virtual void ReadInput(float /*DeltaSeconds*/) {}
    // A console command run on behalf of the pawn; a network connection takes none.
    virtual UBOOL Exec(const char* /*Cmd*/, FOutputDevice& /*Ar*/) { return 0; }

    APlayerPawn* Actor = nullptr; // the pawn this player controls, set by APlayerPawn::AttachPlayer
};
VO_CLASS_SCHEMA_OF(UPlayer, VO_NO_PROPERTIES)
class UCanvas;
class UConsole;
class UInput;

// A local window onto the game: it owns the canvas, the input, the console and the render
// device of one window and locks the device around each drawn frame. The platform's
// viewport supplies the window, the mouse and the input poll. Native only after the player's
// script properties.
class UViewport : public UPlayer
{
    DECLARE_CLASS(UViewport, UPlayer)

public:
    // MouseFlags: the viewport shows a system cursor.
    static constexpr uint32_t MOUSE_ShowCursor = 2;
    // MouseFlags: the game engine does not precache on this viewport.
    static constexpr uint32_t MOUSE_NoPrecache = 4;

    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    UViewport() {}

    // The UPlayer part, then the console, canvas, render device and input.
    void Serialize(FArchive& Ar) override;

    // False when the frame cannot be drawn.
    virtual UBOOL Lock(FPlane FlashScale, FPlane FlashFog, FPlane ScreenClear, uint32_t RenderLockFlags,
                       uint8_t* HitData, int32_t* HitSize) = 0;
    virtual void Unlock(UBOOL Blit) = 0;
    virtual UBOOL IsFullscreen() = 0;
    // -1 for a default position or size.
    virtual void OpenWindow(void* ParentWindow, UBOOL Temporary, int32_t NewX, int32_t NewY, int32_t OpenX,
                            int32_t OpenY) = 0;
    virtual void SetMouseCapture(UBOOL Capture, UBOOL Clip, UBOOL FocusOnly) = 0;
    // Reads the drawn frame back through the render device and writes it as a BMP file.
    virtual void SaveScreenShot(const char* Filename) = 0;

    // The viewport's command handler: the input object first, then the render device.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;

    UConsole* Console = nullptr;
    UCanvas* Canvas = nullptr;
    URenderDevice* RenDev = nullptr;
    UInput* Input = nullptr;
    FString TravelURL;
    int32_t TravelType = 0; // ETravelType of TravelURL
    int32_t bTravelItems = 0;
    int32_t MouseFlags = 0;
    int32_t SizeX = 0;
    int32_t SizeY = 0;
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

    // Resets the drawing state through script, then takes the frame and its size.
    virtual void Update(FSceneFrame* Frame);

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
};
VO_CLASS_SCHEMA(UCanvas)
// The native half of the in-game console that each viewport owns: it sees every frame before
// and after the world is drawn and may hide the world, every key before the bindings (its
// script events "KeyType" and "KeyEvent"), and every line written to it reaches its script as
// the event "Message".
class UConsole : public UObject, public FOutputDevice
{
    DECLARE_CLASS(UConsole, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    virtual void Init(UViewport* InViewport) { Viewport = InViewport; }
    virtual void PreRender(FSceneFrame* /*Frame*/) {}
    virtual void PostRender(FSceneFrame* /*Frame*/) {}
    // False while the console hides the world.
    virtual UBOOL ShouldDrawWorld() { return 1; }

    UViewport* Viewport = nullptr;

    using UObject::Serialize;
    void Serialize(const char* Text, FName Event) override;
};
VO_CLASS_SCHEMA_OF(UConsole, VO_NO_PROPERTIES)
