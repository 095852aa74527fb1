// The network benchmarks' transport: a driver (the engine's is abstract until a transport
// derives from it) and a connection that keeps the last datagram it is handed and counts the
// bytes of all of them. Each benchmark is one program, so one of its files includes this.
#pragma once

#include <cstring>

#include "VoClassRegistration.h"
#include "VoNetClasses.h"

namespace
{
char GNetBenchPackage[] = "NetBench";
}

class UBenchNetDriver : public UNetDriver
{
    DECLARE_CLASS(UBenchNetDriver, UNetDriver)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
};
VO_CLASS_SCHEMA_OF(UBenchNetDriver, VO_NO_PROPERTIES)

class UBenchConnection : public UNetConnection
{
    DECLARE_CLASS(UBenchConnection, UNetConnection)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    FString GetRemoteAddressText() override { return FString("bench"); }
    FString DescribeLink() override { return FString("bench"); }
    void SendPacketBytes(uint8_t* Data, int32_t Count) override
    {
        std::memcpy(Last, Data, static_cast<size_t>(Count));
        LastCount = Count;
        BytesSent += Count;
    }

    uint8_t Last[512];
    int32_t LastCount = 0;
    int64_t BytesSent = 0;
};
VO_CLASS_SCHEMA_OF(UBenchConnection, VO_NO_PROPERTIES)

VO_IMPLEMENT_CLASS(GNetBenchPackage, UBenchNetDriver, UNetDriver, 0, UObject, System, Default)
VO_IMPLEMENT_CLASS(GNetBenchPackage, UBenchConnection, UNetConnection, 0, UObject, System, Default)
