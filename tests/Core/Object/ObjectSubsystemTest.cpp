/*
 * Takes the object system through whole lives, from start through use to shutdown, and checks its
 * tables and log at each stage. The tests run inside RunInFreshProcess, because the object table,
 * the roots, GSys and the name table are globals that a start and an exit change for the whole
 * process. Inside, an FObjectSystemRun is built first, with the configuration text or command line
 * the test needs, and only then comes InitObjectSubsystem. The run keeps the log, so the last
 * lines of a shutdown can still be checked once the tables are empty.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Object/VoObjPrivate.h"
#include "ObjectSystemRunSupport.h"
#include "VoPlatform.h"
#include "VoScript.h"
#include "VoSystemClass.h"

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

namespace
{

// Joins the elements with bare commas, so that one string comparison checks both content and
// order; an empty array gives an empty string.
std::string ArrayText(const TArray<FString>& Array)
{
    std::string Text;
    for (int32_t i = 0; i < Array.Num(); i++)
        Text += std::string(i ? "," : "") + *Array(i);
    return Text;
}

// A compiled-in object of a package that is never made: it waits for its package object.
alignas(UObject) uint8_t WaitingStorage[sizeof(UObject)];

TEST(ObjectSubsystem, StartsTicksAndShutsDownTheWholeCore)
{
    RunInFreshProcess([] {
        // Paths stands twice because each line adds one element to the array, in the order
        // written, while PurgeCacheDays and CacheExt hold single values.
        FObjectSystemRun Run("[Core.System]\r\nPurgeCacheDays=3\r\nPaths=..\\Maps\\*.unr\r\nPaths=..\\System\\*.u\r\n"
                             "CacheExt=.uxx\r\nSuppress=DevNet\r\n");
        // Has to be built before the start, so that InitObjectSubsystem meets it among the
        // compiled-in objects. With no package to belong to, it gets no slot and stays on the
        // deferred list.
        UObject* Waiting = ConstructInPlace<UObject>(WaitingStorage, EC_NativeConstructor, UObject::StaticClass(),
                                                     "Waiting", "ObjDeferred", 0u);

        UObject::InitObjectSubsystem();
        EXPECT_TRUE(Run.Logged("Object subsystem initialized"));
        EXPECT_NE(UObject::StaticClass()->GetIndex(), INDEX_NONE);
        EXPECT_NE(USystem::StaticClass()->GetIndex(), INDEX_NONE);
        EXPECT_EQ(Waiting->GetIndex(), INDEX_NONE);
        EXPECT_EQ(GDeferredRegistrants, Waiting);
        EXPECT_STREQ(GTransientPackage->GetName(), "Transient");
        EXPECT_THAT(std::vector<UObject*>(GObjRoots.GetData(), GObjRoots.GetData() + GObjRoots.Num()),
                    Contains(GTransientPackage));
        ASSERT_NE(GObjPackageRemap, nullptr);
        EXPECT_EQ(*GObjPackageRemap->Find(NAME_TarvexI), FName(NAME_TarvexShare));

        appStartPlatform();
        ASSERT_NE(GSys, nullptr);
        EXPECT_EQ(GSys->GetOuter(), GTransientPackage);
        EXPECT_THAT(std::vector<UObject*>(GObjRoots.GetData(), GObjRoots.GetData() + GObjRoots.Num()), Contains(GSys));
        EXPECT_EQ(GSys->PurgeCacheDays, 3);
        EXPECT_EQ(ArrayText(GSys->Paths), "..\\Maps\\*.unr,..\\System\\*.u");
        EXPECT_STREQ(*GSys->CacheExt, ".uxx");
        ASSERT_EQ(GSys->Suppress.Num(), 1);
        // The flag is read through a newly built FName, so it belongs to the shared name entry and
        // not to one FName value. DevNet has it because Suppress lists it; DevLoad is the
        // counter-check.
        EXPECT_TRUE(FName(NAME_DevNet).GetFlags() & RF_Suppress);
        EXPECT_FALSE(FName(NAME_DevLoad).GetFlags() & RF_Suppress);

        UObject::ObjectSubsystemTick();
        // The tick before this passed with zero here; a value other than zero makes the next one
        // fatal, and the message carries the number.
        GNativeDuplicate = 77;
        EXPECT_EQ(FatalErrorOf([] { UObject::ObjectSubsystemTick(); }), "Duplicate native registered: 77");
        GNativeDuplicate = 0;

        UObject::ExitObjectSubsystem();
        EXPECT_TRUE(Run.Logged("Purging garbage"));
        EXPECT_EQ(Run.Log.Texts.back(), "Object subsystem successfully closed.");
        EXPECT_EQ(GObjObjects.Num(), 0);
        EXPECT_EQ(GObjRoots.Num(), 0);
        EXPECT_EQ(GObjAvailable.Num(), 0);
        EXPECT_EQ(GSys, nullptr);
        EXPECT_EQ(GObjPackageRemap, nullptr);
        EXPECT_FALSE(GObjInitialized);
        EXPECT_TRUE(UObject::StaticClass()->GetFlags() & RF_DestroyReached); // destroyed, never freed
        // FNAME_Find looks a name up without adding it, so a name that is gone gives NAME_None.
        // The property's name has left the table with the exit, while Transient is still found
        // under its fixed index.
        EXPECT_EQ(FName("PurgeCacheDays", FNAME_Find), FName(NAME_None));
        EXPECT_EQ(FName("Transient", FNAME_Find), FName(NAME_Transient));
    });
}

TEST(ObjectSubsystem, WithoutPurgingTheShutdownStillEmptiesTheTables)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run("", "Tarvex -NOGC");
        UObject::InitObjectSubsystem();
        UObject* Kept = UObject::FindOrCreatePackage(nullptr, "KeptPackage");
        UObject::ExitObjectSubsystem();
        EXPECT_TRUE(Run.Logged("Not purging garbage"));
        EXPECT_FALSE(Run.Logged("Purging garbage"));
        // Kept can still be read after the exit because this shutdown destroys no object: the
        // table lets go of it and its memory stays as it was.
        EXPECT_FALSE(Kept->GetFlags() & RF_DestroyStarted);
        EXPECT_EQ(GObjObjects.Num(), 0);
        EXPECT_EQ(Run.Log.Texts.back(), "Object subsystem successfully closed.");
    });
}

TEST(ObjectSubsystem, ShutdownAfterErrorReachesEveryObjectOnce)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run;
        UObject::StaticShutdownAfterError(); // not up yet: nothing
        EXPECT_TRUE(Run.Log.Texts.empty() || !Run.Logged("Executing UObject::StaticShutdownAfterError"));
        UObject::InitObjectSubsystem();
        UObject::StaticShutdownAfterError();
        UObject::StaticShutdownAfterError();
        // One call before the start and two after it leave this line once: the early call does
        // nothing, and the second of the later two finds the work done.
        EXPECT_EQ(std::count(Run.Log.Texts.begin(), Run.Log.Texts.end(),
                             "Executing UObject::StaticShutdownAfterError"),
                  1);
        for (FObjectIterator It; It; ++It)
            EXPECT_TRUE(It->GetFlags() & RF_ErrorShutdown) << It->GetQualifiedName();
    });
}

// In a run of its own: every class's name is printed, and in the shared test process the
// names of some compiled-in objects do not outlive the name table's restarts.
TEST(ObjectSubsystem, ClassesShowTheTreeIndentedByDerivation)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run;
        UObject::InitObjectSubsystem();
        UPackage* Package = KeepForTest(UObject::FindOrCreatePackage(nullptr, "TreeTest"));
        // Builds a class by hand: SuperField gives its place in the tree, and FriendlyName is set
        // to the object's own name. KeepForTest holds it so that it lasts until the listing.
        auto MakeClass = [&](const char* Name, UClass* Super) {
            auto* Class = KeepForTest(static_cast<UClass*>(
                UObject::ConstructObject(UClass::StaticClass(), Package, FName(Name), 0, nullptr, GError)));
            Class->SuperField = Super;
            Class->FriendlyName = Class->GetFName();
            return Class;
        };
        // The inner call runs first and its result becomes the parent, so TreeLeaf stands two
        // steps below Object.
        MakeClass("TreeLeaf", MakeClass("TreeBase", UObject::StaticClass()));
        FKeepingDevice Out;
        EXPECT_TRUE(UObject::ExecObjectCommand("OBJ CLASSES", Out));
        ASSERT_FALSE(Out.Texts.empty());
        // Each step of derivation indents by two spaces: Object has none, Field two, Struct and
        // TreeLeaf four.
        EXPECT_EQ(Out.Texts[0], "Object");
        EXPECT_THAT(Out.Texts, Contains("  Field"));
        EXPECT_THAT(Out.Texts, Contains("    Struct"));
        const auto Leaf = std::find(Out.Texts.begin(), Out.Texts.end(), "    TreeLeaf");
        ASSERT_NE(Leaf, Out.Texts.end());
        // Stepping back one is valid since the first text is Object, so Leaf cannot be the
        // beginning. TreeBase has a single child, which therefore follows it directly.
        EXPECT_EQ(*(Leaf - 1), "  TreeBase");
    });
}

}
