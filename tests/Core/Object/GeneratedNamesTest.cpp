// Made-up object names (MakeUniqueObjectName) of objects that are gone leave the name table
// between collections once enough have been made; names an object still holds stay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Object/VoObjPrivate.h"
#include "ObjectSystemRunSupport.h"
#include "VoGeneratedNames.h"
#include "VoProp.h"

namespace
{
// A stress build collects at every construction, which takes the unrooted objects the tests
// hold (and every name with them).
class GeneratedNames : public FCollectsWhenItChooses
{
};

// A started object system with a class Tagged of package NameTest whose objects hold one name,
// Label.
class FNameWorld : public FObjectSystemRun
{
public:
    FNameWorld()
    {
        UObject::InitObjectSubsystem();
        Package = UObject::FindOrCreatePackage(nullptr, "NameTest");
        UObject::AddRootObject(Package);
        Tagged = static_cast<UClass*>(
            UObject::ConstructObject(UClass::StaticClass(), Package, FName("Tagged"), 0, nullptr, GError));
        Tagged->SuperField = UObject::StaticClass();
        Tagged->ClassConstructor = UObject::ClassConstructor;
        Tagged->FriendlyName = Tagged->GetFName();
        Label = static_cast<UNameProperty*>(
            UObject::ConstructObject(UNameProperty::StaticClass(), Tagged, FName("Label"), 0, nullptr, GError));
        Label->ArrayDim = 1;
        Tagged->Children = Label;
        FArchive Plain;
        Tagged->Link(Plain, 1);
        Tagged->Defaults.AddZeroed(Tagged->GetPropertiesSize());
        UObject::InitClassDefaults(Tagged->Defaults.GetData(), Tagged);
        UObject::AddRootObject(Tagged);
    }

    // An object under a made-up name, as a level spawns an actor.
    UObject* MakeUnnamed() const { return UObject::ConstructObject(Tagged, Package, FName(), 0, nullptr, GError); }

    static void Free(UObject* Object)
    {
        Object->RouteDestroy();
        delete Object;
    }

    FName& LabelOf(UObject* Object) const
    {
        return *reinterpret_cast<FName*>(reinterpret_cast<uint8_t*>(Object) + Label->Offset);
    }

    UPackage* Package;
    UClass* Tagged;
    UNameProperty* Label;
};

// A long run of objects made and freed one after another, a look after each. Each test runs in
// a process of its own: a look walks every object of the process, and those of an earlier
// test's object system name entries of a name table that has been made again since.
TEST_F(GeneratedNames, NamesOfFreedObjectsLeaveTheTableAndItStaysItsSize)
{
    RunInFreshProcess([] {
        FNameWorld World;
        std::vector<int32_t> Sizes;
        for (int32_t Round = 0; Round < 6; Round++)
        {
            for (int32_t i = 0; i < 5000; i++)
            {
                World.Free(World.MakeUnnamed());
                appReclaimGeneratedNames();
            }
            Sizes.push_back(FName::GetMaxNames());
        }
        EXPECT_EQ(Sizes.back(), Sizes[1]) << "the table grows no more after its first batch";
        EXPECT_LT(Sizes.back(), Sizes.front() + 5000);
    });
}

// Many objects live at once, as a server's channels do while its players are in, and then all
// go: their names leave the table though no more are made up after them.
TEST_F(GeneratedNames, NamesOfAPeakOfObjectsGoWithTheObjects)
{
    RunInFreshProcess([] {
        FNameWorld World;
        std::vector<UObject*> Peak;
        std::vector<FName> Names;
        for (int32_t i = 0; i < 20000; i++)
        {
            Peak.push_back(World.MakeUnnamed());
            Names.push_back(Peak.back()->GetFName());
            appReclaimGeneratedNames();
        }
        for (UObject* Object : Peak)
            World.Free(Object);
        appReclaimGeneratedNames();
        int32_t Left = 0;
        for (FName Name : Names)
            Left += FName::GetEntry(Name.GetIndex()) != nullptr;
        EXPECT_EQ(Left, 0) << "of " << Names.size() << " names of freed objects";
    });
}

// What an object holds stays: its own made-up name while it lives, a made-up name kept in its
// values after the named object went, and a name that was in the table before an object took it.
TEST_F(GeneratedNames, NamesThatObjectsHoldStayWithTheirTexts)
{
    RunInFreshProcess([] {
        FNameWorld World;
        UObject* Living = World.MakeUnnamed();
        const FName LivingName = Living->GetFName();
        const std::string LivingText = *LivingName;
        UObject* Keeper = World.MakeUnnamed();
        UObject* Gone = World.MakeUnnamed();
        World.LabelOf(Keeper) = Gone->GetFName();
        const std::string GoneText = *Gone->GetFName();
        World.Free(Gone);
        // A name native code made before any object took it: the reclaim never looks at it.
        const FName Kept("Tagged999999");
        const int32_t Unique = World.Tagged->ClassUnique;
        World.Tagged->ClassUnique = 999999;
        UObject* TakesKept = World.MakeUnnamed();
        ASSERT_EQ(TakesKept->GetFName(), Kept);
        World.Free(TakesKept);
        World.Tagged->ClassUnique = Unique;
        for (int32_t i = 0; i < 20000; i++)
        {
            World.Free(World.MakeUnnamed());
            appReclaimGeneratedNames();
        }
        ASSERT_NE(FName::GetEntry(LivingName.GetIndex()), nullptr);
        EXPECT_EQ(std::string(*LivingName), LivingText);
        EXPECT_EQ(Living->GetFName(), LivingName);
        ASSERT_NE(FName::GetEntry(World.LabelOf(Keeper).GetIndex()), nullptr);
        EXPECT_EQ(std::string(*World.LabelOf(Keeper)), GoneText);
        ASSERT_NE(FName::GetEntry(Kept.GetIndex()), nullptr);
        EXPECT_STREQ(*Kept, "Tagged999999");
    });
}
}
