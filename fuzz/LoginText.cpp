// The server's side of the login as a client speaks it: each input is lines of text (split at
// line feeds) that reach a level's text handler from one fresh open connection, as its control
// channel hands them over. The level answers on that connection; what it sends goes nowhere.
// A HELLO's challenge is taken from the clock; the target pins it to FUZZ_CHALLENGE after
// every line, so that a seed's LOGIN can answer it and the fuzzer reaches WELCOME, HAVE and
// JOIN behind it (the seeds are whole conversations).
#include "FuzzSupport.h"

#include <string>

#include "NetStandInClasses.h"
#include "VoLevel.h"
#include "VoNetClasses.h"
#include "VoPackage.h"
#include "VoZoneClasses.h"

namespace
{
// The challenge every HELLO is taken to have sent; its answer is 41568521.
constexpr int32_t FUZZ_CHALLENGE = 4660;

ULevel* GLevel = nullptr;
UStandInNetDriver* GDriver = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    FName(NAME_DevNet).SetFlags(RF_Suppress);
    FName(NAME_DevNetTraffic).SetFlags(RF_Suppress);
    GLevel = MakeRooted<ULevel>("FuzzLevel");
    GLevel->Actors.AddItem(MakeRooted<ALevelInfo>("FuzzInfo"));
    GDriver = MakeRooted<UStandInNetDriver>("FuzzDriver");
    GDriver->Notify = GLevel;
    GDriver->MasterMap = MakeRooted<UPackageMap>("FuzzMaster");
    GLevel->NetDriver = GDriver;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const FFuzzLeftovers Leftovers;
    auto* Connection = static_cast<UStandInConnection*>(
        ConstructForInput(UStandInConnection::StaticClass(), UObject::GetTransientPackage()));
    RestartGeneratedNames(UPackageMapLevel::StaticClass());
    Connection->InitConnection(GDriver, 512, USOCK_Open);
    KeepName(Connection->PackageMap);
    GDriver->ClientConnections.AddItem(Connection); // a deleted connection leaves its driver's list
    RestartGeneratedNames(UChannel::ChannelClasses[CHTYPE_Control]);
    KeepName(Connection->CreateChannel(CHTYPE_Control, 1, 0));
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    for (size_t At = 0; At <= Text.size() && Connection->State != USOCK_Closed;)
    {
        size_t End = Text.find('\n', At);
        if (End == std::string::npos)
            End = Text.size();
        GLevel->NotifyReceivedText(Connection, Text.substr(At, End - At).c_str());
        if (Connection->ChallengeNumber != 0)
            Connection->ChallengeNumber = FUZZ_CHALLENGE;
        At = End + 1;
    }
    delete Connection;
    Leftovers.CollectIfAny();
    return 0;
}
