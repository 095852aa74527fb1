// The server's side of the login as a client speaks it: each input is lines of text (split at
// line feeds) that reach a level's text handler from one fresh open connection, as its control
// channel hands them over. The level answers on that connection; what it sends goes nowhere.
#include "FuzzSupport.h"

#include <string>

#include "VoClassRegistration.h"
#include "VoLevel.h"
#include "VoNetClasses.h"
#include "VoPackage.h"
#include "VoZoneClasses.h"

namespace
{
char GFuzzLoginPackage[] = "FuzzLogin";
} // namespace

class UFuzzLoginDriver : public UNetDriver
{
    DECLARE_CLASS(UFuzzLoginDriver, UNetDriver)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
};
VO_CLASS_SCHEMA_OF(UFuzzLoginDriver, VO_NO_PROPERTIES)

class UFuzzLoginConnection : public UNetConnection
{
    DECLARE_CLASS(UFuzzLoginConnection, UNetConnection)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    FString GetRemoteAddressText() override { return FString("fuzz"); }
    FString DescribeLink() override { return FString("fuzz"); }
    void SendPacketBytes(uint8_t*, int32_t) override {}
};
VO_CLASS_SCHEMA_OF(UFuzzLoginConnection, VO_NO_PROPERTIES)

VO_IMPLEMENT_CLASS(GFuzzLoginPackage, UFuzzLoginDriver, UNetDriver, 0, UObject, System, Default)
VO_IMPLEMENT_CLASS(GFuzzLoginPackage, UFuzzLoginConnection, UNetConnection, 0, UObject, System, Default)

namespace
{
ULevel* GLevel = nullptr;
UFuzzLoginDriver* GDriver = nullptr;

template<class T> T* MakeRooted(UClass* Class, const char* Name)
{
    UObject* Made = UObject::ConstructObject(Class, UObject::GetTransientPackage(), FName(Name), 0, nullptr, GError);
    UObject::AddRootObject(Made);
    return static_cast<T*>(Made);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    FName(NAME_DevNet).SetFlags(RF_Suppress);
    FName(NAME_DevNetTraffic).SetFlags(RF_Suppress);
    GLevel = MakeRooted<ULevel>(ULevel::StaticClass(), "FuzzLevel");
    GLevel->Actors.AddItem(MakeRooted<ALevelInfo>(ALevelInfo::StaticClass(), "FuzzInfo"));
    GDriver = MakeRooted<UFuzzLoginDriver>(UFuzzLoginDriver::StaticClass(), "FuzzDriver");
    GDriver->Notify = GLevel;
    GDriver->MasterMap = MakeRooted<UPackageMap>(UPackageMap::StaticClass(), "FuzzMaster");
    GLevel->NetDriver = GDriver;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const FFuzzLeftovers Leftovers;
    auto* Connection = static_cast<UFuzzLoginConnection*>(
        ConstructForInput(UFuzzLoginConnection::StaticClass(), UObject::GetTransientPackage()));
    Connection->InitConnection(GDriver, 512, USOCK_Open);
    Connection->PackageMap = static_cast<UPackageMap*>(ConstructForInput(UPackageMap::StaticClass(), Connection));
    RestartGeneratedNames(UChannel::ChannelClasses[CHTYPE_Control]);
    KeepName(Connection->CreateChannel(CHTYPE_Control, 1, 0));
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    for (size_t At = 0; At <= Text.size() && Connection->State != USOCK_Closed;)
    {
        size_t End = Text.find('\n', At);
        if (End == std::string::npos)
            End = Text.size();
        GLevel->NotifyReceivedText(Connection, Text.substr(At, End - At).c_str());
        At = End + 1;
    }
    delete Connection;
    Leftovers.CollectIfAny();
    return 0;
}
