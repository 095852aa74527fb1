/*
 * Follows single objects through their life: construction, replacement under a taken name,
 * automatic naming, refusal, loading, state frames, destruction and the reuse of slots. Small
 * native classes defined here are given to MakeClass with their constructor and size, and the
 * tests then make objects of them through Make or ConstructObject. Results are read from the
 * object, from the global tables and from the texts kept by the Log and Null devices. Unlike a
 * test with a process of its own, these share global state, so what a test changes by hand it also
 * puts back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CoreGlobals.h"
#include "Object/VoObjPrivate.h"
#include "ObjectTestSupport.h"
#include "VoStack.h"

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

namespace
{

// A record with one value behind the header.
class UThing : public UObject
{
public:
    // The empty body assigns nothing to Value, so what the tests read there was put there by
    // ConstructObject: zero without a template, the template's value with one.
    UThing() {}
    int32_t Value;
};

// A larger record whose values lie beyond UThing's.
class UBigThing : public UThing
{
public:
    UBigThing() {}
    int64_t Extra[4];
};

// Counts its Destroy calls; may forget to call the base operations.
class UForgetful : public UObject
{
public:
    using Super = UObject;
    UForgetful() {}
    // RouteDestroy is called from this destructor because virtual calls still reach
    // UForgetful::Destroy here; once a base destructor runs, the override is out of reach. A
    // destructor is noexcept by default, and an exception leaving it would end the program, hence
    // noexcept(false).
    ~UForgetful() noexcept(false) override { RouteDestroy(); }

    void Destroy() override
    {
        // Counted before CallBase is looked at, so a call that forgets its base still counts.
        DestroyCalls++;
        if (CallBase)
            Super::Destroy();
    }
    void PostLoad() override
    {
        PostLoadCalls++;
        if (CallBase)
            Super::PostLoad();
    }

    // The counters and the switch are static, shared by all objects of the class, so a test can
    // read them without holding an object. SetUp resets them, or values from an earlier test would
    // carry over.
    static inline int32_t DestroyCalls = 0;
    static inline int32_t PostLoadCalls = 0;
    static inline bool CallBase = true;
};

// Fails in its ShutdownAfterError.
class UFragile : public UObject
{
public:
    UFragile() {}
    void ShutdownAfterError() override
    {
        // Counted before the throw, so the test can tell that the call was made although it never
        // returned normally.
        Calls++;
        throw std::string("fault while shutting down");
    }
    static inline int32_t Calls = 0;
};

class ObjectLifeCycle : public FObjectTest
{
protected:
    void SetUp() override
    {
        FObjectTest::SetUp();
        Thing = MakeClass("Thing", InternalConstructor<UThing>, sizeof(UThing));
        UForgetful::DestroyCalls = UForgetful::PostLoadCalls = 0;
        UForgetful::CallBase = true;
    }

    UClass* Thing = nullptr;
};

TEST_F(ObjectLifeCycle, TheSameNameOuterAndClassGiveTheSameObjectAndSlot)
{
    auto* First = static_cast<UThing*>(Make(Thing, "Gear"));
    First->Value = 7;
    // Two flags with different fates: after the replacement RF_ListMark is still set and RF_Public
    // is gone.
    First->SetFlags(RF_ListMark | RF_Public);
    const int32_t Slot = First->GetIndex();

    auto* Second = static_cast<UThing*>(Make(Thing, "Gear"));
    EXPECT_EQ(Second, First);
    EXPECT_EQ(Second->GetIndex(), Slot);
    // The address and the slot are the same but the contents are new: the 7 written above has
    // become 0. A pointer held across a replacement stays usable, yet sees a fresh object.
    EXPECT_EQ(Second->Value, 0);
    EXPECT_EQ(Second->GetFlags() & (RF_ListMark | RF_Public), RF_ListMark);
    EXPECT_THAT(Null.Texts, Contains("Replacing Gear"));
    EXPECT_EQ(UObject::FindObject(Thing, TestPackage, "Gear"), Second);
}

TEST_F(ObjectLifeCycle, AnotherClassUnderTheSameNameIsAConflict)
{
    UClass* Sprocket = MakeClass("Sprocket", InternalConstructor<UThing>, sizeof(UThing));
    UObject* First = Make(Thing, "Part");
    // Switched on for this one construction only, as the switch is global and would add conflict
    // lines to other tests' logs.
    GReportConflicts = 1;
    UObject* Second = Make(Sprocket, "Part");
    GReportConflicts = 0;
    EXPECT_NE(Second, First);
    EXPECT_THAT(Log.Texts, Contains("CONFLICT: Thing ObjTest.Part - Sprocket"));

    // An object of a subclass holding the name is found, but cannot be replaced.
    UClass* Derived = MakeClass("DerivedThing", InternalConstructor<UThing>, sizeof(UThing), Thing);
    Make(Derived, "Knob");
    EXPECT_EQ(FatalErrorOf([&] { Make(Thing, "Knob"); }), "NoReplace");
}

TEST_F(ObjectLifeCycle, NoOuterGivesTheTransientPackageAndAnErrorLine)
{
    UObject* Loose = UObject::ConstructObject(Thing, nullptr, FName("Loose"), 0, nullptr, GError);
    EXPECT_EQ(Loose->GetOuter(), GTransientPackage);
    EXPECT_THAT(Log.Texts,
                ElementsAre("ERROR: Trying to Allocate object 'Thing' that has no owner. Attaching to transient package."));

    // Emptied so that the last check speaks of the package alone: a package may stand without an
    // outer, and making one logs nothing.
    Log.Texts.clear();
    UPackage* TopLevel = UObject::FindOrCreatePackage(nullptr, "ObjTestTop");
    EXPECT_EQ(TopLevel->GetOuter(), nullptr);
    EXPECT_TRUE(TopLevel->GetFlags() & RF_Public);
    EXPECT_TRUE(Log.Texts.empty());
}

TEST_F(ObjectLifeCycle, AutomaticNamesCountUpPerClassAndSkipTakenNames)
{
    // The digit at the end of the class name is dropped before the counter is added, so the
    // objects are called Mesh0 and Mesh1, not Mesh30 and Mesh31.
    UClass* Mesh = MakeClass("Mesh3", InternalConstructor<UThing>, sizeof(UThing));
    UPackage* Group = KeepForTest(UObject::FindOrCreatePackage(TestPackage, "Meshes"));
    EXPECT_STREQ(Make(Mesh, nullptr, Group)->GetName(), "Mesh0");
    EXPECT_STREQ(Make(Mesh, nullptr, Group)->GetName(), "Mesh1");
    Make(Thing, "Mesh2", Group);
    EXPECT_STREQ(Make(Mesh, nullptr, Group)->GetName(), "Mesh3");
    // The counter holds the next number to try. 0 and 1 were given out, 2 was passed over because
    // a Thing holds Mesh2, 3 was given out, which leaves 4.
    EXPECT_EQ(Mesh->ClassUnique, 4);
    // Each class counts for itself, and an explicit name does not advance the counter: making
    // Mesh2 from Thing left Thing at 0.
    EXPECT_STREQ(Make(Thing, nullptr, Group)->GetName(), "Thing0");
}

TEST_F(ObjectLifeCycle, RefusalsGoToTheCallersDeviceAndGiveNull)
{
    UClass* Abstract = MakeClass("Shape", InternalConstructor<UThing>, sizeof(UThing), nullptr, CLASS_Abstract);
    UClass* ClassBound = MakeClass("Member", InternalConstructor<UThing>, sizeof(UThing));
    // Objects of this class must lie inside a UClass; the loop below offers TestPackage as the
    // outer, which is a package.
    ClassBound->ClassWithin = UClass::StaticClass();
    UClass* Unread = MakeClass("Unread", InternalConstructor<UThing>, sizeof(UThing));
    Unread->PropertiesSize = 0; // as a class whose load stopped before its layout
    UClass* Unbound = MakeClass("Unbound", InternalConstructor<UThing>, sizeof(UThing));
    Unbound->ClassConstructor = nullptr; // as a class named from inside its own making
    // Each class in the table breaks one condition for construction, so the text received tells
    // which check refused it.
    const struct
    {
        UClass* Class;
        const char* Text;
    } Cases[] = {{nullptr, "Empty class for object Refused"},
                 {Abstract, "Abstract"},
                 {ClassBound, "NotWithin"},
                 {Unread, "Class Unread is too small for an object (0 bytes)"},
                 {Unbound, "Class Unbound is not bound"}};
    for (const auto& Case : Cases)
    {
        // A new device for each case, so that ElementsAre proves exactly one line per refusal,
        // with nothing left from the case before.
        FKeepingDevice Refusals;
        EXPECT_EQ(UObject::ConstructObject(Case.Class, TestPackage, FName("Refused"), 0, nullptr, &Refusals), nullptr);
        EXPECT_THAT(Refusals.Texts, ElementsAre(Case.Text));
    }
}

TEST_F(ObjectLifeCycle, RouteWrappersRunOnce)
{
    UClass* Forgetful = MakeClass("Forgetful", InternalConstructor<UForgetful>, sizeof(UForgetful));
    UObject* Object = Make(Forgetful, "Once");
    // RoutePostLoad acts only while this flag is set. The first call uses it up, so the second
    // does not reach PostLoad again.
    Object->SetFlags(RF_NeedPostLoad);
    Object->RoutePostLoad();
    Object->RoutePostLoad();
    EXPECT_EQ(UForgetful::PostLoadCalls, 1);

    // The result tells whether this call did the destroying: 1 the first time, 0 once it has been
    // done.
    EXPECT_EQ(Object->RouteDestroy(), 1u);
    EXPECT_EQ(Object->RouteDestroy(), 0u);
    EXPECT_EQ(UForgetful::DestroyCalls, 1);
    EXPECT_TRUE(Object->GetFlags() & RF_DestroyReached);
}

TEST_F(ObjectLifeCycle, AMissingBaseCallIsAFatalErrorNamingTheObject)
{
    UClass* Forgetful = MakeClass("Forgetful", InternalConstructor<UForgetful>, sizeof(UForgetful));
    UObject* Object = Make(Forgetful, "Lazy");
    UForgetful::CallBase = false;
    Object->SetFlags(RF_NeedPostLoad);
    // The wrapper notices the missing base call after the override returns, and names the class
    // and full path of the object so that the faulty override can be found.
    EXPECT_EQ(FatalErrorOf([&] { Object->RoutePostLoad(); }), "Forgetful ObjTest.Lazy failed to route PostLoad");
    EXPECT_EQ(FatalErrorOf([&] { Object->RouteDestroy(); }), "Forgetful ObjTest.Lazy failed to route Destroy");

    // Let the test's end destroy it properly.
    UForgetful::CallBase = true;
    // The failed attempt left this flag set. With it, RouteDestroy would take the object as
    // already handled and never reach Destroy again.
    Object->ClearFlags(RF_DestroyStarted);
}

TEST_F(ObjectLifeCycle, FreedSlotsAreReusedLastInFirstOut)
{
    UObject* A = Make(Thing, "A");
    Make(Thing, "B");
    UObject* C = Make(Thing, "C");
    const int32_t SlotA = A->GetIndex();
    const int32_t SlotC = C->GetIndex();
    // The order matters: A's slot is freed first and C's last. Freed slots are taken from the end
    // of the list, so D gets C's slot and E gets A's.
    for (UObject* Deleted : {A, C})
    {
        UObject::RemoveRootObject(Deleted); // a stress build's fixture rooted it
        delete Deleted;
    }
    EXPECT_EQ(GObjObjects(SlotA), nullptr);
    EXPECT_EQ(UObject::FindObject(Thing, TestPackage, "A"), nullptr);
    EXPECT_EQ(Make(Thing, "D")->GetIndex(), SlotC);
    EXPECT_EQ(Make(Thing, "E")->GetIndex(), SlotA);
}

TEST_F(ObjectLifeCycle, ReplacingAClassKeepsWhatItsCompiledCodeGave)
{
    UClass* Machine = MakeClass("Machine", InternalConstructor<UThing>, sizeof(UThing), nullptr,
                                CLASS_Abstract | CLASS_Config);
    // Set by hand to stand for what compiled code supplies, so that the test can see it survive
    // the replacement together with the constructor.
    Machine->NativeSize = sizeof(UThing);
    auto* Replaced = static_cast<UClass*>(Make(UClass::StaticClass(), "Machine"));
    EXPECT_EQ(Replaced, Machine);
    EXPECT_EQ(Replaced->ClassConstructor, &InternalConstructor<UThing>);
    EXPECT_EQ(Replaced->NativeSize, static_cast<int32_t>(sizeof(UThing)));
    // Of the two flags given to MakeClass, CLASS_Abstract stays and CLASS_Config goes. The layout
    // size returns to 0 as well, to be worked out anew.
    EXPECT_EQ(Replaced->ClassFlags, CLASS_Abstract);
    EXPECT_EQ(Replaced->PropertiesSize, 0);
}

TEST_F(ObjectLifeCycle, ATemplateGivesItsValuesUpToItsOwnSize)
{
    UClass* Big = MakeClass("BigThing", InternalConstructor<UBigThing>, sizeof(UBigThing), Thing);
    auto* Template = static_cast<UThing*>(Make(Thing, "Pattern"));
    Template->Value = 5;
    // The template is a smaller object than the copy. Reading a UBigThing's size from it would run
    // past its end, so copying stops at the template's own size and the rest stays zero.
    auto* Copy = static_cast<UBigThing*>(
        UObject::ConstructObject(Big, TestPackage, FName("Copy"), 0, Template, GError));
    EXPECT_EQ(Copy->Value, 5);
    EXPECT_EQ(Copy->Extra[3], 0);
}

TEST_F(ObjectLifeCycle, StateFramesTravelWithTheirCodePosition)
{
    UObject* Walker = Make(Thing, "Walker");
    auto* Code = static_cast<UStruct*>(Make(UStruct::StaticClass(), "Code"));
    Code->Script.AddZeroed(8);
    Walker->CreateStateFrame();
    FStateFrame* Frame = Walker->GetStateFrame();
    EXPECT_TRUE(Walker->GetFlags() & RF_HasStateFrame);
    EXPECT_EQ(Frame->Node, Thing);
    EXPECT_EQ(Frame->StateNode, Thing);
    // A new frame has every probe bit set and points to the object's class both as node and as
    // state.
    EXPECT_EQ(Frame->ProbeMask, ~uint64_t(0));

    Frame->Node = Code;
    Frame->ProbeMask = 0x1234;
    Frame->LatentAction = 7;
    // Serialize works in both directions: it writes into the archive first, and after StartLoading
    // the same call reads the values back from the beginning.
    FObjectArchive Saved;
    Walker->Serialize(Saved);
    // Changed after saving, so that the checks show what loading restores: the saved frame had no
    // code position, and the pointer must return to null.
    Frame->Code = Code->Script.GetData() + 3;
    Frame->ProbeMask = 0;
    Saved.StartLoading();
    Walker->Serialize(Saved);
    EXPECT_EQ(Frame->Code, nullptr);
    EXPECT_EQ(Frame->ProbeMask, 0x1234u);
    EXPECT_EQ(Frame->LatentAction, 7);

    FObjectArchive Positioned;
    // The position is kept as an offset into the node's script, here 5, and turned back into a
    // pointer on loading. A raw address would mean nothing in another run.
    Frame->Code = Code->Script.GetData() + 5;
    Walker->Serialize(Positioned);
    Positioned.StartLoading();
    Walker->Serialize(Positioned);
    EXPECT_EQ(Frame->Code, Code->Script.GetData() + 5);

    // A position past the code, as a damaged package or saved game gives it, drops the frame
    // to the class's default state with a warning, and the load goes on.
    Code->Script.Remove(2, 6);
    Positioned.StartLoading();
    Walker->Serialize(Positioned);
    EXPECT_THAT(Log.Texts, Contains("ObjTest.Walker: its saved state frame is dropped: its code position 5 lies outside "
                                 "the 2 bytes of code of Code"));
    // Node pointed to Code until this load, so finding Thing here shows that the whole frame was
    // reset and not just its code pointer.
    EXPECT_EQ(Frame->Node, Thing);
    EXPECT_EQ(Frame->StateNode, Thing);
    EXPECT_EQ(Frame->Code, nullptr);
    EXPECT_EQ(Frame->LatentAction, 0);
}

TEST_F(ObjectLifeCycle, ShutdownAfterErrorRunsOnceAndSurvivesAFault)
{
    UClass* Fragile = MakeClass("Fragile", InternalConstructor<UFragile>, sizeof(UFragile));
    Make(Fragile, "Glass");
    UFragile::Calls = 0;
    // This global guard lets the shutdown run once per process. It is cleared first so that an
    // earlier shutdown cannot turn the calls below into nothing.
    GShutdownAfterErrorDone = 0;
    UObject::StaticShutdownAfterError();
    UObject::StaticShutdownAfterError();
    EXPECT_EQ(UFragile::Calls, 1);
    // The string thrown by UFragile is caught inside the shutdown and becomes the second line; the
    // second call adds none.
    EXPECT_THAT(Log.Texts, ElementsAre("Executing UObject::StaticShutdownAfterError",
                                       "Double fault in object ShutdownAfterError"));

    // The guard and the per-object flags are undone, because objects that outlive this test would
    // otherwise still count as shut down in the tests that follow.
    GShutdownAfterErrorDone = 0;
    for (FObjectIterator It; It; ++It)
        It->ClearFlags(RF_ErrorShutdown);
}

TEST_F(ObjectLifeCycle, IsValidTellsWhyAnObjectIsNot)
{
    UObject* Object = Make(Thing, "Valid");
    UObject* Other = Make(Thing, "Other");
    EXPECT_TRUE(Object->IsValid());
    EXPECT_FALSE(UObject::IsValidObject(nullptr));
    // The object's slot in the table emptied, then holding another object, then its own again.
    UObject*& Slot = GObjObjects(Object->GetIndex());
    // Slot is a reference into the table itself, so these assignments change what the checks see.
    // The object's own pointer has to be back before the test ends.
    Slot = nullptr;
    EXPECT_FALSE(Object->IsValid());
    Slot = Other;
    EXPECT_FALSE(Object->IsValid());
    Slot = Object;
    EXPECT_TRUE(Object->IsValid());
    // One line for null, two for an empty slot, three when another object sits there; the two
    // checks that succeed log nothing.
    EXPECT_THAT(Log.Texts, ElementsAre("NULL object", "Empty slot", "This is: Thing ObjTest.Valid",
                                       "Other object in slot", "This is: Thing ObjTest.Valid",
                                       "Other is: Thing ObjTest.Other"));
}

} // namespace
