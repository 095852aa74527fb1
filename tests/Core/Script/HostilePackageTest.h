// The fixture of the tests that load hostile script packages as a download is: the packages
// import Core's classes, which stand in for the exports of an empty Core, and the tests
// collect garbage, which must keep the search path's system object.
#pragma once

#include "../Package/LoaderTestSupport.h"

class FHostilePackageTest : public FLoaderTest
{
protected:
    void SetUp() override
    {
        FLoaderTest::SetUp();
        UObject::AddRootObject(GSys);
        EmptyPackage("Core");
        GIsScriptable = 1;
        UObject::ResetScriptLimits();
    }

    // Flags every object within Source as one a package file keeps and every load reads.
    static void MakeSaveable(UObject* Source)
    {
        for (TObjectIterator<UObject> It; It; ++It)
        {
            UObject* Outer = It->GetOuter();
            while (Outer && Outer != Source)
                Outer = Outer->GetOuter();
            if (Outer)
                It->SetFlags(RF_Public | RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit);
        }
    }

    void TearDown() override
    {
        GIsScriptable = SavedScriptable;
        UObject::RemoveRootObject(GSys);
        FLoaderTest::TearDown();
    }

private:
    UBOOL SavedScriptable = GIsScriptable;
};
