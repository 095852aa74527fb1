// The internet link's natives, called from hand-assembled argument code on a link of the
// fixture game with IpDrv.u loaded: a test kind of TcpLink records the events it is sent (its
// RemoteAddr is the IpAddr the natives take and fill).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../IpDrvTestSupport.h"
#include "FixtureGameSupport.h"
#include "ScriptAssembler.h"
#include "VoClassRegistration.h"

namespace
{
// Addr is filled for "Resolved" alone; for other events it keeps the value it was initialized
// with.
struct FRecordedEvent
{
    std::string Name;
    FIpAddr Addr;
};
// Shared by every recording link in the process, since CallEvent has no scene to write to.
// FLinkScene's constructor empties it, so a test counts only the events raised after its scene was
// built.
std::vector<FRecordedEvent> GLinkEvents;
} // namespace

// A TcpLink whose events are recorded rather than run.
class ARecordingLink : public ATcpLink
{
    DECLARE_CLASS(ARecordingLink, ATcpLink)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    void CallEvent(UFunction* Function, void* Parms) override
    {
        // Parms is untyped, and its layout depends on the event, so the name is checked before the
        // cast to FResolvedParms. Reading another event's parameters that way would misinterpret
        // its memory. Nothing is passed on to the base class, so no script runs.
        FRecordedEvent Event{Function->GetName(), {}};
        if (Event.Name == "Resolved")
            Event.Addr = static_cast<FResolvedParms*>(Parms)->Addr;
        GLinkEvents.push_back(Event);
    }
};
VO_CLASS_SCHEMA_OF(ARecordingLink, VO_NO_PROPERTIES)

namespace
{
// Used twice: to register the class below, and by FLinkScene to create the package of the same
// name before it constructs the link.
char GLinkTestPackage[] = "IpDrvTest";
} // namespace
VO_IMPLEMENT_CLASS(GLinkTestPackage, ARecordingLink, ATcpLink, 0, UObject, System, Default)

namespace
{
// A recording link of the fixture game, IpDrv.u loaded, with its natives' caller.
class FLinkScene
{
public:
    // CmdLine reaches the fixture game, which is how the multihome tests set their address.
    explicit FLinkScene(const char* CmdLine = "Tarvex") : Game("Game", "", CmdLine)
    {
        EXPECT_EQ(Game.Load("Engine"), "");
        EXPECT_EQ(Game.Load("IpDrv"), "");
        UObject::FindOrCreatePackage(nullptr, GLinkTestPackage);
        Link = static_cast<ARecordingLink*>(UObject::ConstructObject(
            ARecordingLink::StaticClass(), UObject::GetTransientPackage(), FName("Link"), 0, nullptr, GError));
        // The scene holds the link by a raw pointer that the garbage collector does not see; the
        // root entry keeps the object alive.
        UObject::AddRootObject(Link);
        // An empty function on a class made for the purpose: it gives Call's frame a function to
        // belong to, while the code to run comes from the assembled arguments.
        FScriptBuilder Builder(UObject::GetTransientPackage());
        UClass* Host = Builder.Class("LinkNativeHost");
        Function = Builder.Function(Host, "Run");
        Builder.Finish(Function, FScriptAssembler());
        Builder.LinkClass(Host);
        GLinkEvents.clear();
    }

    // The native "int<Class>exec<Name>" of IpDrv with the arguments; Result receives its value.
    template<class T> T Call(const char* Symbol, FScriptAssembler Arguments = {})
    {
        // The export is sought in the package that holds AInternetLink's class, so Symbol must be
        // one of that package's natives.
        auto* Handler = static_cast<FNativeHandler*>(
            FindNativeExport(static_cast<UPackage*>(AInternetLink::StaticClass()->GetOuter()), Symbol, 1));
        EXPECT_NE(Handler, nullptr) << Symbol;
        // Arguments is a copy, so callers pass only the arguments and the end marker is added
        // here, once per call.
        Arguments.EndParms();
        std::vector<uint8_t> Code = Arguments.Bytes();
        FFrame Stack(Link, Function, Code.data(), nullptr);
        // Value-initialized, so a native that writes no result yields zero rather than garbage.
        T Result{};
        (*Handler)(Link, Stack, &Result);
        // The native must have read its arguments and the end marker exactly. Reading one
        // parameter too few or too many leaves the code pointer elsewhere and fails here, even if
        // the result looks right.
        EXPECT_EQ(Stack.Code, Code.data() + Code.size()) << Symbol;
        return Result;
    }

    // Refers to the link's own variable rather than a constant, so a native can both read it and
    // write to it; the GetLocalIP tests find their answer in Link->RemoteAddr.
    FScriptAssembler RemoteAddr() const
    {
        return FScriptAssembler().Instance(Link->GetClass()->FindPropertyByName("RemoteAddr"));
    }

    // Declared first so that it is constructed before, and destroyed after, the members that
    // depend on its object system.
    FFixtureGame Game;
    ARecordingLink* Link = nullptr;
    UFunction* Function = nullptr;
};
} // namespace

TEST(InternetLink, ConstructionSetsTextEventsAndNoSockets)
{
    RunInFreshProcess([] {
        FLinkScene Scene;
        EXPECT_EQ(Scene.Link->LinkMode, LINKMODE_Text);
        EXPECT_EQ(Scene.Link->ReceiveMode, RECEIVE_Event);
        EXPECT_EQ(Scene.Link->Socket, -1);
        EXPECT_EQ(Scene.Link->RemoteSocket, -1);
        EXPECT_EQ(Scene.Link->PrivateResolveInfo, nullptr);
    });
}

TEST(InternetLink, ADottedNumberResolvesWithinTheCall)
{
    RunInFreshProcess([] {
        FLinkScene Scene;
        Scene.Call<int32_t>("intAInternetLinkexecResolve", FScriptAssembler().StringConst("10.0.0.1"));
        // Asserted rather than expected: a failure leaves the lambda before the list is indexed.
        ASSERT_EQ(GLinkEvents.size(), 1u);
        EXPECT_EQ(GLinkEvents[0].Name, "Resolved");
        EXPECT_EQ(GLinkEvents[0].Addr.Addr, 0x0A000001);
        EXPECT_EQ(GLinkEvents[0].Addr.Port, 0);
        EXPECT_EQ(Scene.Link->PrivateResolveInfo, nullptr);
    });
}

TEST(InternetLink, TheBroadcastAddressFailsWithinTheCall)
{
    RunInFreshProcess([] {
        FLinkScene Scene;
        Scene.Call<int32_t>("intAInternetLinkexecResolve", FScriptAssembler().StringConst("255.255.255.255"));
        ASSERT_EQ(GLinkEvents.size(), 1u);
        EXPECT_EQ(GLinkEvents[0].Name, "ResolveFailed");
        // No lookup is left pending, so the address is not tried as a host name either.
        EXPECT_EQ(Scene.Link->PrivateResolveInfo, nullptr);
    });
}

// A name is looked up on its thread and answered by the tick; a second Resolve while the first
// runs replaces it, and the first record waits among the orphans until its thread is done.
TEST(InternetLink, ANameIsAnsweredByTheTick)
{
    RunInFreshProcess([] {
        FLinkScene Scene;
        Scene.Call<int32_t>("intAInternetLinkexecResolve", FScriptAssembler().StringConst("localhost"));
        Scene.Call<int32_t>("intAInternetLinkexecResolve", FScriptAssembler().StringConst("localhost"));
        // Taken after both calls, so this is the second call's record.
        FResolveInfo* Info = Scene.Link->PrivateResolveInfo;
        ASSERT_NE(Info, nullptr);
        // Holds even if the thread has already finished, because the event waits for
        // DeliverResolve.
        EXPECT_TRUE(GLinkEvents.empty());
        ASSERT_TRUE(WaitFor([&] { return Info->IsDone(); }));
        Scene.Link->DeliverResolve();
        // Two calls, one event: the replaced lookup raises none.
        ASSERT_EQ(GLinkEvents.size(), 1u);
        EXPECT_EQ(GLinkEvents[0].Name, "Resolved");
        EXPECT_EQ(GLinkEvents[0].Addr.Addr, 0x7F000001);
        EXPECT_EQ(Scene.Link->PrivateResolveInfo, nullptr);
        EXPECT_TRUE(Scene.Game.Run.Logged("Resolved localhost (127.0.0.1)"));
        EXPECT_TRUE(WaitFor([] { return FSocketLayer::FreeFinishedOrphans() == 0; }));
    });
}

TEST(InternetLink, AFailedLookupRaisesResolveFailed)
{
    RunInFreshProcess([] {
        FLinkScene Scene;
        // A DNS label holds at most 63 characters, so 64 make a name that cannot resolve, whatever
        // network the test runs on.
        const std::string Name = std::string(64, 'q') + ".test";
        Scene.Call<int32_t>("intAInternetLinkexecResolve", FScriptAssembler().StringConst(Name.c_str()));
        FResolveInfo* Info = Scene.Link->PrivateResolveInfo;
        ASSERT_NE(Info, nullptr);
        ASSERT_TRUE(WaitFor([&] { return Info->IsDone(); }));
        Scene.Link->DeliverResolve();
        ASSERT_EQ(GLinkEvents.size(), 1u);
        EXPECT_EQ(GLinkEvents[0].Name, "ResolveFailed");
        EXPECT_TRUE(Scene.Game.Run.Logged("AInternetLink Resolve failed: Can't find host " + Name));
    });
}

TEST(InternetLink, AddressesAndURLsAsText)
{
    RunInFreshProcess([] {
        FLinkScene Scene;
        Scene.Link->RemoteAddr = {0x7F000001, 7777};
        EXPECT_EQ(std::string(*Scene.Call<FString>("intAInternetLinkexecIpAddrToString", Scene.RemoteAddr())),
                  "127.0.0.1:7777");
        for (const char* Text : {"", "unreal://10.1.2.3:7778/Map?x", "???", "a b c"})
        {
            // The out values go to the native's own locals.
            FScriptAssembler Arguments;
            // Only the first argument varies; the check is on the return value, which is true even
            // for empty or malformed text.
            Arguments.StringConst(Text).StringConst("").IntZero().StringConst("").StringConst("");
            EXPECT_TRUE(Scene.Call<UBOOL>("intAInternetLinkexecParseURL", Arguments)) << Text;
        }
        EXPECT_FALSE(Scene.Call<UBOOL>("intAInternetLinkexecIsDataPending"));
        // Any nonzero count reads as true.
        Scene.Link->DataPending = 5;
        EXPECT_TRUE(Scene.Call<UBOOL>("intAInternetLinkexecIsDataPending"));
        const FString Answer = Scene.Call<FString>("intAInternetLinkexecValidate",
                                                   FScriptAssembler().StringConst("abcdefgh").StringConst("Game"));
        // Only the first six characters count: "abcdefgh" gets the answer for "abcdef".
        EXPECT_EQ(std::string(*Answer), std::string(*ComputeValidation("abcdef")));
    });
}

TEST(InternetLink, AMultihomeAddressIsTheLocalAddress)
{
    RunInFreshProcess([] {
        FLinkScene Scene("Tarvex MULTIHOME=10.20.30.40");
        Scene.Call<int32_t>("intAInternetLinkexecGetLocalIP", Scene.RemoteAddr());
        // 10, 20, 30 and 40 are 0x0A, 0x14, 0x1E and 0x28, highest byte first.
        EXPECT_EQ(Scene.Link->RemoteAddr.Addr, 0x0A141E28);
        EXPECT_EQ(Scene.Link->RemoteAddr.Port, 0);
    });
}

TEST(InternetLink, AMultihomeAddressOfTwoDotsIsNone)
{
    RunInFreshProcess([] {
        FLinkScene Scene("Tarvex MULTIHOME=10.20.30");
        // Nonzero beforehand, so the zero expected below must have been written by the native.
        Scene.Link->RemoteAddr = {1, 2};
        Scene.Call<int32_t>("intAInternetLinkexecGetLocalIP", Scene.RemoteAddr());
        EXPECT_EQ(Scene.Link->RemoteAddr.Addr, 0);
        // Preset to 1 for the same reason: a failed search must still clear the address.
        uint32_t Addr = 1;
        FKeepingDevice Out;
        EXPECT_FALSE(FindLocalAddress(Out, Addr));
        EXPECT_EQ(Addr, 0u);
        EXPECT_EQ(Out.Texts, std::vector<std::string>{"Invalid multihome IP address 10.20.30"});
    });
}
