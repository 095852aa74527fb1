// The test harness's text files as a run reads them: bit 0 of the first byte chooses a
// recording or a shot list, the rest is the file. A file the harness cannot read is the fatal
// error that names it and its line; here the error device throws that text, so only a crash
// or a sanitizer report is a finding. A recording that loads is then replayed for a few
// frames.
#include "FuzzSupport.h"

#include <string>

#include "CoreGlobals.h"
#include "VoOutputDevice.h"
#include "VoTestHarness.h"

namespace
{
constexpr int32_t REPLAYED_FRAMES = 4;

class FThrowingError final : public FOutputDeviceError
{
public:
    void Serialize(const char* Text, FName) override { throw std::string(Text); }
    void HandleError() override {}
};

// A first viewport that takes every delivered event.
class FQuietView final : public FHarnessView
{
public:
    UBOOL HasViewport() override { return 1; }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const bool Recording = (Data[0] & 1) == 0;
    const std::string Path = ServeFuzzFile("Harness.txt", Data + 1, Size - 1);
    const std::string CmdLine = (Recording ? "-HARNESSREPLAY=" : "-HARNESSSHOTS=") + Path;
    FOutputDeviceError* SavedError = GError;
    FThrowingError Error;
    GError = &Error;
    FTestHarness Harness;
    FQuietView View;
    try
    {
        Harness.ParseOptions(CmdLine.c_str());
        for (int32_t Frame = 0; Frame < REPLAYED_FRAMES; Frame++)
        {
            Harness.Step();
            Harness.PollViewportInput(View);
            Harness.ReplayFrame(View);
            Harness.Capture(View);
        }
    }
    catch (const std::string&)
    {
        // the fatal error of a file that cannot be read
    }
    GError = SavedError;
    GFixedClockOn = 0;
    GIsRequestingExit = 0;
    return 0;
}
