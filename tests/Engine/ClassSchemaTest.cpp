/*
 * Checks the schemas and offset tables that describe class members by name, kind and byte offset
 * against the real C++ layout and a checked-in list. Three small classes declared here with the
 * schema macros provide the awkward layouts: tail padding before a derived class, and a run of
 * bools longer than one word. Their schemas come from MakeClassSchema, as do those of the engine
 * classes. Two tests instead walk the global linked lists GCppOffsetTables and GScriptSlotSizes,
 * which they read without filling. Offsets and counts are exact, so adding or moving a listed
 * member means changing the numbers here too.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ClassListSupport.h"
#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoGameplayClasses.h"
#include "VoInfoClasses.h"
#include "VoItemClasses.h"
#include "VoPawnClasses.h"
#include "VoText.h"

namespace
{
// A base whose last member ends 4 bytes off its 8-byte alignment, and a class after it.
class UTailBase : public UObject
{
    DECLARE_CLASS(UTailBase, UObject)

public:
#define VO_PROPERTIES_UTailBase(V, B, BOOLS) V(Int, _, Only, 1, 0, T)
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UTailBase)
};

// First must land at 80, the base's full size, and not at 76, where the base's own int ends.
class UTailDerived : public UTailBase
{
    DECLARE_CLASS(UTailDerived, UTailBase)

public:
#define VO_PROPERTIES_UTailDerived(V, B, BOOLS) V(Int, _, First, 1, 0, T)
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UTailDerived)
};

// 33 bools in one run after a byte, then a byte: two words, and the byte after them.
class UFlagRun : public UObject
{
    DECLARE_CLASS(UFlagRun, UObject)

public:
// Pastes the group letter and a digit into each name, so group W gives bW0 to bW7. Four groups
// make 32 bools, exactly one word, and bLast is the 33rd that spills into the next.
#define VO_FLAGS_8(B, n) B(b##n##0, 0) B(b##n##1, 0) B(b##n##2, 0) B(b##n##3, 0) B(b##n##4, 0) B(b##n##5, 0) B(b##n##6, 0) B(b##n##7, 0)
#define VO_PROPERTIES_UFlagRun(V, B, BOOLS)                                                                     \
    V(Byte, _, Before, 1, 0, T)                                                                                \
    BOOLS(VO_FLAGS_8(B, W) VO_FLAGS_8(B, X) VO_FLAGS_8(B, Y) VO_FLAGS_8(B, Z) B(bLast, 0))                                 \
    V(Byte, _, After, 1, 0, T)
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UFlagRun)
};
}
// The tests use these three classes through their schemas alone and create no objects of them, so
// a null class is enough.
UClass* UTailBase::StaticClass()
{
    return nullptr;
}
UClass* UTailDerived::StaticClass()
{
    return nullptr;
}
UClass* UFlagRun::StaticClass()
{
    return nullptr;
}
VO_CLASS_SCHEMA(UTailBase)
VO_CLASS_SCHEMA(UTailDerived)
VO_CLASS_SCHEMA(UFlagRun)

namespace
{
bool IsIpDrvClass(const char* ClassName)
{
    for (const char* Name : {"InternetLink", "TcpLink", "UdpLink"})
    {
        if (appStricmp(ClassName, Name) == 0)
            return true;
    }
    return false;
}

// Collects each table's names in table order and requires strictly rising offsets within a table,
// which also rules out two entries sharing an offset. The totals and the list file must change
// together when a class or property is added.
TEST(ClassSchema, OffsetTablesNameTheCheckedInClassesAndProperties)
{
    std::map<std::string, std::vector<std::string>> Registered;
    int32_t Entries = 0;
    for (const FCppOffsetTable* Table = GCppOffsetTables; Table; Table = Table->Next)
    {
        if (appStrnicmp(Table->ClassName, "Test", 4) == 0)
            continue; // the test package's own tables
        if (IsIpDrvClass(Table->ClassName))
            continue; // IpDrv's, linked in with the test package's recording links: not Engine's tables
        // Tested before the lookup below, since operator[] inserts the class. A second table for
        // the same class would otherwise just append its names to the first one's.
        EXPECT_EQ(Registered.count(Table->ClassName), 0u) << Table->ClassName;
        std::vector<std::string>& Names = Registered[Table->ClassName];
        for (int32_t i = 0; i < Table->Count; i++)
        {
            Names.push_back(Table->Entries[i].PropertyName);
            if (i > 0)
            {
                EXPECT_GT(Table->Entries[i].Offset, Table->Entries[i - 1].Offset) << Table->ClassName;
            }
        }
        Entries += Table->Count;
    }
    EXPECT_EQ(Registered.size(), 61u);
    EXPECT_EQ(Entries, 1384);
    // Compares the order of names within a class as well as the names. A list file that cannot be
    // opened reads as an empty map and fails here.
    EXPECT_EQ(Registered, CheckedInClassLists("EngineOffsetTables.txt"));
}

TEST(ClassSchema, SlotSizesAreEightBytesAtEight)
{
    std::map<std::string, FScriptSlotSize> Slots;
    for (const FScriptSlotSize* Slot = GScriptSlotSizes; Slot; Slot = Slot->Next)
        Slots[std::string(Slot->ClassName) + "." + Slot->PropertyName] = *Slot;
    for (const char* Name : {"StatLog.Context", "StatLogFile.LogAr", "TimeDemo.FileAr"})
    {
        // Stops before the lookups below, where operator[] would add an empty entry for an unknown
        // name.
        ASSERT_EQ(Slots.count(Name), 1u) << Name;
        EXPECT_EQ(Slots[Name].Size, 8) << Name;
        EXPECT_EQ(Slots[Name].Alignment, 8) << Name;
    }
}

TEST(ClassSchema, ADerivedClassStartsPastItsBasesTailPadding)
{
    // The int at 72 ends at 76, and 8-byte alignment rounds the size up to 80.
    static_assert(sizeof(UTailBase) == 80);
    EXPECT_EQ(MakeClassSchema<UTailBase>().Properties[0].Offset, 72u);
    const FClassSchema Derived = MakeClassSchema<UTailDerived>();
    EXPECT_EQ(Derived.Properties[0].Offset, 80u);
    EXPECT_EQ(sizeof(UTailDerived), 88u);
}

TEST(ClassSchema, ThirtyThreeBoolsTakeTwoWordsOfConsecutiveBits)
{
    const FClassSchema Run = MakeClassSchema<UFlagRun>();
    ASSERT_EQ(Run.Count, 35);
    EXPECT_EQ(Run.Properties[0].Offset, 72u);
    // Property 0 is the byte at 72, so bool i is property 1 + i. Bools 0 to 31 take bits 0 to 31
    // of the word at 76; bool 32 starts again at bit 0 of the word at 80, which puts the closing
    // byte at 84.
    for (int32_t i = 0; i < 33; i++)
    {
        const FBoolBit Bit = BoolBit(Run, Run.Properties[1 + i]);
        EXPECT_EQ(Bit.Offset, i < 32 ? 76 : 80) << i;
        EXPECT_EQ(Bit.Mask, 1u << (i % 32)) << i;
    }
    EXPECT_EQ(Run.Properties[34].Offset, 84u);
}

// These are compile-time checks: a mismatch stops the build instead of failing the test. The last
// argument of FitsKind is the element count, so int32_t[2] fits with 2 and a lone int32_t does
// not.
TEST(ClassSchema, MembersFitTheirKinds)
{
    static_assert(FitsKind<KInt, int32_t, 1>());
    static_assert(!FitsKind<KInt, float, 1>());
    static_assert(!FitsKind<KInt, int32_t[2], 1>());
    static_assert(FitsKind<KSlot<int32_t>, int32_t[2], 2>());
    static_assert(!FitsKind<KSlot<int32_t>, int32_t, 1>());
    static_assert(KStruct<FColor, FCppName{"FColor"}>::Align == 4);
    static_assert(KStruct<FVector, FCppName{"FVector"}>::Align == 4);
    static_assert(KObject<AActor, FCppName{"AActor"}>::TypeName[0] == 'A' &&
                  KObject<AActor, FCppName{"AActor"}>::TypeName[1] == 'c');
}

// ValueNames leaves bools out, so flags declared ahead of or between these texts do not disturb
// the comparison. The fourth class has GroupName in front of the seven and must hold nothing after
// them.
TEST(ClassSchema, ProbewandTextsBeginTheOwnPropertiesOfFourClasses)
{
    const std::vector<std::string> Seven = {"ProbewandName", "ProbewandBig1", "ProbewandBig2", "ProbewandSub1",
                                            "ProbewandSub2", "ProbewandSub3", "ScanString"};
    for (const FClassSchema& Schema : {MakeClassSchema<ADecoration>(), MakeClassSchema<AInventory>(),
                                       MakeClassSchema<APawn>()})
    {
        const std::vector<std::string> Names = ValueNames(Schema);
        EXPECT_EQ(std::vector<std::string>(Names.begin(), Names.begin() + 7), Seven);
    }
    const std::vector<std::string> Probewand = ValueNames(MakeClassSchema<AZETH_ProbewandInfo>());
    EXPECT_EQ(Probewand.front(), "GroupName");
    EXPECT_EQ(std::vector<std::string>(Probewand.begin() + 1, Probewand.end()), Seven);
}

// The 32 bools from property 0 to bSendMovement at 31 fill the word at 72, from mask 1 up to
// 0x80000000. The table has no entries for them, so it opens with Physics at 76, right behind that
// word.
TEST(ClassSchema, ActorRegistersItsTableAfterItsFirstFlagWord)
{
    const FCppOffsetTable* Table = GCppOffsetTables;
    while (Table && std::string(Table->ClassName) != "Actor")
        Table = Table->Next;
    ASSERT_NE(Table, nullptr);
    EXPECT_EQ(Table->Count, 138);
    EXPECT_STREQ(Table->Entries[0].PropertyName, "Physics");
    EXPECT_EQ(Table->Entries[0].Offset, 76u);
    const FClassSchema Actor = MakeClassSchema<AActor>();
    const FBoolBit Static = BoolBit(Actor, Actor.Properties[0]);
    const FBoolBit SendMovement = BoolBit(Actor, Actor.Properties[31]);
    EXPECT_EQ(Static.Offset, 72);
    EXPECT_EQ(Static.Mask, 1u);
    EXPECT_STREQ(Actor.Properties[31].Name, "bSendMovement");
    EXPECT_EQ(SendMovement.Offset, 72);
    EXPECT_EQ(SendMovement.Mask, 0x80000000u);
}
}
