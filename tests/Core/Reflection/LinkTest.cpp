/*
 * Checks what linking settles for classes, structs, states and properties, and how native exports
 * are found. Static initialisers register a compiled offset table for Gauge and two export entries
 * before any test runs, and the fixture then builds script classes to hold against that table. A
 * refusal is read as the text of the fatal error, and an empty string means that none was raised.
 */
#include <gtest/gtest.h>

#include "PropertyTestSupport.h"
#include "VoRegistration.h"

namespace
{
// A compiled-in record that script class Gauge must match.
class UGauge : public UObject
{
public:
    UGauge() {}

    int32_t Level;
    int32_t Limit;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr FCppOffsetEntry GaugeOffsets[] = {
    {"Level", __builtin_offsetof(UGauge, Level)},
    {"Limit", __builtin_offsetof(UGauge, Limit)},
};
#pragma GCC diagnostic pop
FCppOffsetTable GaugeTable;
// The last argument must stay equal to the number of entries in GaugeOffsets.
const FCppOffsetTable* const GaugeTableRecord = RegisterCppOffsets(&GaugeTable, "Gauge", GaugeOffsets, 2);

// The two cells differ only so that their addresses tell which entry a lookup returned.
int32_t OlderCell = 1;
int32_t NewerCell = 2;
FNativeExportEntry OlderEntry;
FNativeExportEntry NewerEntry;
const FNativeExportEntry* const OlderRecord = RegisterNativeExport(&OlderEntry, "LinkPkg", "intULinkexecRun", &OlderCell);
const FNativeExportEntry* const NewerRecord = RegisterNativeExport(&NewerEntry, "LinkPkg", "intULinkexecRun", &NewerCell);

class Link : public FPropertyTest
{
protected:
    // Class Gauge with int properties of the given names, linked as a loaded class is.
    std::string LinkGauge(std::initializer_list<const char*> Names)
    {
        UClass* Gauge = MakeClass("Gauge", InternalConstructor<UGauge>, 0);
        // The compiled size turns the layout check on: the later test that leaves it unset links a
        // class without Level or Limit and gets no error.
        Gauge->NativeSize = sizeof(UGauge);
        for (const char* Name : Names)
            Add<UIntProperty>(Gauge, Name);
        return FatalErrorOf([&] { FPropertyTest::Link(Gauge); });
    }
};

TEST_F(Link, MatchingScriptLayoutLinksCleanly)
{
    EXPECT_EQ(LinkGauge({"Level", "Limit"}), "");
}

TEST_F(Link, LayoutCheckNamesEachMismatch)
{
    // Three ints from offset 72 end at 84, which rounds up to 88, while the compiled record ends
    // at 80.
    EXPECT_EQ(LinkGauge({"Level", "Limit", "Extra"}), "Class ObjTest.Gauge: script lays it out in 88 bytes, C++ in 80");
}

TEST_F(Link, LayoutCheckNamesAMissingVariable)
{
    // Two ints keep the size at 80, so the size check passes and the missing name is what gets
    // reported.
    EXPECT_EQ(LinkGauge({"Other", "Limit"}), "Class ObjTest.Gauge: script has no variable Level");
}

TEST_F(Link, LayoutCheckNamesAMisplacedVariable)
{
    // Both variables are misplaced, but the message names Level, the first entry of the table.
    EXPECT_EQ(LinkGauge({"Limit", "Level"}), "Class ObjTest.Gauge: Level is at 76 in script, 72 in C++");
}

// A package's class named Gauge is not the compiled Gauge: its layout is its script's alone.
TEST_F(Link, APackagesClassUnderACompiledClassNameHasNoLayoutToMeet)
{
    UClass* Gauge = MakeClass("Gauge", InternalConstructor<UGauge>, 0);
    Add<UIntProperty>(Gauge, "Other");
    EXPECT_EQ(FatalErrorOf([&] { FPropertyTest::Link(Gauge); }), "");
}

TEST_F(Link, CompiledOffsetsSurviveLinkWithoutRelink)
{
    UStruct* Record = MakeStruct("Record");
    auto* Placed = Add<UIntProperty>(Record, "Placed");
    Placed->Offset = 0x50;
    FArchive Plain;
    // The 0 asks for no relink, so the preset offset must stay, while the element size and the
    // property chain are still worked out.
    Record->Link(Plain, 0);
    EXPECT_EQ(Placed->Offset, 0x50);
    EXPECT_EQ(Placed->ElementSize, 4);
    EXPECT_EQ(Record->PropertyLink, Placed);
}

TEST_F(Link, StateFindsItsOwnFunctionsFirst)
{
    auto* Parent = static_cast<UState*>(Make(UState::StaticClass(), "Parent"));
    auto* Inherited = static_cast<UFunction*>(Make(UFunction::StaticClass(), "Tick", Parent));
    Parent->Children = Inherited;
    FPropertyTest::Link(Parent);
    auto* Child = static_cast<UState*>(Make(UState::StaticClass(), "Child"));
    Child->SuperField = Parent;
    auto* Own = static_cast<UFunction*>(Make(UFunction::StaticClass(), "Tick", Child));
    Child->Children = Own;
    FPropertyTest::Link(Child);
    // The low eight bits of the name's index choose the bucket, so both functions named Tick share
    // one, and the child's own must head the chain.
    const int32_t Bucket = FName("Tick").GetIndex() & 0xFF;
    EXPECT_EQ(Child->FunctionHash[Bucket], Own);
    EXPECT_EQ(Own->FieldHashNext, Inherited);
}

TEST_F(Link, NativeExportsMatchPackageWithoutCaseAndSymbolExactly)
{
    UPackage* Package = KeepForTest(UObject::FindOrCreatePackage(nullptr, "linkpkg"));
    // Both entries carry the same package and symbol, so the bound record decides which cell is
    // found. Once it is null, even the exact symbol finds nothing.
    Package->BoundRecord = &NewerEntry;
    EXPECT_EQ(FindNativeExport(Package, "intULinkexecRun", 1), &NewerCell);
    EXPECT_EQ(FindNativeExport(Package, "intulinkexecrun", 0), nullptr);
    // The last argument decides how a miss ends: 0 returns null, 1 raises a fatal error.
    EXPECT_NE(FatalErrorOf([&] { FindNativeExport(Package, "intulinkexecrun", 1); }), "");
    Package->BoundRecord = nullptr;
    EXPECT_EQ(FindNativeExport(Package, "intULinkexecRun", 0), nullptr);
    EXPECT_NE(FatalErrorOf([&] { FindNativeExport(Package, "intULinkexecRun", 1); }), "");
}

TEST_F(Link, SlotSizeWidensIntegersOfNativeClassesOnly)
{
    UClass* Object = UObject::StaticClass();
    auto* Internal = Add<UIntProperty>(Object, "ObjectInternal", 6);
    FArchive Plain;
    Internal->Link(Plain, nullptr);
    EXPECT_EQ(Internal->ElementSize, 8);
    EXPECT_EQ(Internal->Alignment, 8);
    // The class object is shared by the whole program, so the added property is unhooked again.
    Object->Children = Internal->Next;

    UClass* Plainly = MakeClass("Object2", InternalConstructor<UGauge>, 0);
    auto* NotWidened = Add<UIntProperty>(Plainly, "ObjectInternal", 6);
    NotWidened->Link(Plain, nullptr);
    EXPECT_EQ(NotWidened->ElementSize, 4);

    Internal->ArrayDim = 5;
    Object->Children = Internal;
    // Six elements fill the 48 bytes at 8 each, but five leave a remainder of 3, so no element
    // size fits.
    EXPECT_EQ(FatalErrorOf([&] { Internal->Link(Plain, nullptr); }), "Script slot Object.ObjectInternal: 48 bytes for 5 elements");
    Object->Children = Internal->Next;
}
}
