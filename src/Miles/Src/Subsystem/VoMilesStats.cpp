// The statistics overlay ("ASTAT Audio", "ASTAT Detail"): the channels with what they play, the
// sample records that hold a played form, and the memory both forms take.
#include <algorithm>

#include "CoreGlobals.h"
#include "VoClientClasses.h"
#include "VoMilesAudioSubsystem.h"
#include "VoSceneFrame.h"

namespace
{
constexpr double RELEASE_DELAY = 5.0;
constexpr int32_t KB = 1024;
constexpr uint8_t WHITE = 255;
}

// Only builds the text and its positions; PostRender draws it. The channels come first, then one
// row for each record with a played form, then the totals.
TArray<FStatsLine> UMilesAudioSubsystem::StatsLines()
{
    TArray<FStatsLine> Lines;
    const int32_t Step = ShowStatsDetail ? 16 : 8;
    Lines.AddItem({0, 16, "GenericAudioSubsystem Statistics"});
    for (int32_t i = 0; i < Channels; i++)
    {
        const FPlayingChannel& Channel = PlayingChannels[i];
        const float Y = static_cast<float>(24 + i * Step);
        if (Channel.Voice)
        {
            Lines.AddItem({10, Y,
                           FString::Printf("Channel %2i: [%s] %s", i, Channel.Actor ? Channel.Actor->GetName() : "NONE",
                                           Channel.Sound->GetPathText())});
            continue;
        }
        // The extra space for one-digit numbers lines up "None" below the two-digit rows.
        Lines.AddItem({10, Y, FString::Printf(i < 10 ? "Channel %i:  None" : "Channel %i: None", i)});
        if (ShowStatsDetail)
            Lines.AddItem({10, static_cast<float>(32 + i * 16), "  [----------]"});
    }
    const double Now = Clock();
    int32_t Listed = 0;
    // Added up in bytes and turned into kilobytes once at the end, so a total may exceed the sum
    // of the rounded figures in the rows.
    uint32_t PlayedBytes = 0, SourceBytes = 0;
    for (int32_t k = 0; k < Samples.Num(); k++)
    {
        const FSampleRecord& Record = *Samples(k);
        // Counted for every record, while the played size counts only for records that hold play
        // data.
        SourceBytes += Record.SourceSize;
        if (!Record.PlayData)
            continue;
        PlayedBytes += Record.PlaySize;
        // Seconds until the played form is due for release: its length plus the delay, counted
        // from the last stop. For a 2 second sound stopped at 100, the row shows 3 at time 104,
        // and 0 from 107 on.
        const double Left = std::max(0.0, Record.PlaySeconds() + Record.LastStop + RELEASE_DELAY - Now);
        const int32_t Row = Channels + Listed;
        // Leaves one row free below the channels. With 16 channels in the short form the last
        // channel is at 24 + 15 * 8 = 144, and the first sample at 16 * 8 + 32 = 160.
        Lines.AddItem({10, static_cast<float>(ShowStatsDetail ? Row * 16 + 40 : Row * 8 + 32),
                       FString::Printf("Sample %s: %i kb unc, %i kb comp, %i sec.before.unload",
                                       Record.Sound->GetPathText(), static_cast<int32_t>(Record.PlaySize / KB),
                                       static_cast<int32_t>(Record.SourceSize / KB), static_cast<int32_t>(Left))});
        Listed++;
    }
    const int32_t Row = Channels + Listed;
    // The larger offset leaves a free row again. With 16 channels and one sample at 160, the
    // totals are at 17 * 8 + 40 = 176.
    Lines.AddItem({10, static_cast<float>(ShowStatsDetail ? Row * 16 + 56 : Row * 8 + 40),
                   FString::Printf("Compressed: %ikb in %i samples, Uncompressed: %ikb in %i samples",
                                   static_cast<int32_t>(SourceBytes / KB), Samples.Num(),
                                   static_cast<int32_t>(PlayedBytes / KB), Listed)});
    return Lines;
}

void UMilesAudioSubsystem::PostRender(FSceneFrame* Frame)
{
    UCanvas* Canvas = Frame && Frame->Viewport ? Frame->Viewport->Canvas : nullptr;
    if (!Canvas)
        return;
    // Set before the ShowStats test, so the canvas tint becomes white even when no statistics are
    // drawn.
    Canvas->TintColor.R = Canvas->TintColor.G = Canvas->TintColor.B = WHITE;
    if (!ShowStats)
        return;
    const TArray<FStatsLine> Lines = StatsLines();
    for (int32_t i = 0; i < Lines.Num(); i++)
    {
        Canvas->PenX = Lines(i).X;
        Canvas->PenY = Lines(i).Y;
        DrawStatsText(Canvas, Canvas->PresetFonts[0], *Lines(i).Text);
    }
}

void DrawStatsLine(UCanvas* Canvas, UFont* Font, const char* Text)
{
    // The text is passed as an argument and not as the format, so a percent sign in an object's
    // name is drawn as it stands.
    Canvas->DrawWrappedTextf(Font, 0, "%s", Text);
}
