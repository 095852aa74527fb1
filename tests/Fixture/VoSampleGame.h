// The sample game: script classes over the Engine's alone, so that the program itself, which
// carries no test classes, can run a map made of them. Its package is written beside the test
// game's by the fixture tool; mkmap builds SampleMap from it.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "VoFixtureScript.h"

class ULodMesh;

inline constexpr const char* SAMPLE_GAME_PACKAGE = "SampleGame";

// The mover's step each tick, along X (units), and its state.
inline constexpr float SAMPLE_MOVER_STEP = 0.25f;
inline constexpr const char* SAMPLE_MOVER_STATE = "Stepping";

// The player's view: the world, actors and real-time repaint (the SDL client repaints only
// real-time viewports), drawn as the lit world.
inline constexpr int32_t SAMPLE_SHOW_FLAGS = 0x8 | 0x4800 | 0x8000;
inline constexpr int32_t SAMPLE_REND_MAP = 5;
// Degrees across the player's view.
inline constexpr float SAMPLE_FOV = 90.0f;

// The pawn's collision cylinder, which its body fills: a person's size.
inline constexpr float SAMPLE_PAWN_RADIUS = 17.0f;
inline constexpr float SAMPLE_PAWN_HALF_HEIGHT = 39.0f;

// The console shows this many of its newest message lines.
inline constexpr int32_t SAMPLE_CONSOLE_SHOWN_MESSAGES = 4;

// The line the player's HUD shows at the view's top left, in this colour (red, green, blue).
inline constexpr const char* SAMPLE_HUD_LINE = "WASD WALK - MOUSE LOOK - TAB CONSOLE - ESC QUIT";
inline constexpr uint8_t SAMPLE_HUD_COLOR[3] = {255, 255, 0};

// Builds SampleGameInfo (its Login spawns the asked player class at the first of the map's
// player starts that no pawn stands on, and names the player as its URL asks, with a number
// after a name another player has), SamplePawn (the game's player pawn with the view above as
// defaults and its body, SampleBody, which the other players see; it walks, turns and
// looks by its input axes, passes the engine's messages to it on to its console and shows the
// engine's progress lines), SampleMover (its state code moves it by SAMPLE_MOVER_STEP through the
// engine's Move and sleeps for no time, once a tick), SampleConsole (the engine's console with a
// line to type commands in, which shows and logs every message) and SampleCanvas (the engine's
// canvas with the sample font as its preset fonts) in the script's package; the classes to save.
std::vector<UClass*> BuildSampleGame(FFixtureScript& Script);
// The sample game's font (SampleFont, with its page texture and palette) in the package.
UFont* BuildSampleFont(UObject* Package);
// The font's glyphs as text (a line per glyph: the code and its rows in hex), for the tests that
// read the window's text.
void WriteSampleFontGlyphs(const std::filesystem::path& File);
UClass* BuildSamplePawn(FFixtureScript& Script, UFont* Font);
// The pawn's body in the package: SampleBody, a level-of-detail mesh of a box that fills the
// collision cylinder, its front (the way its actor faces) in a colour of its own, with its two skins.
ULodMesh* BuildSampleBody(UObject* Package);
UClass* BuildSampleConsole(FFixtureScript& Script, UFont* Font);
// Canvas.Font = Font, masked, in SAMPLE_HUD_COLOR, the pen at (X, Y) in front of the world, then
// Canvas.DrawText(<Text>, false): Text emits the string, Canvas is the function's canvas local.
void EmitCanvasText(FScriptAssembler& Code, UProperty* Canvas, UFont* Font, float X, float Y,
                    const std::function<void()>& Text);
// The same with the pen's Y from an expression that Y emits.
void EmitCanvasTextAt(FScriptAssembler& Code, UProperty* Canvas, UFont* Font, float X,
                      const std::function<void()>& Y, const std::function<void()>& Text);
// Canvas.Font = Font.
void EmitCanvasFont(FScriptAssembler& Code, UProperty* Canvas, UFont* Font);
// Canvas.ClipHeight, the height of the view that the canvas draws in.
void EmitCanvasHeight(FScriptAssembler& Code, UProperty* Canvas);
// What the sample game's script reads of other packages, public as a script compiler's imports
// make it: the Core's rotator members (called before Core.u is written), and the engine's
// player and console variables, with the player's axes flagged as input variables that key
// bindings drive (called before Engine.u is written).
void PublishCoreImports();
void PrepareEngineImports();
