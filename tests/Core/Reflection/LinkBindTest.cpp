#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreGlobals.h"
#include "ObjectTestSupport.h"
#include "VoRegistration.h"

namespace
{
// Export records of package BindPkg: class Bound's cell names Bound itself once the test has
// made it, class Impostor's names another class, class Hollow's is null.
UClass* BoundCell = nullptr;
UClass* ImpostorCell = nullptr;
UClass* HollowCell = nullptr;
FNativeExportEntry BoundEntry;
FNativeExportEntry ImpostorEntry;
FNativeExportEntry HollowEntry;
const FNativeExportEntry* const BoundRecord = RegisterNativeExport(&BoundEntry, "BindPkg", "autoclassUBound", &BoundCell);
const FNativeExportEntry* const ImpostorRecord =
    RegisterNativeExport(&ImpostorEntry, "BindPkg", "autoclassUImpostor", &ImpostorCell);
const FNativeExportEntry* const HollowRecord =
    RegisterNativeExport(&HollowEntry, "BindPkg", "autoclassUHollow", &HollowCell);

void MarkedConstructor(void* Memory)
{
    InternalConstructor<UObject>(Memory);
}

class LinkBind : public FObjectTest
{
protected:
    void TearDown() override
    {
        GIsEditor = SavedEditor;
        BoundCell = ImpostorCell = nullptr;
        // Made here, so freed here: the teardown only destructs objects flagged native.
        for (UClass* Class : Flagged)
            Class->ClearFlags(RF_Native);
        FObjectTest::TearDown();
    }

    // A class as a package reader leaves it before binding: no constructor of its own.
    UClass* LoadedClass(UObject* Package, const char* Name, uint32_t Flags, UClass* Super)
    {
        auto* Class = static_cast<UClass*>(Make(UClass::StaticClass(), Name, Package));
        Class->SuperField = Super;
        Class->PropertiesSize = sizeof(UObject);
        Class->FriendlyName = Class->GetFName();
        Class->SetFlags(Flags);
        if (Flags & RF_Native)
            Flagged.push_back(Class);
        return Class;
    }

    // The package that the BindPkg records bind to.
    UPackage* BindPackage()
    {
        UPackage* Package = KeepForTest(UObject::FindOrCreatePackage(nullptr, "BindPkg"));
        EXPECT_EQ(Package->BoundRecord != nullptr, true);
        return Package;
    }

    // A base with a constructor of its own, which classes without one take over.
    UClass* Base()
    {
        UClass* Class = MakeClass("BindBase", MarkedConstructor, sizeof(UObject));
        return Class;
    }

    const UBOOL SavedEditor = GIsEditor;
    std::vector<UClass*> Flagged;
};

TEST_F(LinkBind, ANativeClassFoundUnderItsSymbolTakesItsBasesConstructor)
{
    UClass* Bound = LoadedClass(BindPackage(), "Bound", RF_Native, Base());
    BoundCell = Bound;
    EXPECT_EQ(FatalErrorOf([&] { Bound->Bind(); }), "");
    EXPECT_EQ(Bound->ClassConstructor, &MarkedConstructor);
}

TEST_F(LinkBind, ANativeClassMissingFromItsPackageIsFatalOutsideTheEditor)
{
    UClass* Missing = LoadedClass(BindPackage(), "Missing", RF_Native, Base());
    EXPECT_EQ(FatalErrorOf([&] { Missing->Bind(); }), "Can't bind to native class BindPkg.Missing");

    // A package that no record names has nothing to bind to either.
    UClass* Unbound = LoadedClass(KeepForTest(UObject::FindOrCreatePackage(nullptr, "NoBindPkg")), "Bound", RF_Native, Base());
    EXPECT_EQ(FatalErrorOf([&] { Unbound->Bind(); }), "Can't bind to native class NoBindPkg.Bound");

    GIsEditor = 1;
    EXPECT_EQ(FatalErrorOf([&] { Missing->Bind(); }), "");
    EXPECT_EQ(Missing->ClassConstructor, &MarkedConstructor);
}

TEST_F(LinkBind, ARecordOfAnotherClassOrOfNoneIsAnAssertion)
{
    UPackage* Package = BindPackage();
    UClass* Impostor = LoadedClass(Package, "Impostor", RF_Native, Base());
    ImpostorCell = UObject::StaticClass();
    EXPECT_NE(FatalErrorOf([&] { Impostor->Bind(); }).find("*ClassPtr==this"), std::string::npos);
    UClass* Hollow = LoadedClass(Package, "Hollow", RF_Native, Base());
    EXPECT_NE(FatalErrorOf([&] { Hollow->Bind(); }).find("Assertion failed: *ClassPtr "), std::string::npos);
}

TEST_F(LinkBind, ClassesWithoutSymbolsBindTheirBasesFirst)
{
    UClass* Middle = LoadedClass(TestPackage, "BindMiddle", 0, Base());
    UClass* Leaf = LoadedClass(TestPackage, "BindLeaf", 0, Middle);
    Leaf->Bind();
    EXPECT_EQ(Middle->ClassConstructor, &MarkedConstructor);
    EXPECT_EQ(Leaf->ClassConstructor, &MarkedConstructor);

    // A native class that has a constructor already looks nothing up.
    UClass* Kept = LoadedClass(BindPackage(), "Missing", RF_Native, Base());
    Kept->ClassConstructor = UObject::ClassConstructor;
    EXPECT_EQ(FatalErrorOf([&] { Kept->Bind(); }), "");
    EXPECT_EQ(Kept->ClassConstructor, &UObject::ClassConstructor);
}
}
