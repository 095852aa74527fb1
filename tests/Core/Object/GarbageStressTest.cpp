#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace
{
class GarbageStress : public FScriptTest
{
protected:
    UObject* Loose(const char* Name)
    {
        return UObject::ConstructObject(Thing, TestPackage, FName(Name), 0, nullptr, GError);
    }
    UObject* Find(const char* Name) { return UObject::FindObject(Thing, TestPackage, Name); }
};

// The fixtures root what they make; an object made past them is reachable from nothing, and
// a stress build collects it where it says: at the next script call and the next construction.
TEST_F(GarbageStress, AnUnrootedObjectGoesAtTheNextCallAndTheNextConstruction)
{
    if (!GGarbageStress)
        GTEST_SKIP() << "only stress builds collect at calls and constructions";
    UFunction* Leaf = B->Function(Thing, "Leaf");
    FScriptAssembler Body;
    Body.Return().Nothing();
    B->Finish(Leaf, Body);
    Instantiate();

    Loose("BeforeACall");
    ASSERT_NE(Find("BeforeACall"), nullptr);
    Call(Leaf);
    EXPECT_EQ(Find("BeforeACall"), nullptr);

    Loose("BeforeAConstruction");
    ASSERT_NE(Find("BeforeAConstruction"), nullptr);
    Loose("Next");
    EXPECT_EQ(Find("BeforeAConstruction"), nullptr);
    EXPECT_NE(Find("Subject"), nullptr);
}
}
