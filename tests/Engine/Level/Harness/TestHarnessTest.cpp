// The test harness: its options and fixed clock, the recording's bytes, replays with their
// input phases, parse errors, the rules that end a run, the state log, the camera chooser and
// the raw video (counted by ffprobe).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../FixtureActorSupport.h"
#include "FileTestSupport.h"
#include "ObjectSystemRunSupport.h"
#include "VoActor.h"
#include "VoLevel.h"
#include "VoNavigationClasses.h"
#include "VoPawnClasses.h"
#include "VoTestHarness.h"
#include "VoZoneClasses.h"

namespace
{
// A viewport of SizeX x SizeY whose frames are filled with the frame number, and which notes
// what the harness gives it.
class FFakeView final : public FHarnessView
{
public:
    ULevel* GetLevel() override { return Level; }
    UBOOL HasViewport() override { return bViewport; }
    void GetViewportSize(int32_t& X, int32_t& Y) override
    {
        X = SizeX;
        Y = SizeY;
    }
    UBOOL CanReadPixels() override { return 1; }
    // Each pixel's first component is its index and the second is the number of reads so far, both
    // cut to 8 bits, so two successive frames differ even when the view keeps its size.
    void ReadPixels(FColor* Pixels) override
    {
        for (int32_t i = 0; i < SizeX * SizeY; i++)
            Pixels[i] = FColor(static_cast<uint8_t>(i), static_cast<uint8_t>(Reads), 0, 255);
        Reads++;
    }
    // No file is written here: the path is noted and bSaves is handed back, which is how a test
    // makes the harness see a failed write.
    UBOOL SaveScreenShot(const char* File) override
    {
        Noted.push_back(std::string("shot ") + File);
        return bSaves;
    }
    void Key(int32_t Character) override { Noted.push_back("key " + std::to_string(Character)); }
    void InputEvent(int32_t Key, int32_t Action, float Delta) override
    {
        char Text[64];
        // %g drops trailing zeros, so a delta of 1.0 is noted as "input 65 1 1" and the expected
        // texts must be spelled that way.
        std::snprintf(Text, sizeof(Text), "input %i %i %g", Key, Action, Delta);
        Noted.push_back(Text);
    }
    // Runs the test's callback as if platform input arrived in the middle of the poll; the check
    // is needed because calling an empty std::function throws.
    void PollPlatformInput() override
    {
        if (Polled)
            Polled();
    }
    // Two keys count as held, so ReleaseHeldKeys has exactly two releases to send, 17 before 200.
    UBOOL IsKeyDown(int32_t Key) override { return Key == 17 || Key == 200; }

    // Stays null unless a test sets it; the state log and camera chooser tests do, as both read
    // the level's actors.
    ULevel* Level = nullptr;
    UBOOL bViewport = 1;
    UBOOL bSaves = 1; // whether a screenshot's file is written
    int32_t SizeX = 4;
    int32_t SizeY = 3;
    int32_t Reads = 0;
    std::vector<std::string> Noted;
    std::function<void()> Polled;
};

// The Core's services of a test, which runs in a fresh process of its own.
FObjectSystemRun* GRun = nullptr;

// The macro ends with the header of the body function, so the braces after HARNESS_TEST(Name)
// become that body. GRun points at a local of the fresh process's lambda and is valid just while
// the body runs.
#define HARNESS_TEST(Name)                                                                                      \
    void Name##Body();                                                                                         \
    TEST(TestHarness, Name)                                                                                    \
    {                                                                                                          \
        RunInFreshProcess([] {                                                                                 \
            FObjectSystemRun Run;                                                                              \
            GRun = &Run;                                                                                       \
            Name##Body();                                                                                      \
        });                                                                                                    \
    }                                                                                                          \
    void Name##Body()

// A harness of its own, the fixed clock stopped at the end.
struct FHarnessRun
{
    FTestHarness Harness;

    // The clock switch and the exit request are globals that outlive the harness. Tests that make
    // several harnesses in a loop rely on this reset, or one case would start with the state the
    // last one left.
    ~FHarnessRun()
    {
        GFixedClockOn = 0;
        GIsRequestingExit = 0;
    }

    // Needs GRun, which HARNESS_TEST sets; the tests under FRESH_ENGINE_TEST use a folder and a
    // harness of their own instead.
    std::string Path(const char* Name) const { return GRun->Folder / Name; }
    // The leading space lets the result be appended straight to another option, as in
    // "-HARNESSRATE=60" + Option(...).
    std::string Option(const char* Key, const char* Name) const { return std::string(" -") + Key + "=" + Path(Name); }
};

std::string Bytes(const std::string& File)
{
    return ReadFileBytes(File);
}

HARNESS_TEST(HarnessAloneRunsThirtyFixedTicksFromClock100)
{
    FHarnessRun H;
    H.Harness.ParseOptions("-HARNESS");
    EXPECT_TRUE(H.Harness.bActive);
    EXPECT_TRUE(GFixedClockOn);
    EXPECT_EQ(GFixedClock, 100.0);
    EXPECT_TRUE(GRun->Logged("Harness: 30 ticks a second, seed 1"));
    // Step returns the length of the tick, 1 / Rate, and moves the global clock on by the same
    // amount.
    EXPECT_FLOAT_EQ(H.Harness.Step(), 1.0f / 30);
    EXPECT_DOUBLE_EQ(GFixedClock, 100.0 + 1.0 / 30);
    EXPECT_EQ(H.Harness.Frame, 1);
    // Live input is ignored while the harness runs without recording.
    EXPECT_FALSE(H.Harness.RecordInputEvent(1, 1, 0.0f));
    EXPECT_FALSE(H.Harness.RecordKey('a'));
    H.Harness.Stop();
    EXPECT_FALSE(GFixedClockOn);
    EXPECT_TRUE(GRun->Logged("Harness: stopped after frame 1"));

    // Without a harness option the harness stays inactive, and the true result tells the caller to
    // go on handling the live event.
    FTestHarness Off;
    Off.ParseOptions("-LOG");
    EXPECT_FALSE(Off.bActive);
    EXPECT_TRUE(Off.RecordInputEvent(1, 1, 0.0f));
}

// A rate or frame count that is no whole number at all is refused in words that name the
// option; a good one reads as the number it spells. A rate of 0 or less is ignored with a
// warning, and a frame count below 0 is kept (the run ends at its first frame).
HARNESS_TEST(ARateOrFrameCountOfNoNumberIsFatal)
{
    struct FCase
    {
        const char* CmdLine;
        const char* Error;
    };
    // The four refusals are trailing letters, no digits, an empty value and a number too large for
    // 32 bits.
    for (const FCase& Case :
         {FCase{"-HARNESSRATE=6x", "HARNESSRATE=6x: the tick rate must be a whole number"},
          FCase{"-HARNESSFRAMES=abc", "HARNESSFRAMES=abc: the frame count must be a whole number"},
          FCase{"-HARNESSFRAMES=", "HARNESSFRAMES=: the frame count must be a whole number"},
          FCase{"-HARNESSFRAMES=99999999999999999999",
                "HARNESSFRAMES=99999999999999999999: the frame count must be a whole number"}})
    {
        // Each case parses into a new harness, so nothing a refused command line had already set
        // can reach the next one.
        FHarnessRun H;
        EXPECT_EQ(FatalErrorOf([&] { H.Harness.ParseOptions(Case.CmdLine); }), Case.Error) << Case.CmdLine;
    }
    FHarnessRun H;
    H.Harness.ParseOptions("-HARNESSRATE=60 -HARNESSSEED=9 -HARNESSFRAMES=5");
    EXPECT_EQ(H.Harness.Rate, 60.0f);
    EXPECT_EQ(H.Harness.Seed, 9);
    EXPECT_EQ(H.Harness.MaxFrames, 5);
    FHarnessRun Largest;
    // The largest int32_t must come through without overflow, and the comma after it ends the
    // number, unlike the x of "6x", which is refused.
    Largest.Harness.ParseOptions("-HARNESSFRAMES=2147483647,");
    EXPECT_EQ(Largest.Harness.MaxFrames, 2147483647);
    for (const char* Rate : {"-HARNESSRATE=0 -HARNESSFRAMES=-5", "-HARNESSRATE=-5 -HARNESSFRAMES=-5"})
    {
        FHarnessRun Ignored;
        Ignored.Harness.ParseOptions(Rate);
        EXPECT_EQ(Ignored.Harness.Rate, 30.0f) << Rate;
        EXPECT_EQ(Ignored.Harness.MaxFrames, -5) << Rate;
        EXPECT_TRUE(Ignored.Harness.bActive) << Rate;
    }
}

HARNESS_TEST(TheRecordingHoldsEveryEventInItsPhase)
{
    FHarnessRun H;
    H.Harness.ParseOptions(("-HARNESSRATE=60" + H.Option("HARNESSRECORD", "run.txt")).c_str());
    EXPECT_TRUE(H.Harness.bRecording);
    EXPECT_TRUE(H.Harness.bRealTime);
    H.Harness.Step();
    // While recording, live input is both written down and let through, hence the true result that
    // a run without recording does not give.
    EXPECT_TRUE(H.Harness.RecordInputEvent(65, 1, 1.5f));
    EXPECT_TRUE(H.Harness.RecordKey('a'));
    FFakeView View;
    // This event is raised from inside the poll, so it must be recorded in phase T, while the two
    // events before it, sent outside the poll, belong to phase P.
    View.Polled = [&] { H.Harness.RecordInputEvent(228, 4, -2.0f); };
    EXPECT_TRUE(H.Harness.PollViewportInput(View));
    // The poll has to put the phase back to P when it is done, or later events of the frame would
    // be recorded as T and replayed at the wrong moment.
    EXPECT_EQ(H.Harness.Phase, 'P');
    H.Harness.Step();
    // Releases go to the view as action 3 with a delta of 0 and into the recording as well, so a
    // replay lets go of the same keys in the same frame.
    H.Harness.ReleaseHeldKeys(View);
    EXPECT_EQ(View.Noted, (std::vector<std::string>{"input 17 3 0", "input 200 3 0"}));
    // The end line names the last frame, so the recording is complete once Stop has run, and it is
    // read after that.
    H.Harness.Stop();
    EXPECT_EQ(Bytes(H.Path("run.txt")), "VX3HARNESS 1\r\nrate 60\r\nseed 1\r\n"
                                         "e 1 P I 65 1 3fc00000\r\n"
                                         "e 1 P K 97 0 00000000\r\n"
                                         "e 1 T I 228 4 c0000000\r\n"
                                         "e 2 P I 17 3 00000000\r\n"
                                         "e 2 P I 200 3 00000000\r\n"
                                         "end 2\r\n");
}

HARNESS_TEST(AReplayRunsAtItsRateAndSeedAndDeliversEachPhaseInPlace)
{
    FHarnessRun H;
    // Frame 1 lists its T event before its P event, and comment lines, blank lines and text after
    // // are mixed in; none of these may disturb the replay.
    WriteFileBytes(H.Path("in.txt"), "VX3HARNESS 1\r\nrate 60\r\nseed 7\r\n# a comment\r\n\r\n"
                                     "e 1 T I 65 1 3f800000\r\ne 1 P K 97 0 00000000\r\n"
                                     "e 2 P I 66 3 00000000 // late\r\ne 3 T I 67 1 00000000\r\nend 3\r\n");
    // The command line asks for rate 20 and seed 2, but the recording's 60 and 7 must win, since
    // its events belong to frames of that length.
    H.Harness.ParseOptions(("-HARNESSRATE=20 -HARNESSSEED=2" + H.Option("HARNESSREPLAY", "in.txt")).c_str());
    EXPECT_EQ(H.Harness.Rate, 60.0f);
    EXPECT_EQ(H.Harness.Seed, 7);
    EXPECT_EQ(H.Harness.EndFrame, 3);
    EXPECT_TRUE(GRun->Logged("Harness: 4 input events over 3 frames from " + H.Path("in.txt")));
    FFakeView View;
    // Live input is dropped while replaying.
    EXPECT_FALSE(H.Harness.RecordInputEvent(1, 1, 0.0f));
    std::vector<std::vector<std::string>> PerFrame;
    // The loop keeps the order of a real frame: step, tick with the poll inside it, then
    // ReplayFrame for the P events, then Capture. If exit were requested early, PerFrame would
    // come out short and the comparison below would fail.
    for (int32_t Frame = 1; Frame <= 3 && !GIsRequestingExit; Frame++)
    {
        H.Harness.Step();
        View.Noted.push_back("tick");
        EXPECT_TRUE(H.Harness.PollViewportInput(View));
        View.Noted.push_back("ticked");
        H.Harness.ReplayFrame(View);
        H.Harness.Capture(View);
        PerFrame.push_back(View.Noted);
        View.Noted.clear();
    }
    // T events land between "tick" and "ticked", P events after "ticked". In frame 1 key 97
    // therefore follows input 65, and the delta bits 3f800000 read back as 1.
    EXPECT_EQ(PerFrame, (std::vector<std::vector<std::string>>{{"tick", "input 65 1 1", "ticked", "key 97"},
                                                                {"tick", "ticked", "input 66 3 0"},
                                                                {"tick", "input 67 1 0", "ticked"}}));
    EXPECT_TRUE(GIsRequestingExit);
    EXPECT_TRUE(GRun->Logged("Harness: run complete at frame 3"));

    // A rate line of 0 cannot stop the clock.
    FHarnessRun Zero;
    // The step is 1 / Rate, so a rate of 0 has to be passed over in favour of the default 30. This
    // file also has no end line and is still accepted.
    WriteFileBytes(Zero.Path("zero.txt"), "VX3HARNESS 1\r\nrate 0\r\n");
    Zero.Harness.ParseOptions(Zero.Option("HARNESSREPLAY", "zero.txt").c_str());
    EXPECT_EQ(Zero.Harness.Rate, 30.0f);
    EXPECT_FLOAT_EQ(Zero.Harness.Step(), 1.0f / 30);
}

HARNESS_TEST(BrokenFilesAreFatalWithTheirLines)
{
    struct FCase
    {
        const char* File;
        const char* Text; // null: the file does not exist
        const char* Option;
        std::string Error; // after the path
    };
    for (const FCase& Case : {FCase{"none.txt", nullptr, "HARNESSREPLAY", "Harness: can't read %s"},
                              FCase{"v2.txt", "VX3HARNESS 2\r\n", "HARNESSREPLAY",
                                    "Harness: %s is not a recording of version 1"},
                              FCase{"bad.txt", "VX3HARNESS 1\r\nrate 30\r\nbogus 1\r\n", "HARNESSREPLAY",
                                    "Harness: %s line 3: can't read \"bogus 1\""},
                              FCase{"shots.txt", "shot 1 a 0 0 0 0 0 0\r\nshot 2 b 0 0\r\n", "HARNESSSHOTS",
                                    "Harness: %s: can't read \"shot 2 b 0 0\""}})
    {
        FHarnessRun H;
        if (Case.Text)
            WriteFileBytes(H.Path(Case.File), Case.Text);
        std::string Expected = Case.Error;
        // Each Error must contain %s: without it find returns npos and replace throws.
        Expected.replace(Expected.find("%s"), 2, H.Path(Case.File));
        EXPECT_EQ(FatalErrorOf([&] { H.Harness.ParseOptions(H.Option(Case.Option, Case.File).c_str()); }), Expected);
    }
}

HARNESS_TEST(ShotsDrawFromTheirCameraAndEndTheRun)
{
    FHarnessRun H;
    // A shot line is the frame, the name, the location X Y Z and the rotation as pitch, yaw and
    // roll.
    WriteFileBytes(H.Path("shots.txt"),
                   "# two cameras\r\nshot 2 First 1.5 2 3 0 16384 0\r\nshot 3 Second 0 0 0 1 2 3\r\n");
    H.Harness.ParseOptions((H.Option("HARNESSSHOTS", "shots.txt") + " -HARNESSSHOTDIR=Shots").c_str());
    EXPECT_TRUE(GRun->Logged("Harness: 2 cameras from " + H.Path("shots.txt")));
    FFakeView View;
    FVector Location;
    FRotator Rotation;
    for (int32_t Frame = 1; Frame <= 3; Frame++)
    {
        H.Harness.Step();
        // A camera is held for three frames before its shot.
        EXPECT_TRUE(H.Harness.GetCameraOverride(Location, Rotation)) << Frame;
        // Checked before Capture, so it holds on frame 3 too: the run ends when the last shot is
        // captured, not when its frame begins.
        EXPECT_FALSE(GIsRequestingExit) << Frame;
        H.Harness.Capture(View);
    }
    // The last override asked for was in frame 3, so these are the numbers of the second camera,
    // "0 0 0 1 2 3".
    EXPECT_EQ(Location.X, 0.0f);
    EXPECT_EQ(Rotation.Roll, 3);
    EXPECT_EQ(View.Noted, (std::vector<std::string>{"shot Shots\\First.bmp", "shot Shots\\Second.bmp"}));
    EXPECT_TRUE(GRun->Logged("Harness: screenshot Shots\\First.bmp at frame 2"));
    EXPECT_TRUE(GIsRequestingExit);

    EXPECT_EQ(H.Harness.ExitCode(), 0);

    // A frame limit ends the run; a missing shot list makes the harness choose cameras.
    GIsRequestingExit = 0;
    FHarnessRun Limited;
    Limited.Harness.ParseOptions(("-HARNESSFRAMES=2" + Limited.Option("HARNESSSHOTS", "missing.txt")).c_str());
    EXPECT_TRUE(Limited.Harness.bChooseCameras);
    // This view has no level, which does not matter here: the limit of 2 frames ends the run long
    // before frame 60, when cameras are chosen.
    FFakeView None;
    Limited.Harness.Step();
    Limited.Harness.Capture(None);
    EXPECT_FALSE(GIsRequestingExit);
    Limited.Harness.Step();
    Limited.Harness.Capture(None);
    EXPECT_TRUE(GIsRequestingExit);
}

// A screenshot whose file was not written (its folder is missing, the disk is full) is logged
// as a failure; the run still ends after its last shot, and its exit code says it failed.
HARNESS_TEST(AShotThatWasNotWrittenFailsTheRun)
{
    FHarnessRun H;
    WriteFileBytes(H.Path("shots.txt"), "shot 1 First 0 0 0 0 0 0\r\nshot 2 Second 0 0 0 0 0 0\r\n");
    H.Harness.ParseOptions((H.Option("HARNESSSHOTS", "shots.txt") + " -HARNESSSHOTDIR=Missing").c_str());
    FFakeView View;
    View.bSaves = 0;
    for (int32_t Frame = 1; Frame <= 2; Frame++)
    {
        H.Harness.Step();
        // The failed first shot must not stop the run, so the second is still tried in frame 2.
        H.Harness.Capture(View);
    }
    EXPECT_TRUE(GRun->Logged("Harness: can't write screenshot Missing\\First.bmp at frame 1"));
    EXPECT_FALSE(GRun->Logged("Harness: screenshot Missing\\First.bmp at frame 1"));
    EXPECT_TRUE(GIsRequestingExit);
    H.Harness.Stop();
    EXPECT_TRUE(GRun->Logged("Harness: 2 of 2 screenshots were not written"));
    EXPECT_EQ(H.Harness.ExitCode(), 1);
}

HARNESS_TEST(TheVideoHoldsEveryFrame)
{
    FHarnessRun H;
    H.Harness.ParseOptions(H.Option("HARNESSVIDEO", "run.raw").c_str());
    FFakeView View;
    for (int32_t Frame = 1; Frame <= 5; Frame++)
    {
        H.Harness.Step();
        H.Harness.Capture(View);
    }
    EXPECT_TRUE(GRun->Logged("Harness: video 4x3 at 30 frames a second"));
    // The sixth frame is 8x3. Raw video has no frame headers, so a frame of another size would
    // shift all that follow; the harness must fail before writing it.
    View.SizeX = 8;
    H.Harness.Step();
    EXPECT_EQ(FatalErrorOf([&] { H.Harness.Capture(View); }),
              "Harness: the viewport changed size to 8x3 during a video");
    H.Harness.Stop();
    // Five frames of 4 x 3 pixels at 4 bytes each make 240 bytes, which also shows that nothing of
    // the refused sixth frame was written.
    ASSERT_EQ(Bytes(H.Path("run.raw")).size(), 5u * 4 * 3 * 4);

    // The pixel format and size must be given because the file holds bare pixels; ffprobe then
    // counts 240 / 48 = 5 frames. Sending stderr to the pipe puts ffprobe's own error text in the
    // failed comparison.
    const std::string Command = "ffprobe -v error -f rawvideo -pixel_format rgba -video_size 4x3 -count_frames "
                                "-show_entries stream=nb_read_frames -of csv=p=0 \"" + H.Path("run.raw") + "\" 2>&1";
    std::FILE* Pipe = popen(Command.c_str(), "r");
    ASSERT_NE(Pipe, nullptr);
    char Line[128] = {};
    // The result is kept and asserted after pclose, so a failed read still closes the pipe.
    const bool Read = std::fgets(Line, sizeof(Line), Pipe) != nullptr;
    pclose(Pipe);
    ASSERT_TRUE(Read);
    EXPECT_STREQ(Line, "5\n");
}

// A level in a package of its own, with its info, a static actor and two dynamic ones.
struct FHarnessLevel
{
    // Package must stay the first member: members are initialised in order of declaration, and
    // Make builds the next two inside it. Its name is the map name in the state log and the camera
    // list.
    UPackage* Package = UObject::FindOrCreatePackage(nullptr, "HarnessMap");
    ULevel* Level = Make<ULevel>("MyLevel");
    ALevelInfo* Info = Make<ALevelInfo>("LevelInfo0");

    template<class T> T* Make(const char* Name)
    {
        return static_cast<T*>(
            KeepForTest(UObject::ConstructObject(T::StaticClass(), Package, FName(Name), 0, nullptr, GError)));
    }

    FHarnessLevel()
    {
        Info->bStatic = 1;
        // The info takes slot 0 of the actor list, so the actors a test adds start at slot 1.
        Level->Actors.AddItem(Info);
    }
};

// The camera chooser's run: the harness with a shot list of Count cameras (to be chosen) over the
// map, without a viewport, for the sixty frames after which it chooses; the list it wrote.
std::string ChooseCamerasOver(FHarnessLevel& Map, FTestHarness& Harness, const char* Count)
{
    FFileTestFolder Folder;
    const std::string List = Folder / "cameras.txt";
    // The list does not exist yet in the new folder, and that is what makes the harness choose
    // cameras and write them there.
    Harness.ParseOptions(("-HARNESSSHOTS=" + List + " -HARNESSSHOTCOUNT=" + Count).c_str());
    EXPECT_TRUE(Harness.bChooseCameras);
    FFakeView View;
    View.Level = Map.Level;
    View.bViewport = 0;
    for (int32_t Frame = 1; Frame <= 60; Frame++)
    {
        Harness.Step();
        Harness.Capture(View);
    }
    Harness.Stop();
    // This harness is not held by an FHarnessRun, so the global clock switch is turned off by
    // hand.
    GFixedClockOn = 0;
    EXPECT_FALSE(Harness.bChooseCameras);
    // The list is read while Folder is still in scope, since the file lives in it.
    return ReadFileBytes(List);
}

FRESH_ENGINE_TEST(TestHarness, TheStateLogWritesChangedLinesOnly)
{
    FFileTestFolder Folder;
    FHarnessLevel Map;
    AActor* Static = Map.Make<AActor>("Static");
    Static->bStatic = 1;
    APawn* Pawn = Map.Make<APawn>("Pawn0");
    Pawn->Health = 40;
    Pawn->Location = FVector(1, 2, 3);
    Pawn->Physics = 2;
    Pawn->bHidden = 1;
    AActor* Mover = Map.Make<AActor>("Mover");
    Mover->Physics = 0;
    Mover->bHidden = 0;
    // The order fixes the slots the log prints: Static is 1, Pawn0 is 2 and Mover is 3, after the
    // info in slot 0. The casts give the braced list a single element type.
    for (AActor* Actor : {static_cast<AActor*>(Static), static_cast<AActor*>(Pawn), Mover})
        Map.Level->Actors.AddItem(Actor);
    Map.Info->TimeSeconds = 2.0f;

    FTestHarness Harness;
    const std::string Log = Folder / "state.txt";
    Harness.ParseOptions(("-HARNESSSTATE=" + Log).c_str());
    FFakeView View;
    View.Level = Map.Level;
    auto Frame = [&] {
        Harness.Step();
        Harness.Capture(View);
    };
    Frame();
    Frame();
    // Only the mover's velocity changes before frame 3, so that frame repeats the mover's line and
    // leaves the pawn's out.
    Mover->Velocity = FVector(0, 0, -1);
    Frame();
    // The slot is cleared, not removed, so the other actors keep their numbers. Frame 4 reports it
    // once as "D 3", the count in the heading falls from 2 to 1, and frame 5 says nothing more of
    // it.
    Map.Level->Actors(3) = nullptr;
    Frame();
    Frame();
    Harness.Stop();
    GFixedClockOn = 0;
    // Floats are logged as their bits, so the location 1, 2, 3 reads 3f800000 40000000 40400000.
    // The 2 and 1 before it are Physics and bHidden, and the last number is the health.
    const std::string Pawn0 =
        "2 Pawn0 Pawn None 2 1 3f800000 40000000 40400000 0 0 0 00000000 00000000 00000000 None 40\r\n";
    // Stops just before the velocity's Z, the one value that differs between the mover's two
    // lines: 00000000 in frame 1 and bf800000, which is -1, in frame 3.
    const std::string Mover3 = "3 Mover Actor None 0 0 00000000 00000000 00000000 0 0 0 00000000 00000000 ";
    // A heading gives the frame, the map, the level's time as bits (2.0 is 40000000) and the
    // number of actors that are not static.
    EXPECT_EQ(ReadFileBytes(Log), "F 1 HarnessMap 40000000 2\r\n" + Pawn0 + Mover3 + "00000000 None 0\r\n"
                                  "F 2 HarnessMap 40000000 2\r\n"
                                  "F 3 HarnessMap 40000000 2\r\n" + Mover3 + "bf800000 None 0\r\n"
                                  "F 4 HarnessMap 40000000 1\r\nD 3\r\n"
                                  "F 5 HarnessMap 40000000 1\r\n");
}

FRESH_ENGINE_TEST(TestHarness, TheChooserPicksSpreadSpotsAtFrameSixty)
{
    FHarnessLevel Map;
    APlayerStart* Start = Map.Make<APlayerStart>("PlayerStart0");
    Start->Rotation.Yaw = 1000;
    ANavigationPoint* Near = Map.Make<ANavigationPoint>("NavigationPoint0");
    Near->Location = FVector(100, 0, 0);
    ANavigationPoint* Far = Map.Make<ANavigationPoint>("NavigationPoint1");
    Far->Location = FVector(2000, 0, 0);
    // The near point goes in before the player start, so the start's first place in the result
    // cannot come from the list order.
    for (AActor* Actor : {static_cast<AActor*>(Near), static_cast<AActor*>(Start), static_cast<AActor*>(Far)})
        Map.Level->Actors.AddItem(Actor);

    FTestHarness Harness;
    // The player start first, then the navigation point that is not within 512 units of it.
    EXPECT_EQ(ChooseCamerasOver(Map, Harness, "2"), "# Cameras chosen by the harness on HarnessMap at frame 60.\r\n"
                                                    "shot 64 00_PlayerStart0 0 0 32 0 1000 0\r\n"
                                                    "shot 68 01_NavigationPoint1 2000 0 32 0 0 0\r\n");
    // The chosen cameras are also loaded into the running harness, not just written to the list.
    ASSERT_EQ(Harness.Shots.Num(), 2);
}

// A shot count of 0 or less chooses no camera: the list holds only its heading, and with no
// shot left to take the run ends at the frame that chose.
FRESH_ENGINE_TEST(TestHarness, ACountOfNoShotsWritesAnEmptyListAndEndsTheRun)
{
    FHarnessLevel Map;
    // There is a spot to choose, so the empty list comes from the count and not from an empty map.
    Map.Level->Actors.AddItem(Map.Make<ANavigationPoint>("NavigationPoint0"));
    for (const char* Count : {"0", "-1"})
    {
        SCOPED_TRACE(Count);
        // The pass before left the exit request set, which would make the check at the end of this
        // one pass by itself.
        GIsRequestingExit = 0;
        FTestHarness Harness;
        EXPECT_EQ(ChooseCamerasOver(Map, Harness, Count),
                  "# Cameras chosen by the harness on HarnessMap at frame 60.\r\n");
        EXPECT_EQ(Harness.Shots.Num(), 0);
        EXPECT_TRUE(GIsRequestingExit);
        EXPECT_EQ(Harness.ExitCode(), 0);
    }
    GIsRequestingExit = 0;
}
}
