// Reading a demo file: when a record is due (by frame, or by time with "timebased"), the wait for
// real time before a frame-based record, and how a file ends, whole, cut short or damaged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../NetTestSupport.h"
#include "FileTestSupport.h"
#include "ObjectSystemRunSupport.h"
#include "VoPlatform.h"

namespace
{
// One record of a demo file, as the recorder writes it.
std::string Record(int32_t Frame, double Time, const std::vector<uint8_t>& Packet,
                   int32_t Length = std::numeric_limits<int32_t>::min())
{
    if (Length == std::numeric_limits<int32_t>::min())
        Length = static_cast<int32_t>(Packet.size());
    std::string Bytes(sizeof(Frame) + sizeof(Time) + sizeof(Length), '\0');
    std::memcpy(Bytes.data(), &Frame, sizeof(Frame));
    std::memcpy(Bytes.data() + 4, &Time, sizeof(Time));
    std::memcpy(Bytes.data() + 12, &Length, sizeof(Length));
    return Bytes + std::string(Packet.begin(), Packet.end());
}

// A packet without bunches: packet number, end bit.
const std::vector<uint8_t> EMPTY_PACKET = {0x00, 0x00, 0x01};

// A playback driver over the file, its connection open (every due record plays at once) unless
// Pending. The object system's run keeps the log.
struct FPlayback
{
    FObjectSystemRun& Run;
    FTestNotify Notify;
    UDemoRecDriver* Driver = nullptr;

    FPlayback(FObjectSystemRun& InRun, const std::string& Bytes, std::vector<const char*> Options = {},
              bool Pending = false)
        : Run(InRun)
    {
        Run.Log.Texts.clear();
        const std::string File = Run.Folder / "Run.dem";
        WriteFileBytes(File, Bytes);
        Driver = static_cast<UDemoRecDriver*>(UObject::ConstructObject(
            UDemoRecDriver::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
        FTravelURL URL;
        URL.Map = File.c_str();
        for (const char* Option : Options)
            URL.Options.AddItem(FString(Option));
        FString Error;
        EXPECT_TRUE(Driver->InitClient(&Notify, URL, Error)) << *Error;
        if (!Pending)
            Driver->ServerConnection->State = USOCK_Open;
    }
    ~FPlayback() { delete Driver; }

    int32_t Played() const { return Driver->ServerConnection->InPacketCount; }
    int32_t State() const { return Driver->ServerConnection->State; }
    bool Failed() const { return Run.Logged("Failed to read demo file packet"); }
    // One receive tick; its length in real seconds.
    double Tick(float Delta)
    {
        const double Start = appSeconds();
        Driver->TickReceive(Delta);
        return appSeconds() - Start;
    }
};

void InObjectSystem(const std::function<void(FObjectSystemRun&)>& Body)
{
    RunInFreshProcess([&] {
        FObjectSystemRun Run;
        UObject::InitObjectSubsystem();
        Body(Run);
    });
}
} // namespace

// A record of frame 10 and time 0.5 plays in the tenth tick, which first waits for the 0.1 s of
// real time the driver's clock lacks; with "noframecap" it does not wait.
TEST(DemoFile, AFrameBasedRecordPlaysInItsFrameAfterRealTimeCatchesUp)
{
    InObjectSystem([](FObjectSystemRun& Run) {
        for (const bool NoFrameCap : {false, true})
        {
            const char* Options = NoFrameCap ? "noframecap" : "";
            FPlayback Play(Run, Record(10, 0.5, EMPTY_PACKET), {Options});
            for (int32_t i = 1; i < 10; i++)
                Play.Tick(0.04f);
            EXPECT_EQ(Play.Played(), 0) << Options;
            Play.Driver->Time = 0.36; // the tenth tick makes it 0.4
            const double Waited = Play.Tick(0.04f);
            EXPECT_EQ(Play.Played(), 1) << Options;
            if (NoFrameCap)
                EXPECT_LT(Waited, 0.05) << "no frame cap: no wait";
            else
            {
                EXPECT_GE(Waited, 0.09);
                EXPECT_LT(Waited, 0.5);
            }
        }
    });
}

// "timebased": the record waits while the clock is 0.45 and plays once it reaches 0.5,
// whatever its frame says.
TEST(DemoFile, ATimeBasedRecordWaitsForItsTime)
{
    InObjectSystem([](FObjectSystemRun& Run) {
        FPlayback Play(Run, Record(1, 0.5, EMPTY_PACKET) + Record(1000000, 0.6, EMPTY_PACKET), {"timebased"});
        Play.Tick(0.25f);
        Play.Tick(0.2f);
        EXPECT_EQ(Play.Played(), 0) << "held at 0.45";
        Play.Tick(0.05f);
        EXPECT_EQ(Play.Played(), 1);
        EXPECT_EQ(Play.State(), USOCK_Open);
        Play.Tick(0.1f);
        EXPECT_EQ(Play.Played(), 2);
        EXPECT_EQ(Play.State(), USOCK_Closed) << "the file ended after its last record";
        EXPECT_FALSE(Play.Failed());
    });
}

// While the login is pending, one record a tick, however many are due; then all at once.
TEST(DemoFile, APendingPlaybackTakesOneRecordATick)
{
    InObjectSystem([](FObjectSystemRun& Run) {
        FPlayback Play(Run, Record(0, 0.0, EMPTY_PACKET) + Record(0, 0.0, EMPTY_PACKET) + Record(0, 0.0, EMPTY_PACKET),
                       {"noframecap"}, true);
        Play.Tick(0.01f);
        EXPECT_EQ(Play.Played(), 1);
        Play.Tick(0.01f);
        EXPECT_EQ(Play.Played(), 2);
        Play.Driver->ServerConnection->State = USOCK_Open;
        Play.Tick(0.01f);
        EXPECT_EQ(Play.Played(), 3);
        EXPECT_EQ(Play.State(), USOCK_Closed);
    });
}

// How a file ends: whole, it closes the playback silently; cut inside a record, or with a
// length no packet has, it closes with "Failed to read demo file packet" after the whole records.
TEST(DemoFile, ADamagedFileClosesThePlaybackWithAnError)
{
    InObjectSystem([](FObjectSystemRun& Run) {
        const std::string Good = Record(1, 0.0, EMPTY_PACKET);
        struct FCase
        {
            const char* Name;
            std::string Bytes;
            int32_t Played;
            bool Failed;
        };
        const std::vector<FCase> Cases = {
            {"empty", "", 0, false},
            {"whole", Good + Good, 2, false},
            {"cut in the stamp", Good + Good.substr(0, 7), 1, true},
            {"cut before the length", Good + Good.substr(0, 12), 1, true},
            {"cut in the packet", Good + Good.substr(0, Good.size() - 1), 1, true},
            {"negative length", Good + Record(1, 0.0, {}, -1), 1, true},
            {"length past a packet", Good + Record(1, 0.0, std::vector<uint8_t>(513, 1)), 1, true},
            {"largest packet", Record(1, 0.0, std::vector<uint8_t>(512, 1)), 1, false},
        };
        for (const FCase& Case : Cases)
        {
            FPlayback Play(Run, Case.Bytes, {"noframecap"});
            Play.Tick(0.01f);
            Play.Tick(0.01f);
            EXPECT_EQ(Play.Played(), Case.Played) << Case.Name;
            EXPECT_EQ(Play.State(), USOCK_Closed) << Case.Name;
            EXPECT_EQ(Play.Failed(), Case.Failed) << Case.Name;
        }
    });
}

// A record's time only paces the playback: a wait lasts at most a second, a time that is no
// number is due at once, and the harness's fixed clock (which stands still) is not waited for.
TEST(DemoFile, ARecordTimeCannotBlockThePlayback)
{
    InObjectSystem([](FObjectSystemRun& Run) {
        {
            FPlayback Play(Run, Record(1, 1.0e9, EMPTY_PACKET));
            const double Waited = Play.Tick(0.01f);
            EXPECT_EQ(Play.Played(), 1);
            EXPECT_GE(Waited, 0.9);
            EXPECT_LT(Waited, 2.0);
        }
        for (const double Time : {std::nan(""), std::numeric_limits<double>::infinity()})
        {
            FPlayback Timed(Run, Record(1, Time, EMPTY_PACKET), {"timebased"});
            Timed.Tick(0.01f);
            EXPECT_EQ(Timed.Played(), 1) << Time;
            FPlayback Framed(Run, Record(1, Time, EMPTY_PACKET));
            EXPECT_LT(Framed.Tick(0.01f), 0.5) << Time;
            EXPECT_EQ(Framed.Played(), 1) << Time;
        }
        GFixedClockOn = 1;
        FPlayback Fixed(Run, Record(1, 30.0, EMPTY_PACKET));
        EXPECT_LT(Fixed.Tick(0.01f), 0.5);
        EXPECT_EQ(Fixed.Played(), 1);
        GFixedClockOn = 0;
    });
}

// A file that cannot be opened fails the driver's start with its name.
TEST(DemoFile, AMissingFileCannotBePlayed)
{
    InObjectSystem([](FObjectSystemRun&) {
        FTestNotify Notify;
        auto* Driver = static_cast<UDemoRecDriver*>(UObject::ConstructObject(
            UDemoRecDriver::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
        FTravelURL URL;
        URL.Map = "NoSuchFolder/Gone.dem";
        FString Error;
        EXPECT_FALSE(Driver->InitClient(&Notify, URL, Error));
        EXPECT_STREQ(*Error, "Couldn't open demo file NoSuchFolder/Gone.dem for reading");
        delete Driver;
    });
}

// A file that goes while it plays ends the playback, never a read through what is gone: the
// file removed or replaced by a folder after the driver opened it plays on from the open file
// to its end; a driver whose transport has closed, and with it the file's reader, ends the
// playback with the read failure.
TEST(DemoFile, AFileThatGoesOrCannotBeReadEndsThePlaybackWithAnError)
{
    InObjectSystem([](FObjectSystemRun& Run) {
        const std::string Good = Record(1, 0.0, EMPTY_PACKET);
        std::string Many;
        for (int32_t i = 1; i <= 2000; i++)
            Many += Record(i, 0.0, EMPTY_PACKET);
        struct FCase
        {
            const char* Name;
            std::function<void(FPlayback&, const std::filesystem::path&)> Break;
            bool Failed;
        };
        const std::vector<FCase> Cases = {
            {"removed", [](FPlayback&, const std::filesystem::path& File) { std::filesystem::remove(File); }, false},
            {"replaced by a folder",
             [](FPlayback&, const std::filesystem::path& File) {
                 std::filesystem::remove(File);
                 std::filesystem::create_directory(File);
             },
             false},
            {"transport closed", [](FPlayback& Play, const std::filesystem::path&) { Play.Driver->CloseTransport(); },
             true},
        };
        for (const FCase& Case : Cases)
        {
            FPlayback Play(Run, Many);
            Play.Tick(0.01f);
            Case.Break(Play, Run.Folder / "Run.dem");
            for (int32_t i = 0; i < 2100 && Play.State() != USOCK_Closed; i++)
                Play.Tick(0.01f);
            EXPECT_EQ(Play.State(), USOCK_Closed) << Case.Name;
            EXPECT_EQ(Play.Failed(), Case.Failed) << Case.Name;
            std::filesystem::remove_all(Run.Folder / "Run.dem");
        }
    });
}
