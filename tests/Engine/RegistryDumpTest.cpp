// The Engine package's registrations as the object system holds them once it has started,
// compared line by line with the checked-in list EngineRegistry.txt.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ObjectSystemRunSupport.h"
#include "RegistryDumpSupport.h"
#include "VoEngineClasses.h"

TEST(EngineRegistry, EqualsTheCheckedInList)
{
    const std::vector<std::string> Expected =
        CheckedInRegistry(std::filesystem::path(TARVEX_ENGINE_TEST_DIR) / "EngineRegistry.txt");
    ASSERT_FALSE(Expected.empty());
    RunInFreshProcess([&] {
        FObjectSystemRun Run;
        UObject::InitObjectSubsystem();
        const std::vector<std::string> Dumped = DumpPackageRegistry(GEnginePackage);
        EXPECT_EQ(RegistryLinesMissing(Expected, Dumped), std::vector<std::string>{});
        EXPECT_EQ(RegistryLinesMissing(Dumped, Expected), std::vector<std::string>{});
    });
}
