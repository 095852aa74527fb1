/*
 * Checks how objects are found by name, outer, class and path, and what happens on a miss. The
 * fixture builds a small tree, ObjTest.Bar.Foo, on top of the shared object test support, and the
 * tests look things up against it. Tests that need paths from ini files, or the started state,
 * call UseConfig, which swaps three globals that TearDown puts back. Further tests cover the
 * growth of the object hash, functions and states looked up through a state frame, and object
 * references parsed from text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreGlobals.h"
#include "FConfigCacheIni.h"
#include "FFileManagerStd.h"
#include "ObjectTestSupport.h"
#include "VoParse.h"
#include "VoStack.h"

using testing::ElementsAre;

namespace
{

class UThing : public UObject
{
public:
    UThing() {}
};

// Objects at known paths: a texture Foo in group Bar of the test package ObjTest.
class FindingObjects : public FObjectTest
{
protected:
    void SetUp() override
    {
        FObjectTest::SetUp();
        Texture = MakeClass("Texture", InternalConstructor<UThing>, sizeof(UThing));
        Bar = KeepForTest(UObject::FindOrCreatePackage(TestPackage, "Bar"));
        Foo = Make(Texture, "Foo", Bar);
    }

    void TearDown() override
    {
        // Config is set only by UseConfig, so a test that left the globals alone skips the
        // restore.
        if (Config)
        {
            // The global is cleared before its cache is destroyed, so GConfig never dangles. The
            // old file manager returns only after the cache is gone, as the cache was made while
            // FileManager was installed.
            GConfig = nullptr;
            Config.reset();
            GFileManager = SavedFileManager;
            GIsStarted = SavedStarted;
        }
        FObjectTest::TearDown();
    }

    // Serves the two ini files through GConfig, as a started program does.
    void UseConfig(const std::string& MainIni, const std::string& UserIni)
    {
        // Call UseConfig at most once in a test: a second call would save the replacement as if it
        // were the original, and TearDown would restore that.
        SavedFileManager = GFileManager;
        GFileManager = &FileManager;
        WriteFileBytes(Folder / "Main.ini", MainIni);
        WriteFileBytes(Folder / "User.ini", UserIni);
        Config = std::make_unique<FConfigCacheIni>();
        Config->Init((Folder / "Main.ini").c_str(), (Folder / "User.ini").c_str());
        GConfig = Config.get();
        SavedStarted = GIsStarted;
        GIsStarted = 1;
    }

    UClass* Texture = nullptr;
    UPackage* Bar = nullptr;
    UObject* Foo = nullptr;

private:
    // Members are destroyed in reverse order, so Config goes before the file manager and the
    // folder it was set up with.
    FFileTestFolder Folder;
    FFileManagerStd FileManager;
    FFileManager* SavedFileManager = nullptr;
    UBOOL SavedStarted = 0;
    std::unique_ptr<FConfigCacheIni> Config;
};

TEST_F(FindingObjects, QualifiedNamesAndPaths)
{
    EXPECT_STREQ(Foo->GetQualifiedName(), "Texture ObjTest.Bar.Foo");
    EXPECT_STREQ(UObject::QualifiedNameOf(nullptr), "None");
    EXPECT_STREQ(Foo->GetPathText(TestPackage), "Bar.Foo");
    // Seen from itself an object has no path left, which gives the text None rather than an empty
    // one.
    EXPECT_STREQ(Foo->GetPathText(Foo), "None");
    char Short[12];
    // The text is cut to fit: 7 + 1 + 3 characters and the terminator fill the 12 bytes.
    EXPECT_STREQ(Foo->GetQualifiedName(Short, sizeof(Short)), "Texture Obj");
}

TEST_F(FindingObjects, OuterAnyPrefersTopLevelObjectsAndAGivenOuterOnlyItsChildren)
{
    UPackage* TopLevel = KeepForTest(UObject::FindOrCreatePackage(nullptr, "Gizmo"));
    Make(Texture, "Gizmo", Bar);
    // Two objects are called Gizmo. The top-level package wins although the one in Bar was made
    // later.
    EXPECT_EQ(UObject::FindObject(nullptr, OUTER_ANY, "Gizmo"), TopLevel);
    EXPECT_EQ(UObject::FindObject(Texture, OUTER_ANY, "Foo"), Foo);
    // Foo is a grandchild of TestPackage, and a given outer matches direct children only.
    EXPECT_EQ(UObject::FindObject(nullptr, TestPackage, "Foo"), nullptr);
    EXPECT_EQ(UObject::FindObject(nullptr, Bar, "FOO"), Foo);
    // A base class finds objects of its subclasses, until the last argument asks for the exact
    // class.
    EXPECT_EQ(UObject::FindObject(UObject::StaticClass(), Bar, "Foo"), Foo);
    EXPECT_EQ(UObject::FindObject(UObject::StaticClass(), Bar, "Foo", 1), nullptr);
    EXPECT_EQ(UObject::FindObject(nullptr, Bar, "NeverNamed"), nullptr);
}

TEST_F(FindingObjects, DottedPathsResolvePackageByPackage)
{
    EXPECT_EQ(UObject::FindObject(Texture, nullptr, "ObjTest.Bar.Foo"), Foo);
    EXPECT_EQ(UObject::FindObject(nullptr, TestPackage, "Bar.Foo"), Foo);
    EXPECT_EQ(UObject::FindObject(Texture, nullptr, "OBJTEST.bar.fOO"), Foo);
    // The trailing dot leaves an empty last name, which must not resolve to Bar itself.
    EXPECT_EQ(UObject::FindObject(nullptr, nullptr, "ObjTest.Bar."), nullptr);
    EXPECT_EQ(UObject::FindObject(nullptr, nullptr, "ObjTest.Nowhere.Foo"), nullptr);
    // Path texts are worked on in 256-character buffers: a longer one is not resolved.
    const std::string Long = "ObjTest.Bar." + std::string(250, 'x') + ".Foo";
    // 12 + 250 + 4 makes 266 characters, just past the buffer size.
    EXPECT_EQ(UObject::FindObject(nullptr, nullptr, Long.c_str()), nullptr);

    // One call makes all three packages. The outer checked below is ObjTestA.B, made only on the
    // way to C.
    UPackage* Deep = KeepForTest(UObject::FindOrCreatePackage(nullptr, "ObjTestA.B.C"));
    EXPECT_STREQ(Deep->GetPathText(), "ObjTestA.B.C");
    EXPECT_TRUE(Deep->GetOuter()->GetFlags() & RF_Public);
    EXPECT_EQ(UObject::FindOrCreatePackage(nullptr, "ObjTestA.B.C"), Deep);
}

TEST_F(FindingObjects, ConfigurationReferencesReadTheirPathFromTheIniFiles)
{
    UseConfig("[Engine.Engine]\r\nGameEngine=ObjTest.Bar.Foo\r\n", "[Player]\r\nSkin=ObjTest.Bar.Foo\r\n");
    // The last dot parts section from key: section Engine.Engine, key GameEngine. The value read
    // is then resolved as an ordinary path.
    EXPECT_EQ(UObject::FindObject(nullptr, nullptr, "ini:Engine.Engine.GameEngine"), Foo);
    EXPECT_EQ(UObject::FindObject(nullptr, nullptr, "USR:Player.Skin"), Foo);
    // The Player section exists only in User.ini, which the ini: prefix does not search.
    EXPECT_EQ(UObject::FindObject(nullptr, nullptr, "ini:Player.Skin"), nullptr);

    UObject* Outer = nullptr;
    const char* Name = "ini:Engine.Engine.Missing";
    try
    {
        // The error is thrown as a plain C string, hence the type in the catch below.
        UObject::ResolvePath(Outer, Name, 0, 1);
        ADD_FAILURE() << "no throw";
    }
    catch (const char* Thrown)
    {
        EXPECT_STREQ(Thrown, "Can't find 'ini:Engine.Engine.Missing' in configuration");
    }
}

// The object hash doubles as objects come. Across its growth a lookup still meets the newest
// object of a name and outer first, every object stays findable, and one destroyed after the
// growth leaves its bin.
TEST_F(FindingObjects, LookupsKeepTheirOrderWhileTheHashGrows)
{
    UClass* Sound = MakeClass("Sound", InternalConstructor<UThing>, sizeof(UThing));
    // The twins share name and outer and differ only in class, so a lookup without a class shows
    // which one the bin yields first.
    UObject* Older = Make(Texture, "Twin", Bar);
    UObject* Newer = Make(Sound, "Twin", Bar);
    const int32_t BinsBefore = GObjHash.BinCount();
    std::vector<UObject*> Crowd;
    // Goes on to a multiple of 1000 after the bins have grown, so lookups also cover objects added
    // later. Odd entries go into Bar, even ones into the default outer, TestPackage.
    while (GObjHash.BinCount() == BinsBefore || Crowd.size() % 1000)
        Crowd.push_back(Make(Texture, ("Crowd" + std::to_string(Crowd.size())).c_str(), Crowd.size() % 2 ? Bar : nullptr));

    EXPECT_EQ(UObject::FindObject(nullptr, Bar, "Twin"), Newer);
    EXPECT_EQ(UObject::FindObject(Texture, Bar, "Twin"), Older);
    EXPECT_EQ(UObject::FindObject(Sound, Bar, "Twin"), Newer);
    for (size_t i = 0; i < Crowd.size(); i++)
        ASSERT_EQ(UObject::FindObject(Texture, i % 2 ? Bar : TestPackage, ("Crowd" + std::to_string(i)).c_str()),
                  Crowd[i])
            << i;

    // Under garbage stress Newer has to leave the root set first, or the set would keep a pointer
    // to a deleted object.
    if (GGarbageStress)
        UObject::RemoveRootObject(Newer);
    Newer->RouteDestroy();
    delete Newer;
    EXPECT_EQ(UObject::FindObject(nullptr, Bar, "Twin"), Older);
}

TEST_F(FindingObjects, AMissIsFatalOnlyWhereAsked)
{
    UseConfig("", "");
    EXPECT_EQ(FatalErrorOf([&] { UObject::FindObjectOrFail(Texture, TestPackage, "Missing"); }),
              "Failed to find object 'Texture ObjTest.Missing'");
    // With OUTER_ANY there is no path to print, so the message says Any.
    EXPECT_EQ(FatalErrorOf([&] { UObject::FindObjectOrFail(Texture, OUTER_ANY, "Missing"); }),
              "Failed to find object 'Texture Any.Missing'");
    EXPECT_EQ(UObject::FindObjectOrFail(Texture, Bar, "Foo"), Foo);
}

// A class with the function Tick and the state Idle, whose own Tick overrides the class's.
TEST_F(FindingObjects, FunctionsAndStatesComeFromTheCurrentStateThenTheClass)
{
    UClass* Walker = MakeClass("Walker", InternalConstructor<UThing>, sizeof(UThing));
    auto* ClassTick = static_cast<UFunction*>(Make(UFunction::StaticClass(), "Tick", Walker));
    auto* Idle = static_cast<UState*>(Make(UState::StaticClass(), "Idle", Walker));
    auto* IdleTick = static_cast<UFunction*>(Make(UFunction::StaticClass(), "Tick", Idle));
    // Links a field in at the head of its bin by hand. The mask picks a bin from the low bits of
    // the name's index, which needs FUNCTION_HASH_SIZE to be a power of two.
    auto Hash = [](UState* Scope, UField* Field) {
        UField*& Head = Scope->FunctionHash[Field->GetFName().GetIndex() & (FUNCTION_HASH_SIZE - 1)];
        Field->FieldHashNext = Head;
        Head = Field;
    };
    Hash(Walker, ClassTick);
    // States share the class's table with functions, so the lookups below must check the kind of
    // field as well as its name.
    Hash(Walker, Idle);
    Hash(Idle, IdleTick);

    UObject* Bob = Make(Walker, "Bob");
    EXPECT_EQ(Bob->FindFunction(FName("Tick")), ClassTick);
    // The frame has to exist before its StateNode can be set to Idle.
    Bob->CreateStateFrame();
    Bob->GetStateFrame()->StateNode = Idle;
    EXPECT_EQ(Bob->GetStateName(), FName("Idle"));
    EXPECT_EQ(Bob->FindFunction(FName("Tick")), IdleTick);
    // The last argument passes over the current state, so the class's own Tick is found.
    EXPECT_EQ(Bob->FindFunction(FName("Tick"), 1), ClassTick);
    EXPECT_EQ(Bob->FindFunction(FName("Idle")), nullptr);
    EXPECT_EQ(Bob->FindState(FName("Idle")), Idle);
    EXPECT_EQ(Bob->FindState(FName("Tick")), nullptr);

    // While GIsScriptable is 0 a missing function only gives null; once it is set, the same call
    // is fatal.
    EXPECT_EQ(Bob->FindFunctionOrFail(FName("Jump")), nullptr);
    GIsScriptable = 1;
    EXPECT_EQ(FatalErrorOf([&] { Bob->FindFunctionOrFail(FName("Jump")); }),
              "Failed to find function Jump in Walker ObjTest.Bob");
    GIsScriptable = 0;
    EXPECT_TRUE(Log.Texts.empty());
}

} // namespace

namespace
{

TEST_F(FindingObjects, ParseObjectFindsNamedObjectsAndNone)
{
    // Starts as Foo so that the null written for "none" shows.
    UObject* Value = Foo;
    EXPECT_TRUE(ParseObject("TEX=none", "TEX=", Texture, Value, OUTER_ANY));
    EXPECT_EQ(Value, nullptr);

    EXPECT_TRUE(ParseObject("TEX=Foo", "TEX=", Texture, Value, OUTER_ANY));
    EXPECT_EQ(Value, Foo);

    // A name that finds nothing, or no setting at all, leaves the value alone.
    EXPECT_FALSE(ParseObject("TEX=Missing", "TEX=", Texture, Value, OUTER_ANY));
    // Value still holds Foo from the successful parse, so any write by the two failing calls would
    // show below.
    EXPECT_FALSE(ParseObject("OTHER=Foo", "TEX=", Texture, Value, OUTER_ANY));
    EXPECT_EQ(Value, Foo);
}

} // namespace
