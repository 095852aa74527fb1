// Package TestGame: native classes that the fixture packages and the layout tests use, each
// showing one rule of the layout check or of binding, declared like the engine's classes.
#pragma once

#include "VoClassSchema.h"
#include "VoEffectClasses.h"
#include "VoEngine.h"
#include "VoEngineClasses.h"
#include "VoGameplayClasses.h"
#include "VoInfoClasses.h"
#include "VoPawnClasses.h"
#include "VoTestHostClasses.h"
#include "VoTestRecorderClasses.h"

class UTestLayout;
class UTestBase;
class UTestChild;
class UTestCase;
class UTestEngine;
class ATestGameInfo;
class ATestPawn;
class ATestMover;
class ATestSplineCamera;

// Every kind once; 33 bools after a byte take two words; a two-element slot after a float
// that ends 4 bytes off the slot's alignment; a color after a byte starts on 4.
#define VO_TEST_EIGHT_BOOLS(B, n)                                                                              \
    B(b##n##0, 0) B(b##n##1, 0) B(b##n##2, 0) B(b##n##3, 0) B(b##n##4, 0) B(b##n##5, 0) B(b##n##6, 0) B(b##n##7, 0)
#define VO_PROPERTIES_UTestLayout(V, B, BOOLS)                                                                 \
    V(Byte, _, Mode, 1, 0, T)                                                                                  \
    BOOLS(VO_TEST_EIGHT_BOOLS(B, A) VO_TEST_EIGHT_BOOLS(B, E) VO_TEST_EIGHT_BOOLS(B, I)                        \
              VO_TEST_EIGHT_BOOLS(B, O) B(bLast, 0))                                                           \
    V(Int, _, Count, 1, 0, T)                                                                                  \
    V(Float, _, Scale, 1, 0, T)                                                                                \
    V(Slot, int32_t, Pair, 2, 0, T)                                                                            \
    V(Name, _, Label, 1, 0, T)                                                                                 \
    V(Str, _, Text, 1, 0, T)                                                                                   \
    V(Object, UTestLayout, Link, 1, 0, T)                                                                      \
    V(Class, UTestBase, Kind, 1, 0, T)                                                                         \
    V(Byte, _, Shade, 1, 0, T)                                                                                 \
    V(Struct, FColor, Tint, 1, 0, T)                                                                           \
    V(Struct, FVector, Spot, 1, 0, T)                                                                          \
    V(Array, KInt, Values, 1, 0, T)

class UTestLayout : public UObject
{
    DECLARE_CLASS(UTestLayout, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UTestLayout)
};
VO_CLASS_SCHEMA(UTestLayout)

// A base whose one int ends 4 bytes off its alignment.
#define VO_PROPERTIES_UTestBase(V, B, BOOLS) V(Int, _, BaseValue, 1, 0, N)

class UTestBase : public UObject
{
    DECLARE_CLASS(UTestBase, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UTestBase)
};
VO_CLASS_SCHEMA(UTestBase)

#define VO_PROPERTIES_UTestChild(V, B, BOOLS) V(Int, _, ChildValue, 1, 0, T)

class UTestChild : public UTestBase
{
    DECLARE_CLASS(UTestChild, UTestBase)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UTestChild)
};
VO_CLASS_SCHEMA(UTestChild)

// Its offset table is registered by hand, named in lower case, after a stale table of the
// class's own spelling: only the first table the list finds counts.
#define VO_PROPERTIES_UTestCase(V, B, BOOLS) V(Int, _, First, 1, 0, N) V(Int, _, Second, 1, 0, N)

class UTestCase : public UObject
{
    DECLARE_CLASS(UTestCase, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UTestCase)
};
VO_CLASS_SCHEMA(UTestCase)

// The game engine of the tests that start the engine: it runs a configured number of frames,
// answers a configured maximum tick rate and logs each frame's time ("TestEngine tick 2:
// 0.016667"). Its settings come from section "TestGame.TestEngine" of the main ini.
#define VO_PROPERTIES_UTestEngine(V, B, BOOLS)                                                                 \
    V(Int, _, FramesToRun, 1, CPF_Config, N) /* exit is requested in this frame (0: the first) */             \
    V(Int, _, ExitInInit, 1, CPF_Config, N)  /* exit is requested while the engine starts */                  \
    V(Float, _, MaxTickRate, 1, CPF_Config, N)                                                                 \
    V(Int, _, FramesRun, 1, 0, N)

class UTestEngine : public UGameEngine
{
    DECLARE_CLASS(UTestEngine, UGameEngine)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UTestEngine)

    void Init() override;
    void Tick(float DeltaTime) override;
    float GetMaxTickRate() override { return MaxTickRate; }
};
VO_CLASS_SCHEMA(UTestEngine)

// The game of the tests that log players in. Its native Login refuses a player whose options
// hold "?Refuse" (Error "Refused by the test game"), gives one whose options hold "?Return" the
// player pawn that stands in the level already, and spawns the asked class at the first player
// start (or the origin) for everyone else.
class ATestGameInfo : public AGameInfo
{
    DECLARE_CLASS(ATestGameInfo, AGameInfo)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
};
VO_CLASS_SCHEMA_OF(ATestGameInfo, VO_NO_PROPERTIES)

// The player of the test map: the game's own player class, whose cheat bit the engine sets
// every frame. Its one button is for key bindings to drive (BUTTON bTestButton): an input
// property (flag CPF_Input, 0x4, which only the input's own sources name).
#define VO_PROPERTIES_ATestPawn(V, B, BOOLS) V(Byte, _, bTestButton, 1, 0x00000004, T)

class ATestPawn : public AZETH_PlayerPawn
{
    DECLARE_CLASS(ATestPawn, AZETH_PlayerPawn)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ATestPawn)
};
VO_CLASS_SCHEMA(ATestPawn)

// An actor whose state code moves it: its initial state "Moving" loops over StepForward and a
// sleep of no time, so that it steps once a tick. StepForward moves it along X by
// TEST_MOVER_SPEED units a second of the level's last tick.
inline constexpr float TEST_MOVER_SPEED = 8.0f;

class ATestMover : public AActor
{
    DECLARE_CLASS(ATestMover, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
};
VO_CLASS_SCHEMA_OF(ATestMover, VO_NO_PROPERTIES)

// A camera on a cinematic path: its initial state "Following" asks the path that begins at
// Path where it stands at the level's TimeSeconds (GetSplineData into the Path* fields), moves
// there, turns to the view and sleeps for no time, over and over: once a tick. Its native
// LevelTime gives the level info's TimeSeconds.
#define VO_PROPERTIES_ATestSplineCamera(V, B, BOOLS)                                                           \
    V(Object, AZETH_Spline, Path, 1, 0, N)                                                                     \
    V(Float, _, PathAlpha, 1, 0, N)                                                                            \
    V(Object, AZETH_Spline, PathSegment, 1, 0, N)                                                              \
    V(Struct, FVector, PathPosition, 1, 0, N)                                                                  \
    V(Struct, FRotator, PathRotation, 1, 0, N)

class ATestSplineCamera : public AActor
{
    DECLARE_CLASS(ATestSplineCamera, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ATestSplineCamera)
};
VO_CLASS_SCHEMA(ATestSplineCamera)

// A ghost: its initial state "Fading" sleeps one second and turns the actor into a ghost
// (MakeGhost).
class ATestGhost : public AActor
{
    DECLARE_CLASS(ATestGhost, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
};
VO_CLASS_SCHEMA_OF(ATestGhost, VO_NO_PROPERTIES)

// Its initial state "Waking" sleeps two seconds, revives the ghosts tagged "Ghosty" with a
// GhostActors loop, then notes the navigation points within 600 units that RadiusPathNodes
// gives, one log line each ("Harness node: <name>") through its native NoteNode.
#define VO_PROPERTIES_ATestGhostWaker(V, B, BOOLS) V(Object, AActor, Found, 1, 0, N)

class ATestGhostWaker : public AActor
{
    DECLARE_CLASS(ATestGhostWaker, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ATestGhostWaker)
};
VO_CLASS_SCHEMA(ATestGhostWaker)

// Its initial state "Saving" sleeps two seconds and saves the game as "Anim" (its native
// SaveGame runs the engine's SAVEGAME), so a harness run can load a game saved mid-run.
class ATestSaver : public AActor
{
    DECLARE_CLASS(ATestSaver, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
};
VO_CLASS_SCHEMA_OF(ATestSaver, VO_NO_PROPERTIES)

// Effects whose state code runs their natives once a tick under the harness, given the level's
// DeltaTime by their native TickSeconds. TestSparks' "Sparking" counts BurstDelay down
// (CountDownBurst) and calls SparkTick; TestChainSpark's "Arcing" spawns its chain and calls
// ChainSparkTick.
class ATestSparks : public AZETH_Sparks
{
    DECLARE_CLASS(ATestSparks, AZETH_Sparks)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
};
VO_CLASS_SCHEMA_OF(ATestSparks, VO_NO_PROPERTIES)

class ATestChainSpark : public AZETH_ChainSpark
{
    DECLARE_CLASS(ATestChainSpark, AZETH_ChainSpark)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
};
VO_CLASS_SCHEMA_OF(ATestChainSpark, VO_NO_PROPERTIES)

// TestWeather's "Raining" reseeds the random generator with TEST_WEATHER_SEED + Ticks before
// each of its natives (ReseedWeather), so that a model can draw what the weather drew whatever
// the other actors draw: InitialSetUp, then WeatherTick every tick. ReportSetUp logs the
// actor's place and the lives of the first ten drops ("Harness weather set-up: ..."),
// ReportTick each tick's seconds and the drops in use ("Harness weather tick: ...").
inline constexpr int32_t TEST_WEATHER_SEED = 7000;
#define VO_PROPERTIES_ATestWeather(V, B, BOOLS) V(Int, _, Ticks, 1, 0, N)

class ATestWeather : public AZETH_Weather
{
    DECLARE_CLASS(ATestWeather, AZETH_Weather)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ATestWeather)
};
VO_CLASS_SCHEMA(ATestWeather)

// A localised actor class, as a level designer's sign: its texts come from "..\int\Classes.int"
// (section TestSign) and from the section and file each sign names (TextInfo, FileName).
inline constexpr int32_t TEST_SIGN_LINES = 3;
#define VO_PROPERTIES_ATestSign(V, B, BOOLS)                                                                   \
    V(Str, _, Caption, 1, CPF_Localized, N) V(Str, _, Lines, TEST_SIGN_LINES, CPF_Localized, N)               \
    V(Int, _, Rank, 1, CPF_Localized, N)

class ATestSign : public AActor
{
    DECLARE_CLASS(ATestSign, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ATestSign)
};
VO_CLASS_SCHEMA(ATestSign)

// The parameter records of the functions that native code calls through CallEvent.
struct FTestTwiceParms
{
#define VO_PROPERTIES_FTestTwiceParms(V, B, BOOLS)                                                             \
    V(Int, _, A, 1, CPF_Parm, N) V(Int, _, ReturnValue, 1, CPF_Parm | CPF_ReturnParm, N)
    VO_PROPERTIES_FTestTwiceParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FTestTwiceParms)

struct FTestFloatResultParms
{
#define VO_PROPERTIES_FTestFloatResultParms(V, B, BOOLS) V(Float, _, ReturnValue, 1, CPF_Parm | CPF_ReturnParm, N)
    VO_PROPERTIES_FTestFloatResultParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FTestFloatResultParms)

struct FTestNoteNodeParms
{
#define VO_PROPERTIES_FTestNoteNodeParms(V, B, BOOLS) V(Object, AActor, Node, 1, CPF_Parm, N)
    VO_PROPERTIES_FTestNoteNodeParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FTestNoteNodeParms)

struct FTestPokedParms
{
#define VO_PROPERTIES_FTestPokedParms(V, B, BOOLS) V(Int, _, Times, 1, CPF_Parm, N)
    VO_PROPERTIES_FTestPokedParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FTestPokedParms)

#define VO_TESTGAME_CLASSES(C)                                                                                 \
    C(UTestLayout, UObject, 0, UObject, System, Default)                                                       \
    C(UTestBase, UObject, 0, UObject, System, Default)                                                         \
    C(UTestChild, UTestBase, 0, UObject, System, Default)                                                      \
    C(UTestCase, UObject, 0, UObject, System, Default)                                                         \
    C(UTestEngine, UGameEngine, CLASS_Config, UObject, System, Default)                                        \
    C(ATestGameInfo, AGameInfo, 0, UObject, System, Default)                                                   \
    C(UTestClient, UClient, CLASS_Config, UObject, System, Default)                                            \
    C(UTestViewport, UViewport, CLASS_NeverSaved, UClient, System, Default)                                    \
    C(UTestRender, URenderBase, CLASS_Config | CLASS_NeverSaved, UObject, System, Default)                     \
    C(UTestRenderDevice, URenderDevice, CLASS_Config, UObject, System, Default)                                \
    C(UTestRefusingRenderDevice, UTestRenderDevice, CLASS_Config, UObject, System, Default)                    \
    C(UTestConsole, UConsole, CLASS_NeverSaved, UObject, System, Default)                                      \
    C(ATestPawn, AZETH_PlayerPawn, 0, UObject, System, Default)                                                \
    C(ATestMover, AActor, 0, UObject, System, Default)                                                         \
    C(ATestSplineCamera, AActor, 0, UObject, System, Default)                                                  \
    C(ATestGhost, AActor, 0, UObject, System, Default)                                                         \
    C(ATestGhostWaker, AActor, 0, UObject, System, Default)                                                    \
    C(ATestSaver, AActor, 0, UObject, System, Default)                                                         \
    C(ATestSparks, AZETH_Sparks, 0, UObject, System, Default)                                                  \
    C(ATestChainSpark, AZETH_ChainSpark, 0, UObject, System, Default)                                          \
    C(ATestWeather, AZETH_Weather, 0, UObject, System, Default)                                                \
    C(UTestAudio, UAudioSubsystem, CLASS_Config, UObject, System, Default)                                     \
    VO_RECORDING_CLASSES(VO_RECORDING_CLASS_ENTRY, C)                                                          \
    C(ARecordingDialogInput, AZETH_DialogInput, 0, UObject, System, Default)                                   \
    C(ARecordingHUD, AHUD, 0, UObject, System, Default)                                                        \
    C(ARecordingConversation, AZETH_Dialog, 0, UObject, System, Default)                                   \
    C(ARecordingDocument, AZETH_Document, 0, UObject, System, Default)                                         \
    C(ARecordingZethHud, AZETH_Hud, 0, UObject, System, Default)                                               \
    C(ATestSign, AActor, CLASS_Localized, UObject, System, Default)

// Script functions: F(Class, Name, NativeNumber, FunctionFlags, Parms). A native (FUNC_Native)
// binds by name when its number is 0; any other function runs an empty body.
#define VO_TESTGAME_FUNCTIONS(F)                                                                               \
    F(UTestLayout, Twice, 0, FUNC_Native, FTestTwiceParms)                                                     \
    F(UTestLayout, Poked, 0, 0, FTestPokedParms)                                                               \
    F(ATestGameInfo, Login, 0, FUNC_Native, FGameLoginParms)                                                   \
    F(ATestMover, StepForward, 0, FUNC_Native, FNoEventParms)                                                  \
    F(ATestSplineCamera, LevelTime, 0, FUNC_Native, FTestFloatResultParms)                                     \
    F(ATestGhostWaker, NoteNode, 0, FUNC_Native, FTestNoteNodeParms)                                           \
    F(ATestSaver, SaveGame, 0, FUNC_Native, FNoEventParms)                                                     \
    F(ATestSparks, TickSeconds, 0, FUNC_Native, FTestFloatResultParms)                                         \
    F(ATestSparks, CountDownBurst, 0, FUNC_Native, FNoEventParms)                                              \
    F(ATestChainSpark, TickSeconds, 0, FUNC_Native, FTestFloatResultParms)                                     \
    F(ATestWeather, TickSeconds, 0, FUNC_Native, FTestFloatResultParms)                                        \
    F(ATestWeather, ReseedWeather, 0, FUNC_Native, FNoEventParms)                                              \
    F(ATestWeather, ReportSetUp, 0, FUNC_Native, FNoEventParms)                                                \
    F(ATestWeather, ReportTick, 0, FUNC_Native, FNoEventParms)                                                 \
    VO_RECORDING_FUNCTIONS(F)                                                                                  \
    VO_RECORDING_DIALOG_INPUT_FUNCTIONS(F)                                                                     \
    VO_RECORDING_HUD_FUNCTIONS(F)                                                                              \
    VO_RECORDING_CONVERSATION_FUNCTIONS(F)                                                                     \
    VO_RECORDING_DOCUMENT_FUNCTIONS(F)                                                                         \
    VO_RECORDING_SAVE_LIST_FUNCTIONS(F)

extern char GTestGamePackage[];
