// The metrics overlay over a drawn frame: its lines and colours at each level, the device's
// statistics text cut into one or two lines, when nothing is drawn, and where the lines and
// their shadows land at each scale.
#include <gtest/gtest.h>

#include <string>

#include "CoreGlobals.h"
#include "StatsTestSupport.h"
#include "State/VoRenderStats.h"
#include "VoFrameTimeStats.h"
#include "VoTestHarness.h"

namespace
{
// Alpha is 0 in these three because SameColor compares that channel too, so a line built with any
// other alpha would fail.
const FColor WHITE(255, 255, 255, 0);
const FColor GREEN(96, 255, 96, 0);
const FColor YELLOW(255, 224, 64, 0);

bool SameColor(const FColor& A, const FColor& B)
{
    return A.R == B.R && A.G == B.G && A.B == B.B && A.A == B.A;
}

// The overlay's lines for one frame of the scene.
std::vector<FMetricsLine> BuildLines(FStatScene& Stats)
{
    // The array has room for MAX_METRICS_LINES entries and only the first Count are copied out, so
    // the size of the returned vector is the number of lines built. The build runs inside InFrame
    // because it needs a live FSceneFrame.
    FMetricsLine Lines[MAX_METRICS_LINES];
    int32_t Count = 0;
    Stats.InFrame([&](FSceneFrame& Frame) { Count = BuildMetricsLines(*Stats.Scene.Render, Frame, Lines); });
    return std::vector<FMetricsLine>(Lines, Lines + Count);
}

bool StartsWith(const std::string& Text, const std::string& Start)
{
    // A Text shorter than Start compares unequal instead of throwing, since compare clamps the
    // length to what is there.
    return Text.compare(0, Start.size(), Start) == 0;
}
} // namespace

RENDER_TEST(StatOverlayMetrics, NormalShowsDashesInWhiteUntilAFrameIsCounted)
{
    FStatScene Stats(Game);
    Stats.Scene.Client->Metrics = 1;
    const struct
    {
        int32_t Frames;
        float Fps;
        const char* Text;
        // The first row keeps a rate of 75 with no frames counted, so the dashes and the white
        // must come from the count and not from the rate. The last row shows rounding to the
        // nearest whole number, 58.6 to 59, and a rate just under 60 already turning yellow.
        FColor Color;
    } Cases[] = {{0, 75.0f, "-- FPS", WHITE}, {1, 75.0f, "75 FPS", GREEN}, {3, 58.6f, "59 FPS", YELLOW}};
    for (const auto& Case : Cases)
    {
        GFrameTimeStats.Frames = Case.Frames;
        GFrameTimeStats.FramesPerSecond = Case.Fps;
        const std::vector<FMetricsLine> Lines = BuildLines(Stats);
        ASSERT_EQ(Lines.size(), 1u) << Case.Text;
        EXPECT_STREQ(Lines[0].Text, Case.Text);
        EXPECT_TRUE(SameColor(Lines[0].Color, Case.Color)) << Case.Text;
    }
}

RENDER_TEST(StatOverlayMetrics, HighGivesTheDeviceTextOneOrTwoLinesBeforeTheMemoryLine)
{
    FStatScene Stats(Game);
    Stats.Scene.Client->Metrics = 2;
    auto* Device = MakeFixtureObject<UStatsTextDevice>("StatsTextDevice");
    Device->Viewport = Stats.Scene.Viewport;
    URenderDevice* SavedDevice = Stats.Scene.Viewport->RenDev;
    Stats.Scene.Viewport->RenDev = Device;
    GFrameTimeStats.Frames = 10;
    GFrameTimeStats.FramesPerSecond = 60.0f;
    // The low rate is far below the average, yet the first line is expected green: its colour
    // follows the 60.0. The 16.666 below must come out as 16.67, rounded to two decimals.
    GFrameTimeStats.LowFramesPerSecond = 30.5f;
    GFrameTimeStats.AverageMs = 16.666f;
    GFrameTimeStats.MinMs = 10.0f;
    GFrameTimeStats.MaxMs = 33.0f;
    Stats.Scene.Render->NodesDrawn = 12;
    Stats.Scene.Render->PolysDrawn = 34;
    // Longer than the 200 characters a device line keeps, so in the last case both halves around
    // the separator have to be cut, each on its own.
    const std::string Long(230, 'a');
    const struct
    {
        const char* Name;
        std::string Text;
        std::vector<std::string> DeviceLines;
    } Cases[] = {
        {"traced", "Batches 12 traced: rays 400", {"Batches 12", "rays 400"}},
        {"not traced", "Batches 12", {"Batches 12"}},
        {"empty", "", {""}},
        {"long parts", Long + " traced: " + Long, {std::string(200, 'a'), std::string(200, 'a')}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Device->Text = Case.Text;
        const std::vector<FMetricsLine> Lines = BuildLines(Stats);
        // Five lines come before the device text and one after it: 8 in all when the text splits
        // at " traced: ", otherwise 7. An empty text still takes up a blank line.
        ASSERT_EQ(Lines.size(), 6 + Case.DeviceLines.size());
        EXPECT_STREQ(Lines[0].Text, "FPS 60.0   1% low 30.5");
        EXPECT_TRUE(SameColor(Lines[0].Color, GREEN));
        EXPECT_STREQ(Lines[1].Text, "Frame 16.67 ms   min 10.00   max 33.00");
        EXPECT_TRUE(StartsWith(Lines[2].Text, "Game ")) << Lines[2].Text;
        EXPECT_TRUE(StartsWith(Lines[3].Text, "Nodes 12   polys 34   zones ")) << Lines[3].Text;
        EXPECT_TRUE(StartsWith(Lines[4].Text, "Meshes ")) << Lines[4].Text;
        for (size_t i = 0; i < Case.DeviceLines.size(); i++)
            EXPECT_EQ(std::string(Lines[5 + i].Text), Case.DeviceLines[i]) << "line " << 6 + i;
        EXPECT_TRUE(StartsWith(Lines.back().Text, "StatsTextDevice 640x480   memory ")) << Lines.back().Text;
        // Only the first line is coloured by the frame rate, so the check starts at index 1.
        for (size_t i = 1; i < Lines.size(); i++)
            EXPECT_TRUE(SameColor(Lines[i].Color, WHITE)) << "line " << i + 1;
    }
    Stats.Scene.Viewport->RenDev = SavedDevice;
}

RENDER_TEST(StatOverlayMetrics, NothingIsDrawnOffUnderTheTestHarnessInTheEditorOrWithoutAFont)
{
    FStatScene Stats(Game);
    UFont* Font = Stats.Canvas->PresetFonts[0];
    const struct
    {
        const char* Name;
        uint8_t Metrics;
        UBOOL Harness, Editor;
        // Each row that draws nothing differs in a single condition from a row that draws: the
        // editor row from "high", the other three from "normal". A failure therefore points at one
        // condition.
        bool HasFont, Drawn;
    } Cases[] = {
        {"normal", 1, 0, 0, true, true},         {"high", 2, 0, 0, true, true},
        {"off", 0, 0, 0, true, false},           {"test harness", 1, 1, 0, true, false},
        {"editor", 2, 0, 1, true, false},        {"no preset font", 1, 0, 0, false, false},
    };
    for (const auto& Case : Cases)
    {
        Stats.Scene.Client->Metrics = Case.Metrics;
        GTestHarness.bActive = Case.Harness;
        GIsEditor = Case.Editor;
        Stats.Canvas->PresetFonts[0] = Case.HasFont ? Font : nullptr;
        // Tiles recorded for an earlier case would otherwise count as drawn in this one.
        Stats.Scene.Device->Records.clear();
        Stats.InFrame([&](FSceneFrame& Frame) { Stats.Scene.Render->DrawMetrics(&Frame); });
        EXPECT_EQ(!Stats.Scene.Device->RecordsOf("DrawTile").empty(), Case.Drawn) << Case.Name;
    }
    // These two flags are globals that outlive the test, and either one left set would keep the
    // overlay from drawing in later tests.
    GTestHarness.bActive = 0;
    GIsEditor = 0;
}

RENDER_TEST(StatOverlayMetrics, LinesSitRightAlignedWithAShadowAtTheCanvasScale)
{
    FStatScene Stats(Game);
    UCanvas& Canvas = *Stats.Canvas;
    FMetricsLine Lines[2] = {{"-- FPS", FColor(10, 20, 30, 0)}, {"Wi", FColor(40, 50, 60, 0)}};
    // "-- FPS" is the widest line, 44 pixels; every glyph is 10 high.
    struct FStart
    {
        float X, Y;
        // Red tells the passes apart: a shadow has 0, the text its own red as a fraction of 255.
        double Red;
    };
    const struct
    {
        float ClipHeight;
        std::vector<FStart> Starts;
    } Cases[] = {
        {480.0f, {{593, 3, 0}, {592, 2, 10 / 255.0}, {593, 13, 0}, {592, 12, 40 / 255.0}}},
        {1080.0f, {{546, 6, 0}, {544, 4, 10 / 255.0}, {546, 26, 0}, {544, 24, 40 / 255.0}}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.ClipHeight);
        Canvas.ClipHeight = Case.ClipHeight;
        // Arbitrary pen and tint values, checked again after the draw: the overlay must leave the
        // canvas state as it found it.
        Canvas.PenX = 7.0f;
        Canvas.PenY = 9.0f;
        Canvas.TintColor = FColor(1, 2, 3, 200);
        Stats.Scene.Device->Records.clear();
        // Drawing fixed lines directly keeps the positions independent of the frame statistics and
        // of the metrics level.
        Stats.InFrame([&](FSceneFrame&) { Stats.Scene.Render->DrawMetricsLines(&Canvas, Lines, 2); });
        // The first glyph of each pass: where the Y or the colour changes.
        std::vector<FStart> Seen;
        for (const UTestRenderDevice::FRecord& Tile : Stats.Scene.Device->RecordsOf("DrawTile"))
            if (Seen.empty() || Seen.back().Y != float(Tile.Args[1]) || Seen.back().Red != Tile.Args[9])
                Seen.push_back({float(Tile.Args[0]), float(Tile.Args[1]), Tile.Args[9]});
        // This must stop the test on a mismatch, because the loop below indexes Starts by the
        // position in Seen.
        ASSERT_EQ(Seen.size(), Case.Starts.size());
        for (size_t i = 0; i < Seen.size(); i++)
        {
            EXPECT_EQ(Seen[i].X, Case.Starts[i].X) << "pass " << i;
            EXPECT_EQ(Seen[i].Y, Case.Starts[i].Y) << "pass " << i;
            EXPECT_FLOAT_EQ(float(Seen[i].Red), float(Case.Starts[i].Red)) << "pass " << i;
        }
        EXPECT_EQ(Canvas.PenX, 7.0f);
        EXPECT_EQ(Canvas.PenY, 9.0f);
        EXPECT_TRUE(SameColor(Canvas.TintColor, FColor(1, 2, 3, 200)));
    }
}
