// The net driver's settings and what a new driver finds: the ten settings declared on the
// class, their values put back after the members' initialisers, the actor class's two role
// properties and the profiling switch.
#include <cstddef>

#include "VoActor.h"
#include "VoCmdLine.h"
#include "VoNetClasses.h"
#include "VoParse.h"
#include "VoProp.h"

namespace
{
// Read as each driver starts: a client's when it first connects, which may be long after start-up.
const FDeferredOption ProfileStatsSwitch("profilestats");
constexpr const char* CATEGORY = "Client";

template<class T> void DeclareSetting(UClass* Class, const char* Name, size_t Offset)
{
    DeclareCppProperty<T>(Class, FName(Name), static_cast<int32_t>(Offset), CATEGORY, CPF_Config);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr size_t SETTINGS_BEGIN = offsetof(UNetDriver, ConnectionTimeout);
constexpr size_t SETTINGS_END = offsetof(UNetDriver, AllowDownloads) + sizeof(UBOOL);
// A package lays the settings out from the end of the subsystem on, one 4-byte value after the
// other, then covers the rest of the native members with one array of ints.
static_assert(SETTINGS_BEGIN == sizeof(USubsystem));
static_assert(SETTINGS_END - SETTINGS_BEGIN == 10 * 4);
static_assert((sizeof(UNetDriver) - SETTINGS_END) % 4 == 0);
} // namespace

// Each declaration joins the head of the class's fields: the last setting is declared first, so
// that the fields list them in member order.
void UNetDriver::StaticConstructor(UObject* DefaultObject)
{
    UClass* Class = DefaultObject->GetClass();
    DeclareSetting<UBoolProperty>(Class, "AllowDownloads", offsetof(UNetDriver, AllowDownloads));
    DeclareSetting<UIntProperty>(Class, "LanServerMaxTickRate", offsetof(UNetDriver, LanServerMaxTickRate));
    DeclareSetting<UIntProperty>(Class, "NetServerMaxTickRate", offsetof(UNetDriver, NetServerMaxTickRate));
    DeclareSetting<UIntProperty>(Class, "MaxClientRate", offsetof(UNetDriver, MaxClientRate));
    DeclareSetting<UFloatProperty>(Class, "ServerTravelPause", offsetof(UNetDriver, ServerTravelPause));
    DeclareSetting<UFloatProperty>(Class, "SpawnPrioritySeconds", offsetof(UNetDriver, SpawnPrioritySeconds));
    DeclareSetting<UFloatProperty>(Class, "RelevantTimeout", offsetof(UNetDriver, RelevantTimeout));
    DeclareSetting<UFloatProperty>(Class, "KeepAliveTime", offsetof(UNetDriver, KeepAliveTime));
    DeclareSetting<UFloatProperty>(Class, "InitialConnectTimeout", offsetof(UNetDriver, InitialConnectTimeout));
    DeclareSetting<UFloatProperty>(Class, "ConnectionTimeout", offsetof(UNetDriver, ConnectionTimeout));
    DefaultValueAt<int32_t>(DefaultObject, offsetof(UNetDriver, MaxClientRate)) = DEFAULT_MAX_CLIENT_RATE;
}

void UNetDriver::ConstructFields()
{
    const auto* Defaults = reinterpret_cast<const uint8_t*>(GetClass()->GetDefaultObject());
    check(GetClass()->Defaults.Num()>=static_cast<int32_t>(SETTINGS_END));
    __builtin_memcpy(reinterpret_cast<uint8_t*>(this) + SETTINGS_BEGIN, Defaults + SETTINGS_BEGIN,
                     SETTINGS_END - SETTINGS_BEGIN);
    RoleProperty = Cast<UProperty>(FindObject(UProperty::StaticClass(), AActor::StaticClass(), "Role"));
    RemoteRoleProperty = Cast<UProperty>(FindObject(UProperty::StaticClass(), AActor::StaticClass(), "RemoteRole"));
    ProfileStats = ParseParam(appCmdLine(), *ProfileStatsSwitch);
}
#pragma GCC diagnostic pop
