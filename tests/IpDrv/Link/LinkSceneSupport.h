// What the TCP and UDP links' tests share: the fixture game with IpDrv and TestGame loaded, a
// level of the builder's room that has begun play and ticks, TestGame's recording links spawned
// into it, their natives called from hand-assembled argument code, and the peers on 127.0.0.1:
// python3 (link_peer.py) and socat, each started as a process of its own whose output the test
// reads. Every wait is bounded in count and time.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../IpDrvTestSupport.h"
#include "BspBuilder.h"
#include "FixtureActorSupport.h"
#include "FixtureGameSupport.h"
#include "RoomLevelSupport.h"
#include "ScriptAssembler.h"
#include "VoTestLinkClasses.h"

// A process whose standard output the test reads line by line; its first line is "PORT n".
class FPeerProcess
{
public:
    explicit FPeerProcess(const std::string& Command) : Pipe(popen((Command + " 2>&1").c_str(), "r"))
    {
        EXPECT_NE(Pipe, nullptr) << Command;
    }
    ~FPeerProcess() { Finish(); }
    FPeerProcess(const FPeerProcess&) = delete;
    FPeerProcess& operator=(const FPeerProcess&) = delete;

    // A python3 peer of link_peer.py in one of its modes; it prints its port first.
    static std::string Python(const std::string& Arguments)
    {
        return "python3 " TARVEX_IPDRV_TEST_DIR "/link_peer.py " + Arguments;
    }

    // The next line, without its end; "" at the end of the output.
    std::string Line()
    {
        char Buffer[8192];
        if (!Pipe || !std::fgets(Buffer, sizeof(Buffer), Pipe))
            return "";
        std::string Text(Buffer);
        while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r'))
            Text.pop_back();
        Output.push_back(Text);
        return Text;
    }

    // The port the peer printed first (0 when it printed something else).
    int32_t Port()
    {
        const std::string First = Line();
        return First.rfind("PORT ", 0) == 0 ? std::stoi(First.substr(5)) : 0;
    }

    // Every line up to the end of the output, once the process has ended.
    std::vector<std::string> Finish()
    {
        while (Pipe && !Line().empty())
        {
        }
        if (Pipe)
            pclose(Pipe);
        Pipe = nullptr;
        return Output;
    }

    std::vector<std::string> Output;

private:
    FILE* Pipe;
};

// The hex text of bytes, as link_peer.py prints them.
inline std::string Hex(const std::vector<uint8_t>& Bytes)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string Text;
    for (const uint8_t Byte : Bytes)
        Text += std::string{DIGITS[Byte >> 4], DIGITS[Byte & 15]};
    return Text;
}

// A socket of the test's own that holds a TCP or UDP port of 127.0.0.1 (without address reuse,
// so that no other socket may bind it): the port asked for, or with port 0 one of the system's
// choice; Port is 0 when it could not. A TCP port held without listening refuses connections.
class FHeldPort
{
public:
    FHeldPort(int Type, int32_t InPort, bool Listen = true) : Socket(socket(AF_INET, Type, 0))
    {
        sockaddr_in Address = FUdpPeer::Loopback(InPort);
        socklen_t Size = sizeof(Address);
        if (bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0 &&
            getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Size) == 0)
            Port = ntohs(Address.sin_port);
        if (Type == SOCK_STREAM && Port && Listen)
            listen(Socket, 1);
    }
    ~FHeldPort() { close(Socket); }
    FHeldPort(const FHeldPort&) = delete;
    FHeldPort& operator=(const FHeldPort&) = delete;

    int Socket;
    int32_t Port = 0;
};

// Count ports of 127.0.0.1 in a row, First the first, each held from the moment it was found
// free until the test lets go of it, so that no test beside this one can take one meanwhile.
// The run lies below the ports the system hands to sockets bound to port 0: a port let go of
// is taken next only by a bind that names it. First is 0 when no such run was found.
class FHeldPortRun
{
public:
    FHeldPortRun(int Type, int32_t Count)
    {
        const int32_t Below = std::min(LowestHandedOutPort(), 65536);
        for (int32_t Try = 0; Try < 200 && Held.empty(); Try++)
        {
            const int32_t Start = RUN_LOWEST + static_cast<int32_t>(Random() % static_cast<uint32_t>(Below - RUN_LOWEST - Count));
            for (int32_t i = 0; i < Count; i++)
            {
                Held.push_back(std::make_unique<FHeldPort>(Type, Start + i));
                if (!Held.back()->Port)
                {
                    Held.clear();
                    break;
                }
            }
            if (!Held.empty())
                First = Start;
        }
    }

    // Lets go of port First + Index for the code under test to bind.
    void Release(int32_t Index) { Held[static_cast<size_t>(Index)].reset(); }

    int32_t First = 0;

private:
    static constexpr int32_t RUN_LOWEST = 10000;

    // The first port the system hands out for port 0 (ip_local_port_range); 32768 when unread.
    static int32_t LowestHandedOutPort()
    {
        int32_t Lowest = 32768;
        if (FILE* Range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r"))
        {
            if (std::fscanf(Range, "%d", &Lowest) != 1)
                Lowest = 32768;
            std::fclose(Range);
        }
        return std::max(Lowest, RUN_LOWEST + 1000);
    }

    static uint32_t Random()
    {
        static std::mt19937 Generator(std::random_device{}());
        return Generator();
    }

    std::vector<std::unique_ptr<FHeldPort>> Held;
};

// The fixture game with Engine, IpDrv and TestGame, a level of the room that ticks, and a host
// function whose locals the natives' out arguments write: a string, a 255-byte array, an int.
class FLinkScene
{
public:
    FLinkScene() : Game("Game")
    {
        EXPECT_EQ(Game.Load("Engine"), "");
        EXPECT_EQ(Game.Load("IpDrv"), "");
        EXPECT_EQ(Game.Load("TestGame"), "");
        Level = MakeFixtureObject<ULevel>("LinkLevel");
        Info = OpenRoomLevel(Builder, Level, MakeFixtureObject<UModel>("LinkModel"), ALevelInfo::StaticClass(),
                             BoxRoom());
        Info->TimeDilation = 1.f;
        UClass* Host = Builder.Class("LinkNativeHost");
        Function = Builder.Function(Host, "Run");
        TextLocal = Builder.Property<UStrProperty>(Function, "Text");
        BytesLocal = Builder.Property<UByteProperty>(Function, "Bytes", 0, LINK_BINARY_BYTES);
        Builder.Finish(Function, FScriptAssembler());
        Builder.LinkClass(Host);
        Locals.assign(static_cast<size_t>(Function->PropertiesSize) + 16, 0);
        GTestEvents.Reset();
    }
    ~FLinkScene()
    {
        Text().Empty();
        CloseRoomLevel(Level);
    }

    template<class T> T* Spawn()
    {
        auto* Made = static_cast<T*>(Level->SpawnActor(T::StaticClass()));
        EXPECT_NE(Made, nullptr);
        return Made;
    }
    ARecordingTcpLink* Tcp() { return Spawn<ARecordingTcpLink>(); }
    ARecordingUdpLink* Udp() { return Spawn<ARecordingUdpLink>(); }

    // The native "int<Class>exec<Name>" of IpDrv run on Link with the argument code; its value.
    template<class T = int32_t> T Call(AActor* Link, const char* Symbol, FScriptAssembler Arguments = {})
    {
        auto* Handler = static_cast<FNativeHandler*>(
            FindNativeExport(static_cast<UPackage*>(AInternetLink::StaticClass()->GetOuter()), Symbol, 1));
        EXPECT_NE(Handler, nullptr) << Symbol;
        Arguments.EndParms();
        std::vector<uint8_t> Code = Arguments.Bytes();
        FFrame Stack(Link, Function, Code.data(), Locals.data());
        T Result{};
        (*Handler)(Link, Stack, &Result);
        EXPECT_EQ(Stack.Code, Code.data() + Code.size()) << Symbol;
        return Result;
    }

    // Argument code: an IpAddr of 127.0.0.1 and Port, through the link's own record (a TCP
    // link's RemoteAddr, a UDP link's BroadcastAddr).
    FScriptAssembler Loopback(AActor* Link, int32_t Port)
    {
        const char* Name = Cast<ATcpLink>(Link) ? "RemoteAddr" : "BroadcastAddr";
        UProperty* Property = Link->GetClass()->FindPropertyByName(Name);
        auto* Addr = reinterpret_cast<FIpAddr*>(reinterpret_cast<uint8_t*>(Link) + Property->Offset);
        *Addr = {0x7F000001, Port};
        return FScriptAssembler().Instance(Property);
    }

    // BindPort(Port, bNextAvailable) with both arguments given.
    int32_t BindPort(AActor* Link, int32_t Port, bool bNextAvailable = false)
    {
        const char* Symbol = Cast<ATcpLink>(Link) ? "intATcpLinkexecBindPort" : "intAUdpLinkexecBindPort";
        FScriptAssembler Arguments;
        Arguments.IntConst(Port);
        bNextAvailable ? Arguments.True() : Arguments.False();
        return Call<int32_t>(Link, Symbol, Arguments);
    }

    // The level's tick until Done holds, at most Ticks times, 5 ms apart; whether it held.
    bool TickUntil(const std::function<bool()>& Done, int32_t Ticks = 400)
    {
        for (int32_t i = 0; i < Ticks; i++)
        {
            if (Done())
                return true;
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Done();
    }
    void Tick() { Level->Tick(TICKTYPE_All, 0.02f); }

    // The events of one name that Link received.
    std::vector<FRecordedEvent> Events(const char* Name, AActor* Link = nullptr) const
    {
        return GTestEvents.Of(FName(Name), Link);
    }
    // Every event's name that Link received, in order.
    std::vector<std::string> EventNames(AActor* Link) const
    {
        std::vector<std::string> Names;
        for (const FRecordedEvent& Record : GTestEvents.Records)
        {
            if (Record.Receiver == Link)
                Names.emplace_back(*Record.Event);
        }
        return Names;
    }

    // The host function's locals as the natives' out arguments.
    FScriptAssembler TextArg() const { return FScriptAssembler().Local(TextLocal); }
    FScriptAssembler BytesArg() const { return FScriptAssembler().Local(BytesLocal); }
    FString& Text() { return *reinterpret_cast<FString*>(Locals.data() + TextLocal->Offset); }
    uint8_t* Bytes() { return Locals.data() + BytesLocal->Offset; }

    bool Logged(const std::string& Line) const { return Game.Run.Logged(Line); }

    FFixtureGame Game;
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    ULevel* Level = nullptr;
    ALevelInfo* Info = nullptr;
    UFunction* Function = nullptr;
    UStrProperty* TextLocal = nullptr;
    UByteProperty* BytesLocal = nullptr;
    std::vector<uint8_t> Locals;
};

// The bytes a recorded ReceivedBinary carried, as many as its Count.
inline std::vector<uint8_t> BinaryOf(const FRecordedEvent& Event)
{
    const auto Data = Event.Parm<std::array<uint8_t, LINK_BINARY_BYTES>>("Data");
    const int32_t Count = Event.Parm<int32_t>("Count");
    return std::vector<uint8_t>(Data.begin(), Data.begin() + (Count < 0 ? 0 : Count > 255 ? 255 : Count));
}
