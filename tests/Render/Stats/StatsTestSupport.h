// What the statistics overlay tests share: a canvas that keeps every text handed to its
// formatted text operation (with the pen and tint it met) before drawing it as usual, a render
// device whose statistics text a test chooses, and the box room's renderer with that canvas on
// its viewport. Used inside RENDER_TEST.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Renderer/RenderSceneSupport.h"
#include "Client/CanvasTestSupport.h"
#include "Stats/VoStats.h"

class URecordingCanvas : public UCanvas
{
    DECLARE_CLASS(URecordingCanvas, UCanvas)

public:
    struct FText
    {
        std::string Text;
        float PenX, PenY;
        FColor Tint;
    };

    void DrawWrappedTextf(UFont* InFont, UBOOL bCenter, const char* Fmt, ...) override VO_PRINTF(4, 5);

    // The texts drawn so far, in order, without the pens and tints.
    std::vector<std::string> Lines() const;

    std::vector<FText> Texts;
};

// A recording device whose GetStats gives Text.
class UStatsTextDevice : public UTestRenderDevice
{
    DECLARE_CLASS(UStatsTextDevice, UTestRenderDevice)

public:
    void GetStats(char* Result) override;

    std::string Text;
};

// The box room seen by the test client's viewport, its canvas a recording one in a 640 x 480
// frame with a font of its own (also the first preset font), the renderer bound to the engine.
class FStatScene
{
public:
    explicit FStatScene(const FFixtureGame& Game);

    // One master frame the canvas draws into while Body runs.
    template<class TBody> void InFrame(TBody Body)
    {
        FSceneFrame* Frame = Scene.Master();
        Canvas->FramePtr = Frame;
        Body(*Frame);
        Canvas->FramePtr = nullptr;
        Scene.Render->FinishMasterFrame();
    }

    // The statistics pages of one frame; the texts drawn, the log lines written.
    std::vector<std::string> DrawPages(std::vector<std::string>* Logged = nullptr);

    FRenderScene Scene;
    URecordingCanvas* Canvas = nullptr;
};
