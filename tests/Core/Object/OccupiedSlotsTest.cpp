// The record of which object and name slots are filled, which the collector's passes and the
// object iterator step through: it must agree with the tables after every kind of change, and
// the orders the passes give (objects freed, names purged, slots reused) must be those of a
// pass over every slot.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Object/VoGarbage.h"
#include "Object/VoObjPrivate.h"
#include "ObjectSystemRunSupport.h"
#include "VoClass.h"

namespace
{
class OccupiedSlots : public FCollectsWhenItChooses
{
};

// For every slot (and a few past the end), the slot a pass steps to from there, found by
// testing each slot.
template<class TFilled> std::vector<int32_t> NextFilledByTesting(int32_t Count, TFilled Filled)
{
    std::vector<int32_t> Next(size_t(Count + 3));
    int32_t Following = Count;
    for (int32_t i = Count + 2; i >= 0; i--)
    {
        if (i < Count && Filled(i))
            Following = i;
        Next[size_t(i)] = i >= Count ? i : Following;
    }
    return Next;
}

void ExpectAgreesWithTables(const std::string& Step)
{
    SCOPED_TRACE(Step);
    const std::vector<int32_t> Objects =
        NextFilledByTesting(GObjObjects.Num(), [](int32_t i) { return GObjObjects(i) != nullptr; });
    for (int32_t i = 0; i < int32_t(Objects.size()); i++)
        ASSERT_EQ(NextObjectSlot(i), Objects[size_t(i)]) << "object slot " << i;
    const std::vector<int32_t> Names =
        NextFilledByTesting(FName::GetMaxNames(), [](int32_t i) { return FName::GetEntry(i) != nullptr; });
    for (int32_t i = 0; i < int32_t(Names.size()); i++)
        ASSERT_EQ(FName::NextEntryFrom(i), Names[size_t(i)]) << "name slot " << i;
}

// A started object system whose objects, packages inside package SlotTest, are kept by the
// test in Held (rooted) or dropped from it.
class FSlotWorld : public FObjectSystemRun
{
public:
    FSlotWorld()
    {
        UObject::InitObjectSubsystem();
        Package = UObject::FindOrCreatePackage(nullptr, "SlotTest");
        UObject::AddRootObject(Package);
    }

    UObject* Make(const std::string& Name)
    {
        UObject* Object =
            UObject::ConstructObject(UPackage::StaticClass(), Package, FName(Name.c_str()), 0, nullptr, GError);
        UObject::AddRootObject(Object);
        Held.push_back(Object);
        return Object;
    }

    // Makes Count objects named Prefix0, Prefix1...
    void MakeMany(const std::string& Prefix, int32_t Count)
    {
        for (int32_t i = 0; i < Count; i++)
            Make(Prefix + std::to_string(i));
    }

    // Drops every Step-th object held, starting at First, for the next collection to free.
    void Drop(size_t First, size_t Step)
    {
        std::vector<UObject*> Kept;
        for (size_t i = 0; i < Held.size(); i++)
        {
            if (i >= First && (i - First) % Step == 0)
                UObject::RemoveRootObject(Held[i]);
            else
                Kept.push_back(Held[i]);
        }
        Held = Kept;
    }

    UPackage* Package;
    std::vector<UObject*> Held;
};

struct FChangeCase
{
    const char* Change;
    std::function<void(FSlotWorld&)> Make;
};

const FChangeCase ChangeCases[] = {
    {"a block of constructions", [](FSlotWorld& World) { World.MakeMany("Block", 300); }},
    {"a collection freeing every third object",
     [](FSlotWorld& World) {
         World.Drop(0, 3);
         UObject::GarbageCollect(RF_Native);
     }},
    {"constructions into the freed slots and past them", [](FSlotWorld& World) { World.MakeMany("Refill", 250); }},
    {"an object replaced where it stands",
     [](FSlotWorld& World) {
         UObject::ConstructObject(UPackage::StaticClass(), World.Package, World.Held.back()->GetFName(), 0, nullptr,
                                  GError);
     }},
    {"names made without objects",
     [](FSlotWorld&) {
         for (const char* Text : {"Loose0", "Loose1", "Loose2"})
             FName{Text};
     }},
    {"a collection freeing a whole word of slots and the loose names",
     [](FSlotWorld& World) {
         World.Drop(10, 1);
         UObject::GarbageCollect(RF_Native);
     }},
    {"a stress collection", [](FSlotWorld&) { CollectGarbageUnderStress(); }},
    {"an object destroyed by hand",
     [](FSlotWorld& World) {
         UObject* Last = World.Held.back();
         World.Held.pop_back();
         UObject::RemoveRootObject(Last);
         delete Last;
     }},
};

TEST_F(OccupiedSlots, AgreeWithTheTablesAfterEveryChange)
{
    RunInFreshProcess([] {
        {
            FSlotWorld World;
            ExpectAgreesWithTables("start");
            for (const FChangeCase& Case : ChangeCases)
            {
                Case.Make(World);
                ExpectAgreesWithTables(Case.Change);
            }
            UObject::ExitObjectSubsystem();
            EXPECT_EQ(NextObjectSlot(0), 0);
        }
        ExpectAgreesWithTables("the exit purge");
    });
}

// Freed in slot order, so the next objects take the freed slots from the highest down; the
// names of the freed objects are purged in index order too, and reused from the highest. The
// first collection leaves no other garbage to free with them.
TEST_F(OccupiedSlots, FreedSlotsAndNamesAreReusedFromTheHighest)
{
    RunInFreshProcess([] {
        FSlotWorld World;
        World.MakeMany("Early", 200);
        UObject::GarbageCollect(RF_Native);
        std::vector<int32_t> FreedSlots, FreedNames;
        for (size_t i = 0; i < World.Held.size(); i += 7)
        {
            FreedSlots.push_back(World.Held[i]->GetIndex());
            FreedNames.push_back(World.Held[i]->GetFName().GetIndex());
        }
        std::sort(FreedSlots.begin(), FreedSlots.end());
        std::sort(FreedNames.begin(), FreedNames.end());
        World.Drop(0, 7);
        UObject::GarbageCollect(RF_Native);
        for (size_t k = FreedSlots.size(); k-- > 0;)
        {
            UObject* Object = World.Make("Late" + std::to_string(k));
            EXPECT_EQ(Object->GetIndex(), FreedSlots[k]);
            EXPECT_EQ(Object->GetFName().GetIndex(), FreedNames[k]);
        }
        UObject::ExitObjectSubsystem();
    });
}

// The objects of Class in slot order, each slot tested.
std::vector<UObject*> ObjectsByTesting(UClass* Class)
{
    std::vector<UObject*> Objects;
    for (int32_t i = 0; i < GObjObjects.Num(); i++)
        if (GObjObjects(i) && GObjObjects(i)->IsA(Class))
            Objects.push_back(GObjObjects(i));
    return Objects;
}

template<class TIterator> std::vector<UObject*> ObjectsIterated(TIterator It)
{
    std::vector<UObject*> Objects;
    for (; It; ++It)
        Objects.push_back(*It);
    return Objects;
}

// An iterator over a table with holes meets the objects of its class in slot order.
TEST_F(OccupiedSlots, AnIteratorMeetsItsClassInSlotOrder)
{
    RunInFreshProcess([] {
        FSlotWorld World;
        World.MakeMany("Scattered", 400);
        World.Drop(3, 2);
        UObject::GarbageCollect(RF_Native);
        EXPECT_EQ(ObjectsIterated(TObjectIterator<UPackage>()), ObjectsByTesting(UPackage::StaticClass()));
        EXPECT_EQ(ObjectsIterated(FObjectIterator()), ObjectsByTesting(UObject::StaticClass()));
        UObject::ExitObjectSubsystem();
    });
}
} // namespace
