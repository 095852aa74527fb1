// The level package map: how a connection writes and reads object references. Package objects
// travel as their index in the map, actors that the level spawned as the index of their actor
// channel; what the peer sends is checked against the class the reader expects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../FixtureActorSupport.h"
#include "FileTestSupport.h"
#include "NetTestSupport.h"
#include "VoTexture.h"

namespace
{
// Both ends use this index, because an index read on the server is looked up in the server's own
// channels, not the client's.
constexpr int32_t ACTOR_CHANNEL = 7;

// A client and a server of the fixture game whose maps share one table of package objects.
// The client replicates Spawned on its actor channel 7, which stands for Remote on the server.
struct FMapScene
{
    // Members are initialised in the order they are declared, so the comma expression registers
    // the classes before the pair and the maps below are built. The stored value itself means
    // nothing.
    bool Registered = (RegisterNetTestClasses(), true);
    FConnectionPair Pair{FPairOptions{.bLevelMap = true, .bInFixtureGame = true}};
    UTestLevelMap* Writer = MapOf(Pair.Client);
    UTestLevelMap* Reader = MapOf(Pair.Server);
    AActor* Static = MakeFixtureObject<AActor>("Static");
    AActor* Spawned = MakeFixtureObject<AActor>("Spawned");
    AActor* Remote = MakeFixtureObject<AActor>("Remote");
    // This actor gets neither an entry in the index nor a channel, so the peer has no way to name
    // it.
    AActor* Unreplicated = MakeFixtureObject<AActor>("Unreplicated");
    UTexture* Texture = MakeFixtureObject<UTexture>("Texture");
    UTexture* Unindexed = MakeFixtureObject<UTexture>("Unindexed");
    UActorChannel* Sending = nullptr;
    UActorChannel* Receiving = nullptr;

    FMapScene()
    {
        Static->bStatic = 1;
        // Both maps hold the same objects in the same order, so an index written by one names the
        // same object in the other. With two entries an index takes a single bit.
        for (UTestLevelMap* Map : {Writer, Reader})
            Map->Indexed = {Texture, Static};
        // The two channels share an index but hold different actors, which is why Spawned written
        // by the client comes back as Remote on the server.
        Sending = static_cast<UActorChannel*>(Pair.Client->CreateChannel(CHTYPE_Actor, 1, ACTOR_CHANNEL));
        Sending->SetActor(Spawned);
        Receiving = static_cast<UActorChannel*>(Pair.Server->CreateChannel(CHTYPE_Actor, 0, ACTOR_CHANNEL));
        Receiving->SetActor(Remote);
    }

    // Builds a map owned by the connection and links the two both ways, replacing whatever package
    // map the connection had. The connection has to exist first, so Pair is declared above Writer
    // and Reader.
    static UTestLevelMap* MapOf(UNetConnection* Connection)
    {
        auto* Map = static_cast<UTestLevelMap*>(KeepForTest(UObject::ConstructObject(
            UTestLevelMap::StaticClass(), Connection, NAME_None, 0, nullptr, GError)));
        Map->Connection = Connection;
        Connection->PackageMap = Map;
        return Map;
    }
};

// One row of the reference test. Objects are given as functions of the scene because each row
// builds its own scene, so they do not exist yet when the table is made.
struct FReference
{
    const char* Name;
    std::function<UObject*(FMapScene&)> Sent;
    std::function<void(FMapScene&)> Before;
    UClass* (*Expected)();
    // Zero does not mean that nothing was written: an actor whose opening is not acknowledged
    // gives 0, yet its 11 bits are sent and read as Remote.
    UBOOL WriteResult;
    // One leading bit tells the two forms apart. One more bit follows for an index into the two
    // package objects, or ten for a channel index.
    int32_t Bits;
    std::function<UObject*(FMapScene&)> Read;
    bool Forged;
};
} // namespace

FRESH_ENGINE_TEST(NetLevelMap, ReferencesTravelAsPackageIndicesOrChannelIndices)
{
    const auto None = [](FMapScene&) -> UObject* { return nullptr; };
    const auto Nothing = [](FMapScene&) {};
    // Null, an unindexed object and an actor without a channel all take the 11-bit channel form
    // and read as null. They differ in the result: 1 for null and the unindexed texture, 0 for the
    // actor. In the closing row the write gives 0 because the opening is not acknowledged, while
    // the null comes from the receiving channel's Closing flag.
    const FReference Cases[] = {
        {"null", None, Nothing, UObject::StaticClass, 1, 1 + 10, None, false},
        {"a static actor", [](FMapScene& S) -> UObject* { return S.Static; }, Nothing, AActor::StaticClass, 1, 1 + 1,
         [](FMapScene& S) -> UObject* { return S.Static; }, false},
        {"an actor whose opening is not acknowledged", [](FMapScene& S) -> UObject* { return S.Spawned; }, Nothing,
         AActor::StaticClass, 0, 1 + 10, [](FMapScene& S) -> UObject* { return S.Remote; }, false},
        {"an actor whose opening is acknowledged", [](FMapScene& S) -> UObject* { return S.Spawned; },
         [](FMapScene& S) { S.Sending->OpenAcknowledged = 1; }, AActor::StaticClass, 1, 1 + 10,
         [](FMapScene& S) -> UObject* { return S.Remote; }, false},
        {"an actor without a channel", [](FMapScene& S) -> UObject* { return S.Unreplicated; }, Nothing,
         AActor::StaticClass, 0, 1 + 10, None, false},
        {"an object without an index", [](FMapScene& S) -> UObject* { return S.Unindexed; }, Nothing,
         UObject::StaticClass, 1, 1 + 10, None, false},
        {"a closing channel's actor", [](FMapScene& S) -> UObject* { return S.Spawned; },
         [](FMapScene& S) { S.Receiving->Closing = 1; }, AActor::StaticClass, 0, 1 + 10, None, false},
        {"a texture where a class is expected", [](FMapScene& S) -> UObject* { return S.Texture; }, Nothing,
         UClass::StaticClass, 1, 1 + 1, None, true},
    };
    for (const FReference& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // A fresh scene for each row keeps flags set by Before, such as OpenAcknowledged, from
        // reaching the next one.
        FMapScene Scene;
        Case.Before(Scene);
        UObject* Sent = Case.Sent(Scene);
        FBitWriter Out(64);
        // The writer is given UObject in every row and only the reader gets the row's class, so a
        // mismatch can show up only on reading.
        EXPECT_EQ(Scene.Writer->SerializeObject(Out, UObject::StaticClass(), Sent), Case.WriteResult);
        EXPECT_EQ(Out.GetNumBits(), Case.Bits);
        UObject* Read = Scene.Static; // overwritten, null included
        FBitReader In(Out.GetData(), Out.GetNumBits());
        const std::vector<std::string> Lines =
            LogTextsOf([&] { Scene.Reader->SerializeObject(In, Case.Expected(), Read); });
        EXPECT_EQ(Read, Case.Read(Scene));
        // A forged reference is no stream error either: it becomes null with a log line, and the
        // archive stays usable.
        EXPECT_FALSE(In.IsError());
        // The search from position 0 tests for a prefix. The names in the message are left
        // unchecked, and the test for an empty list has to come first because Lines[0] needs an
        // element.
        const bool Forged = !Lines.empty() && Lines[0].rfind("Forged object: got ", 0) == 0 &&
                            Lines[0].find(", expecting ") != std::string::npos;
        EXPECT_EQ(Forged, Case.Forged) << (Lines.empty() ? "" : Lines[0]);
        EXPECT_EQ(Lines.size(), Case.Forged ? 1u : 0u);
    }
}

// Indices the peer cannot have meant read as null: past the channel table, a channel that is
// not an actor channel, an empty slot.
FRESH_ENGINE_TEST(NetLevelMap, ChannelIndicesOfNoActorChannelReadAsNull)
{
    FMapScene Scene;
    // Index 3 now holds a channel of the wrong type, while the test makes no channel at 4 or 1022.
    Scene.Pair.Server->CreateChannel(CHTYPE_Control, 0, 3);
    for (uint32_t Index : {3u, 4u, 1022u})
    {
        FBitWriter Out(64);
        // A leading 1 selects the channel form. The reference is written by hand because the map's
        // own writer would not produce these indices.
        Out.WriteBit(1);
        Out.WriteInt(Index, MAX_CHANNELS);
        FBitReader In(Out.GetData(), Out.GetNumBits());
        UObject* Read = Scene.Static;
        Scene.Reader->SerializeObject(In, UObject::StaticClass(), Read);
        EXPECT_EQ(Read, nullptr) << Index;
    }
    // A leading 0 promises a package index, but the data ends there. Unlike a bad channel index,
    // this sets the archive's error as well as giving null.
    FBitWriter Cut(64);
    Cut.WriteBit(0);
    FBitReader In(Cut.GetData(), Cut.GetNumBits());
    UObject* Read = Scene.Static;
    Scene.Reader->SerializeObject(In, UObject::StaticClass(), Read);
    EXPECT_EQ(Read, nullptr);
    EXPECT_TRUE(In.IsError());
}

FRESH_ENGINE_TEST(NetLevelMap, OnlyActorsWithoutAChannelHereCannotBeSent)
{
    FMapScene Scene;
    struct FCase
    {
        UObject* Object;
        UBOOL Sendable;
    };
    // Spawned counts as sendable although its opening is not acknowledged, where SerializeObject
    // gives 0. Unindexed is sendable too, even though it arrives as null.
    const FCase Cases[] = {
        {nullptr, 1}, {Scene.Texture, 1}, {Scene.Unindexed, 1}, {Scene.Static, 1}, {Scene.Spawned, 1},
        {Scene.Unreplicated, 0},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(Scene.Writer->CanSerializeObject(Case.Object), Case.Sendable)
            << UObject::QualifiedNameOf(Case.Object);
}

// A replicated class value is used as a class of the property's meta class: a class of
// another line, sent as a property's value or as a structure's member, reads as None with a
// warning; one of the line, and None, read as sent. (An object of another class the map
// refuses as forged, above.)
template<class T> T* MakeProperty(UStruct* Outer, const char* Name)
{
    auto* Property = static_cast<T*>(
        KeepForTest(UObject::ConstructObject(T::StaticClass(), Outer, FName(Name), 0, nullptr, GError)));
    Property->ArrayDim = 1;
    return Property;
}

// The property class lets the map accept any class object, and the meta class narrows that to
// Actor and its descendants. Engine.Texture therefore passes the map and is refused by the
// property.
UClassProperty* MakeActorClassProperty(UStruct* Outer, const char* Name)
{
    auto* Property = MakeProperty<UClassProperty>(Outer, Name);
    Property->PropertyClass = UClass::StaticClass();
    Property->MetaClass = AActor::StaticClass();
    return Property;
}

FRESH_ENGINE_TEST(NetLevelMap, ReplicatedClassesOfAnotherLineReadAsNone)
{
    FMapScene Scene;
    auto* Owner = MakeFixtureObject<UStruct>("KindOwner");
    auto* Holder = MakeFixtureObject<UStruct>("KindHolder");
    UClassProperty* Kind = MakeActorClassProperty(Owner, "Kind");
    UClassProperty* Member = MakeActorClassProperty(Holder, "Member");
    // Member is attached by hand, and Link has to run after that so the structure is laid out
    // before HolderValue uses it.
    Holder->Children = Member;
    FArchive Plain;
    Holder->Link(Plain, 1);
    auto* HolderValue = MakeProperty<UStructProperty>(Owner, "HolderValue");
    HolderValue->Struct = Holder;
    // The new list adds the classes that the rows send. Without an entry a class would read as
    // null, as the unindexed texture does above, and the meta class would never be tested.
    for (UTestLevelMap* Map : {Scene.Writer, Scene.Reader})
        Map->Indexed = {Scene.Texture, Scene.Static, AActor::StaticClass(), UTexture::StaticClass(), Member};

    struct FCase
    {
        UProperty* Property;
        UClass* Sent;
        const char* Refused; // the property the warning names, or null
    };
    // For the structure the warning names the member inside it, KindHolder.Member, and not the
    // property HolderValue that was serialized.
    const FCase Cases[] = {
        {Kind, UTexture::StaticClass(), "Transient.KindOwner.Kind"},
        {Kind, AActor::StaticClass(), nullptr},
        {Kind, nullptr, nullptr},
        {HolderValue, UTexture::StaticClass(), "Transient.KindHolder.Member"},
        {HolderValue, AActor::StaticClass(), nullptr},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.Property->GetName()) + " " + UObject::QualifiedNameOf(Case.Sent));
        // One pointer serves as the value of both kinds of property, since Holder has Member as
        // its only child.
        UObject* Value = Case.Sent;
        FBitWriter Out(256);
        Case.Property->NetSerializeItem(Out, Scene.Writer, &Value);
        // Starting from an unrelated object shows that a None result was really written by the
        // read.
        Value = Scene.Static;
        FBitReader In(Out.GetData(), Out.GetNumBits());
        const std::vector<std::string> Lines =
            LogTextsOf([&] { Case.Property->NetSerializeItem(In, Scene.Reader, &Value); });
        EXPECT_FALSE(In.IsError());
        EXPECT_EQ(Value, Case.Refused ? nullptr : Case.Sent);
        // The list stays empty for accepted values, so any log line at all fails those rows.
        std::vector<std::string> Expected;
        if (Case.Refused)
            Expected.push_back(std::string("Replicated value: ") + Case.Refused +
                               " holds Engine.Texture of class Class, where a class derived from Actor belongs; "
                               "it is None");
        EXPECT_EQ(Lines, Expected);
    }
}
