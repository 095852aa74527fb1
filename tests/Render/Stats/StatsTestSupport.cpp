/*
 * Builds a scene whose canvas keeps each formatted text before drawing it, so tests can compare
 * the statistics pages as strings. The scene's constructor sizes the viewport, canvas and clip
 * area alike and binds the renderer to the engine. DrawPages then empties the recorded texts,
 * draws the pages inside one master frame while the log is captured, and returns that frame's
 * texts alone.
 */
#include "StatsTestSupport.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "FileTestSupport.h"
#include "TestClassSupport.h"

namespace
{
// Writable, as every record points at this one text.
char GStatsTestPackage[] = "StatsTest";
}

VO_TEST_CLASS(URecordingCanvas, UCanvas, UObject::StaticConstructor, GStatsTestPackage)
VO_TEST_CLASS(UStatsTextDevice, UTestRenderDevice, UObject::StaticConstructor, GStatsTestPackage)

void URecordingCanvas::DrawWrappedTextf(UFont* InFont, UBOOL bCenter, const char* Fmt, ...)
{
    char Text[4096];
    va_list Args;
    va_start(Args, Fmt);
    vsnprintf(Text, sizeof(Text), Fmt, Args);
    va_end(Args);
    // The pen is recorded before the base class draws, since drawing may move it.
    Texts.push_back({Text, PenX, PenY, TintColor});
    // The finished text goes on as an argument, so a percent sign in it, as in "3%", is not read
    // as a format.
    UCanvas::DrawWrappedTextf(InFont, bCenter, "%s", Text);
}

std::vector<std::string> URecordingCanvas::Lines() const
{
    std::vector<std::string> Out;
    for (const FText& Drawn : Texts)
        Out.push_back(Drawn.Text);
    return Out;
}

void UStatsTextDevice::GetStats(char* Result)
{
    std::strcpy(Result, Text.c_str());
}

FStatScene::FStatScene(const FFixtureGame& Game) : Scene(Game, RoomMap("StatRoom", BoxRoom()), FVector(0, 0, 64))
{
    UObject::FindOrCreatePackage(nullptr, GStatsTestPackage);
    Canvas = MakeFixtureObject<URecordingCanvas>("StatCanvas");
    Scene.Viewport->SizeX = 640;
    Scene.Viewport->SizeY = 480;
    Canvas->Init(Scene.Viewport);
    Scene.Viewport->Canvas = Canvas;
    Canvas->Font = Canvas->PresetFonts[0] = FCanvasScene::MakeFont("StatFont");
    Canvas->DrawStyle = 1;
    Canvas->FullWidth = 640;
    Canvas->FullHeight = 480;
    Canvas->ClipWidth = 640.0f;
    Canvas->ClipHeight = 480.0f;
    Scene.Render->Engine = Scene.Engine.Object;
    // A mode in which the pages are shown.
    Scene.Player->RendMap = 5;
}

std::vector<std::string> FStatScene::DrawPages(std::vector<std::string>* Logged)
{
    Canvas->Texts.clear();
    std::vector<std::string> Log = LogTextsOf([&] { InFrame([&](FSceneFrame& Frame) { Scene.Render->DrawStatPages(&Frame); }); });
    if (Logged)
        *Logged = Log;
    return Canvas->Lines();
}
