// The client's side of the login as a server speaks it: each input is lines of text (split at
// line feeds) that reach a net pending level's text handler from its server connection, which
// is fresh, pending and has its control channel, as the control channel hands them over. The
// pending level answers on that connection (what it sends goes nowhere), fills its package map,
// and a welcome checks the packages against the scratch folder and asks for the missing ones on
// file channels.
#include "FuzzSupport.h"

#include <string>

#include "NetStandInClasses.h"
#include "VoEngine.h"
#include "VoPackage.h"

namespace
{
UGameEngine* GEngine = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzNetwork();
    GEngine = static_cast<UGameEngine*>(UObject::ConstructObject(UGameEngine::StaticClass(),
                                                                 UObject::GetTransientPackage(), FName("FuzzEngine"),
                                                                 0, nullptr, GError));
    UObject::AddRootObject(GEngine);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const FFuzzLeftovers Leftovers;
    auto* Pending = static_cast<UNetPendingLevel*>(
        ConstructForInput(UNetPendingLevel::StaticClass(), UObject::GetTransientPackage()));
    Pending->InitPending(GEngine, FTravelURL(nullptr, "10.0.0.1/Map?Name=Fuzz?game=Some.Game", TRAVEL_Fresh));
    auto* Driver = static_cast<UStandInNetDriver*>(
        ConstructForInput(UStandInNetDriver::StaticClass(), UObject::GetTransientPackage()));
    Driver->Notify = Pending;
    Driver->AllowDownloads = 1;
    Pending->NetDriver = Driver;
    auto* Connection = static_cast<UStandInConnection*>(
        ConstructForInput(UStandInConnection::StaticClass(), UObject::GetTransientPackage()));
    RestartGeneratedNames(UPackageMapLevel::StaticClass());
    Connection->InitConnection(Driver, 512, USOCK_Pending);
    KeepName(Connection->PackageMap);
    Driver->ServerConnection = Connection;
    RestartGeneratedNames(UChannel::ChannelClasses[CHTYPE_Control]);
    KeepName(Connection->CreateChannel(CHTYPE_Control, 1, 0));
    RestartGeneratedNames(UChannel::ChannelClasses[CHTYPE_File]);
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    for (size_t At = 0; At <= Text.size() && Connection->State != USOCK_Closed;)
    {
        size_t End = Text.find('\n', At);
        if (End == std::string::npos)
            End = Text.size();
        Pending->NotifyReceivedText(Connection, Text.substr(At, End - At).c_str());
        At = End + 1;
    }
    delete Pending; // and its driver, connection and channels
    Leftovers.CollectIfAny();
    return 0;
}
