// BindPort of both links, one table: a second bind, the next free port, a run of 20 taken ports
// and a port of the system's choice. Ports are found free at run time and held from then on by
// sockets of the test's own without address reuse.
#include "LinkSceneSupport.h"

namespace
{
struct FKind
{
    const char* Name;
    int Type;
};
constexpr FKind KINDS[] = {{"TcpLink", SOCK_STREAM}, {"UdpLink", SOCK_DGRAM}};

AInternetLink* SpawnOf(FLinkScene& Scene, const FKind& Kind)
{
    return Kind.Type == SOCK_STREAM ? static_cast<AInternetLink*>(Scene.Tcp())
                                    : static_cast<AInternetLink*>(Scene.Udp());
}

// A script warning of the native's frame names the text at its end.
bool Warned(FLinkScene& Scene, const std::string& Text)
{
    for (const std::string& Line : Scene.Game.Run.Log.Texts)
    {
        if (Line.size() >= Text.size() && Line.compare(Line.size() - Text.size(), Text.size(), Text) == 0)
            return true;
    }
    return false;
}
} // namespace

TEST(LinkBindPort, ASecondBindSaysAlreadyBound)
{
    for (const FKind& Kind : KINDS)
    {
        RunInFreshProcess([&] {
            FLinkScene Scene;
            AInternetLink* Link = SpawnOf(Scene, Kind);
            EXPECT_NE(Scene.BindPort(Link, 0), 0) << Kind.Name;
            EXPECT_EQ(Scene.BindPort(Link, 0), 0) << Kind.Name;
            EXPECT_TRUE(Warned(Scene, "BindPort: already bound")) << Kind.Name;
        });
    }
}

TEST(LinkBindPort, TheNextFreePortIsTakenAndNamedInPort)
{
    for (const FKind& Kind : KINDS)
    {
        RunInFreshProcess([&] {
            FLinkScene Scene;
            FHeldPortRun Run(Kind.Type, 3);
            const int32_t First = Run.First;
            ASSERT_NE(First, 0);
            AInternetLink* Link = SpawnOf(Scene, Kind);
            Run.Release(2);
            EXPECT_EQ(Scene.BindPort(Link, First, true), First + 2) << Kind.Name;
            EXPECT_EQ(Link->Port, First + 2) << Kind.Name;
            if (auto* Tcp = Cast<ATcpLink>(Link))
            {
                EXPECT_EQ(Tcp->LinkState, LINK_Bound);
            }
        });
    }
}

// After 20 taken ports the bind fails and leaves no socket (not a handle of 0, which is a real
// descriptor): the link may be bound again.
TEST(LinkBindPort, TwentyTakenPortsFailAndTheLinkMayBindAgain)
{
    for (const FKind& Kind : KINDS)
    {
        RunInFreshProcess([&] {
            FLinkScene Scene;
            const FHeldPortRun Run(Kind.Type, 20);
            const int32_t First = Run.First;
            ASSERT_NE(First, 0);
            AInternetLink* Link = SpawnOf(Scene, Kind);
            EXPECT_EQ(Scene.BindPort(Link, First, true), 0) << Kind.Name;
            EXPECT_TRUE(Warned(Scene, "BindPort: bind failed")) << Kind.Name;
            EXPECT_EQ(Link->Socket, INVALID_SOCKET_HANDLE) << Kind.Name;
            EXPECT_NE(Scene.BindPort(Link, 0), 0) << Kind.Name;
        });
    }
}

TEST(LinkBindPort, PortZeroTakesTheSystemsPortAndLeavesPortZero)
{
    for (const FKind& Kind : KINDS)
    {
        RunInFreshProcess([&] {
            FLinkScene Scene;
            AInternetLink* Link = SpawnOf(Scene, Kind);
            const int32_t Bound = Scene.BindPort(Link, 0);
            EXPECT_GT(Bound, 0) << Kind.Name;
            EXPECT_EQ(Link->Port, 0) << Kind.Name;
            sockaddr_in Address{};
            socklen_t Size = sizeof(Address);
            ASSERT_EQ(getsockname(static_cast<int>(Link->Socket), reinterpret_cast<sockaddr*>(&Address), &Size), 0);
            EXPECT_EQ(ntohs(Address.sin_port), Bound) << Kind.Name;
        });
    }
}
