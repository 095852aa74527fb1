// The ZivAru package's registrations, dumped as the Engine's are, against the checked-in list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Client/VoSDLClient.h"
#include "ObjectSystemRunSupport.h"
#include "RegistryDumpSupport.h"

TEST(ZivAruRegistry, EqualsTheCheckedInList)
{
    const std::vector<std::string> Expected =
        CheckedInRegistry(std::filesystem::path(TARVEX_PLATFORM_TEST_DIR) / "ZivAruRegistry.txt");
    ASSERT_EQ(Expected.size(), 2u);
    RunInFreshProcess([&] {
        FObjectSystemRun Run;
        UObject::InitObjectSubsystem();
        UObject::FindOrCreatePackage(nullptr, GZivAruPackage); // its classes register with it
        EXPECT_EQ(DumpPackageRegistry(GZivAruPackage), Expected);
    });
}
