// The console's native half: its start, the view it shrinks around the world draw, and the
// native through which its script runs commands.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoEngineNatives.h"
#include "VoSceneFrame.h"

namespace
{
// The one frame save area: the frame as PreRender found it, put back by PostRender.
static_assert(std::is_trivially_copyable_v<FSceneFrame>);
alignas(FSceneFrame) uint8_t GSavedConsoleFrame[sizeof(FSceneFrame)];

// The pixels a shrink of Fraction takes from each side of a span of Size, at least none.
int32_t BorderOf(float Size, float Fraction)
{
    return std::max(0, int32_t(std::min(Size * 0.25f * Fraction, Size)));
}
}

void UConsole::Destroy()
{
    TypedStr.Empty();
    for (FString& Line : History)
        Line.Empty();
    for (FString& Line : MsgText)
        Line.Empty();
    for (FString& Text : StatusTexts)
        Text.Empty();
    UObject::Destroy();
}

void UConsole::Init(UViewport* InViewport)
{
    // The script class must lay the console out as this native half does.
    if (sizeof(UConsole) != UConsole::StaticClass()->GetPropertiesSize())
        appFailAssert("sizeof(UConsole)==UConsole::StaticClass()->GetPropertiesSize()", __FILE__, __LINE__);
    Viewport = InViewport;
    NewestLine = MESSAGE_LINES - 1;
    ShrinkSteps = 1;
    CreateStateFrame();
}

void UConsole::PreRender(FSceneFrame* Frame)
{
    FDeltaEventParms Parms{float(Viewport->CurrentTime - Viewport->LastUpdateTime)};
    CallEvent(FindFunctionOrFail(FName("Tick")), &Parms);

    std::memcpy(GSavedConsoleFrame, Frame, sizeof(FSceneFrame));
    CoveredLines = BorderRows = BorderColumns = 0;
    const float Height = float(Frame->Y);
    if (CoverFraction > 0.0f)
        CoveredLines = int32_t(std::min(CoverFraction * Height, Height));
    if (ShrinkSteps >= 2)
    {
        const float Fraction = float(ShrinkSteps - 1) / 5.0f;
        BorderRows = BorderOf(Height, Fraction);
        Frame->Y -= 2 * BorderRows;
        BorderColumns = BorderOf(float(Frame->X), Fraction) & ~3;
        Frame->X -= 2 * BorderColumns;
    }
    Frame->OriginX += BorderColumns;
    Frame->OriginY += BorderRows;
    Frame->ComputeProjection();
}

void UConsole::PostRender(FSceneFrame* Frame)
{
    std::memcpy(static_cast<void*>(Frame), GSavedConsoleFrame, sizeof(FSceneFrame));
    SavedFrameX = float(Frame->X);
    SavedFrameY = float(Frame->Y);
}

// Runs a command through the viewport with the console as its output, so that the replies
// arrive as the script's "Message" events; returns whether the command was understood. A
// command nothing understood is said to be so, where the player typed it. The player acted:
// the engine hears so before the command runs, whose own lines (a new connection's) stay.
VO_ENGINE_NATIVE(UConsole, ConsoleCommand)
{
    P_GET_STR(Command);
    P_FINISH;
    auto* Console = static_cast<UConsole*>(Context);
    if (Console->Viewport)
        static_cast<UClient*>(Console->Viewport->GetOuter())->Engine->PlayerActed();
    const UBOOL Understood = Console->Viewport ? Console->Viewport->Exec(*Command, *Console) : 0;
    const char* Typed = *Command;
    while (*Typed == ' ' || *Typed == '\t')
        Typed++;
    if (!Understood && Console->Viewport && *Typed)
        Console->Logf(NAME_ExecWarning, "Unknown command: %s", Typed);
    *static_cast<UBOOL*>(Result) = Understood;
}
