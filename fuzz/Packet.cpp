// Datagrams as a peer sends them to a server: each input is a run of datagrams (a 16-bit length,
// of which the low 10 bits count, then that many bytes) received by a fresh open connection of
// the fixture game's TestMap, loaded as a server whose net driver notifies the level itself. The
// connection's control channel and a file channel have reliable bunches of their own in flight,
// so that acknowledgements and naks find something to release and resend. The control texts
// reach the level's login conversation: a HELLO's challenge, taken from the clock, is pinned to
// FUZZ_CHALLENGE after every datagram so that a LOGIN can answer it, and a JOIN spawns the
// peer's player, to which the level's replication then opens actor channels for the map's
// actors. The level ticks a quarter second after each datagram, so that the connection's
// statistics close an interval every fourth datagram and a quiet link times out. Each datagram's
// bytes are also read as an object reference through the connection's level package map, as an
// actor bunch's references are, against the channels opened so far.
#include "FuzzSupport.h"

#include "FixtureGame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "NetStandInClasses.h"
#include "VoLevel.h"
#include "VoPackage.h"
#include "VoZoneClasses.h"

namespace
{
// The challenge every HELLO is taken to have sent; its answer is 41568521.
constexpr int32_t FUZZ_CHALLENGE = 4660;
constexpr float TICK_SECONDS = 0.25f;

ULevel* GLevel = nullptr;
UStandInNetDriver* GDriver = nullptr;

// The fixture game's map, served as a listen server's level is, by the stand-in driver.
void LoadServerLevel()
{
    // A running server: scripts answer the game's events (its login spawns the player), and a
    // closed connection's player leaves the level with it.
    GIsScriptable = 1;
    GIsRunning = 1;
    UGameEngine* Engine = StartFixtureGame();
    FString Error;
    GLevel = Engine->LoadMap(FTravelURL(nullptr, "TestMap", TRAVEL_Fresh), nullptr, nullptr, Error);
    if (!GLevel)
    {
        std::fprintf(stderr, "The fixture game's TestMap did not load: %s\n", *Error);
        std::exit(2);
    }
    GDriver = NewFuzzDriver("FuzzDriver", GLevel);
    GDriver->InitServer(GLevel, FTravelURL(), Error);
    GLevel->NetDriver = GDriver;
    Engine->BuildServerPackageMap(GDriver, GLevel);
}

// A quarter second of the server: the level's tick receives, runs the actors, replicates and
// sends.
void TickServer()
{
    GLevel->Tick(TICKTYPE_All, TICK_SECONDS); // may delete a connection it finds closed
}

bool IsOpen(UNetConnection* Connection)
{
    UNetConnection* const* Begin = GDriver->ClientConnections.GetData();
    UNetConnection* const* End = Begin + GDriver->ClientConnections.Num();
    return std::find(Begin, End, Connection) != End;
}

// Two reliable bunches on a channel of this side.
void SendOwnBunches(UNetConnection* Connection, int32_t Type, int32_t Index)
{
    UChannel* Channel = Connection->CreateChannel(Type, 1, Index);
    for (uint8_t Byte : {uint8_t{1}, uint8_t{2}})
    {
        FOutBunch Bunch(Channel, false);
        Bunch.bReliable = 1;
        Bunch << Byte;
        Channel->SendBunch(&Bunch, 0);
    }
}

void ReadReference(UNetConnection* Connection, const std::vector<uint8_t>& Bytes)
{
    FBitReader Reader(const_cast<uint8_t*>(Bytes.data()), static_cast<int32_t>(Bytes.size()) * 8);
    UObject* Object = nullptr;
    Connection->PackageMap->SerializeObject(Reader, AActor::StaticClass(), Object);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzNetwork();
    FName(NAME_Warning).SetFlags(RF_Suppress);
    LoadServerLevel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // Every input starts at the same time, so that an input found does the same again alone.
    GDriver->Time = 0.0;
    auto* Connection = static_cast<UStandInConnection*>(UObject::ConstructObject(
        UStandInConnection::StaticClass(), UObject::GetTransientPackage(), FName(), 0, nullptr, GError));
    Connection->InitConnection(GDriver, 512, USOCK_Open);
    GDriver->ClientConnections.AddItem(Connection); // a deleted connection leaves its driver's list
    SendOwnBunches(Connection, CHTYPE_Control, 0);
    SendOwnBunches(Connection, CHTYPE_File, 7);
    Connection->FlushPacket();

    for (size_t At = 0; At + 2 <= Size && IsOpen(Connection);)
    {
        const size_t Length = std::min<size_t>((Data[At] | Data[At + 1] << 8) & 0x3FF, Size - At - 2);
        const std::vector<uint8_t> Datagram(Data + At + 2, Data + At + 2 + Length);
        Connection->ProcessRawPacket(Datagram.data(), static_cast<int32_t>(Datagram.size()));
        ReadReference(Connection, Datagram);
        if (Connection->ChallengeNumber != 0)
            Connection->ChallengeNumber = FUZZ_CHALLENGE;
        TickServer();
        At += 2 + Length;
    }
    if (IsOpen(Connection))
        delete Connection;
    // The player's actors and the names of the connection and its channels are garbage now.
    CollectGarbageInTurn(Data, Size);
    return 0;
}
