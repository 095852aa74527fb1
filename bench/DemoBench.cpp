// Demo recording and playback.
//
// Playback: a 10,000-frame demo of a room of 100 wandering actors (dumb proxies: each location
// is recorded as it changes), played back with "noframecap" into the level it was recorded from
// (its actors load with the map, so the records name them rather than spawn copies), in frames
// a second. The reference in the same run hands the same
// packets, frame by frame, to a fresh playback connection's ProcessRawPacket: what is left over
// is the demo's own share (reading the file, its records and the frame pacing), which should be
// at most a fifth of the packets' work.
//
// Recording: the demo driver records a level of 2,000 wandering actors, in milliseconds a frame,
// beside one server frame of NetServerBench's level for one client.
//
// The actors' classes are the fixture game's Engine package, loaded from the fixture folder a
// test build writes (target FixturePackages): this build's, or the one the environment variable
// TARVEX_FIXTURE_DIR names. The demo files are written to the system's temporary folder, under
// names of the run's own.
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchNetServer.h"
#include "ComparedRows.h"
#include "FixtureEngineBench.h"
#include "VoFile.h"

namespace
{
constexpr int32_t DEMO_FRAMES = 10000;
constexpr int32_t PLAYBACK_ACTORS = 100;
constexpr int32_t DEMO_NET_SPEED = 1000000;

// A demo file of this run's own in the temporary folder, made empty: two runs at once must not
// read or remove each other's.
std::string TempDemo(const char* Name)
{
    std::string Path = (std::filesystem::temp_directory_path() / (std::string(Name) + "-XXXXXX.dem")).string();
    const int File = mkstemps(Path.data(), 4);
    if (File < 0)
        appErrorf("Cannot make a demo file in %s", std::filesystem::temp_directory_path().c_str());
    close(File);
    return Path;
}

// The demo file's reader; a file that cannot be read ends the run with its name.
FArchive* OpenDemo(const std::string& File)
{
    FArchive* Reader = GFileManager->CreateFileReader(File.c_str(), 0, GNull);
    if (!Reader)
        appErrorf("Cannot read %s", File.c_str());
    return Reader;
}

// A demo link of Driver as the demo driver opens one, numbering objects as the bench map does.
UDemoRecConnection* NewDemoLink(UDemoRecDriver* Driver, EConnectionState State)
{
    auto* Link = Make<UDemoRecConnection>();
    Link->InitConnection(Driver, FTravelURL());
    Link->PackageMap = Make<UBenchPackageMap>(UBenchPackageMap::StaticClass(), Link);
    Link->CurrentNetSpeed = DEMO_NET_SPEED;
    Link->State = State;
    return Link;
}

// A playback link of Driver: a level takes only actor channels from its server, so the control
// channel that the login's pending level would have accepted is there from the start.
UDemoRecConnection* NewPlaybackLink(UDemoRecDriver* Driver)
{
    UDemoRecConnection* Link = NewDemoLink(Driver, USOCK_Open);
    Link->CreateChannel(CHTYPE_Control, 0, 0);
    Driver->ServerConnection = Link;
    return Link;
}

UDemoRecDriver* NewDemoDriver(ULevel* Level)
{
    auto* Driver = Make<UDemoRecDriver>();
    Driver->Notify = Level;
    Driver->ConnectionTimeout = 1e9f;
    Driver->InitialConnectTimeout = 1e9f;
    return Driver;
}

// A level's demo recording to File: the demo link open, its control channel made.
struct FRecording
{
    ULevel* Level;
    UDemoRecDriver* Driver;

    FRecording(ULevel* InLevel, const std::string& File) : Level(InLevel), Driver(NewDemoDriver(InLevel))
    {
        UDemoRecConnection* Link = NewDemoLink(Driver, USOCK_Open);
        Link->ResetOutPacket();
        Driver->ClientConnections.AddItem(Link);
        Driver->DemoFileArchive = GFileManager->CreateFileWriter(File.c_str(), 0, GNull);
        if (!Driver->DemoFileArchive)
            appErrorf("Cannot write %s", File.c_str());
        Link->CreateChannel(CHTYPE_Control, 1, 0);
        Level->DemoRecDriver = Driver;
    }
    ~FRecording()
    {
        Level->DemoRecDriver = nullptr;
        delete Driver;
    }

    // The demo side of one level frame.
    void Frame()
    {
        FMemoryMark Mark(GMem);
        Level->TimeSeconds += FRAME_SECONDS;
        Driver->TickReceive(FRAME_SECONDS);
        Level->TickDemoRecord(FRAME_SECONDS);
        Driver->TickConnections();
    }
};

// The playback room: its actors load with the map, and its demo of DEMO_FRAMES frames, whose
// packets are also kept frame by frame for the reference.
struct FPlaybackRoom
{
    FBenchServer Room{false, 0, PLAYBACK_ACTORS};
    std::string File = TempDemo("DemoBench-Playback");
    std::vector<std::vector<std::string>> Frames;

    FPlaybackRoom()
    {
        for (AActor* Actor : Room.Actors)
        {
            Actor->bNoDelete = 1;
            Actor->RemoteRole = ROLE_DumbProxy; // its location goes out whenever it moves
        }
        {
            FRecording Recording(Room.Level, File);
            for (int32_t i = 0; i < DEMO_FRAMES; i++)
            {
                Room.Wander();
                Recording.Frame();
            }
        }
        ReadPackets();
    }
    ~FPlaybackRoom() { std::remove(File.c_str()); }

    // The file's records: frame (int32), time (double), length (int32), packet.
    void ReadPackets()
    {
        FArchive* Reader = OpenDemo(File);
        Frames.resize(DEMO_FRAMES + 1);
        while (!Reader->AtEnd())
        {
            int32_t Frame = 0;
            double Time = 0.0;
            int32_t Length = 0;
            *Reader << Frame;
            Reader->Serialize(&Time, sizeof(Time));
            *Reader << Length;
            if (Reader->IsError() || Length < 0 || Length > UDemoRecConnection::DEMO_MAX_PACKET)
                appErrorf("%s is not the demo this run recorded", File.c_str());
            std::string Packet(static_cast<size_t>(Length), '\0');
            Reader->Serialize(Packet.data(), Length);
            if (Reader->IsError() || Frame < 0 || Frame > DEMO_FRAMES)
                appErrorf("%s is not the demo this run recorded", File.c_str());
            Frames[static_cast<size_t>(Frame)].push_back(Packet);
        }
        delete Reader;
    }
};

// Made once, on first use; its file goes at the program's exit.
FPlaybackRoom& PlaybackRoom()
{
    static FPlaybackRoom Made;
    return Made;
}

// The whole demo played with "noframecap": one receive tick a frame until the file ends.
void BM_DemoPlayback(benchmark::State& State)
{
    FPlaybackRoom& Bench = PlaybackRoom();
    int64_t Frames = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        UDemoRecDriver* Driver = NewDemoDriver(Bench.Room.Level);
        NewPlaybackLink(Driver);
        Driver->NoFrameCap = 1;
        Driver->DemoFileArchive = OpenDemo(Bench.File);
        State.ResumeTiming();
        while (Driver->ServerConnection->State != USOCK_Closed)
        {
            FMemoryMark Mark(GMem);
            Driver->TickReceive(FRAME_SECONDS);
            Frames++;
        }
        State.PauseTiming();
        delete Driver;
        State.ResumeTiming();
    }
    State.counters["frames/s"] = benchmark::Counter(static_cast<double>(Frames), benchmark::Counter::kIsRate);
    State.counters["demo KB"] = static_cast<double>(std::filesystem::file_size(Bench.File)) / 1024.0;
}
BENCHMARK(BM_DemoPlayback)->Unit(benchmark::kMillisecond);

// The reference: the same packets, frame by frame, through ProcessRawPacket alone.
void BM_DemoPacketsAlone(benchmark::State& State)
{
    FPlaybackRoom& Bench = PlaybackRoom();
    int64_t Frames = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        UDemoRecDriver* Driver = NewDemoDriver(Bench.Room.Level);
        UDemoRecConnection* Link = NewPlaybackLink(Driver);
        State.ResumeTiming();
        for (size_t Frame = 1; Frame < Bench.Frames.size(); Frame++)
        {
            const std::vector<std::string>& Packets = Bench.Frames[Frame];
            FMemoryMark Mark(GMem);
            for (const std::string& Packet : Packets)
                Link->ProcessRawPacket(reinterpret_cast<const uint8_t*>(Packet.data()),
                                       static_cast<int32_t>(Packet.size()));
            Frames++;
        }
        State.PauseTiming();
        delete Driver;
        State.ResumeTiming();
    }
    State.counters["frames/s"] = benchmark::Counter(static_cast<double>(Frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DemoPacketsAlone)->Unit(benchmark::kMillisecond);

// Recording a level of 2,000 wandering actors, a frame at a time.
void BM_DemoRecordFrame(benchmark::State& State)
{
    static FBenchServer* Level = new FBenchServer(false, 0);
    const std::string File = TempDemo("DemoBench-Record");
    {
        FRecording Recording(Level->Level, File);
        for (auto _ : State)
        {
            State.PauseTiming();
            Level->Wander();
            State.ResumeTiming();
            Recording.Frame();
        }
    }
    std::remove(File.c_str());
}
BENCHMARK(BM_DemoRecordFrame)->Unit(benchmark::kMillisecond);

// The reference: NetServerBench's server frame over the same 2,000 actors for one client.
void BM_ServerFrameOneClient(benchmark::State& State)
{
    static FBenchServer* Server = new FBenchServer(false, 1);
    for (auto _ : State)
    {
        State.PauseTiming();
        Server->Wander();
        State.ResumeTiming();
        Server->Frame();
    }
}
BENCHMARK(BM_ServerFrameOneClient)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    std::printf("no peer: a demo is this engine's own packet stream; the yardsticks are the same packets handed "
                "to a connection and one server frame.\n");
    StartNetServerBench();
    RunComparedRows(argc, argv,
                    {{"demo playback, 10,000 frames of 100 actors", "BM_DemoPlayback",
                      "the same packets through ProcessRawPacket", "BM_DemoPacketsAlone", 1e3, "ms"},
                     {"demo recording, a frame of 2,000 actors", "BM_DemoRecordFrame", "one server frame for one client",
                      "BM_ServerFrameOneClient", 1e3, "ms"}});
    return 0;
}
