// The NullDrv package's registrations, dumped as the Engine's are, against the checked-in list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ObjectSystemRunSupport.h"
#include "RegistryDumpSupport.h"
#include "VoNullRenderDevice.h"

TEST(NullDrvRegistry, EqualsTheCheckedInList)
{
    const std::vector<std::string> Expected =
        CheckedInRegistry(std::filesystem::path(TARVEX_NULLDRV_TEST_DIR) / "NullDrvRegistry.txt");
    ASSERT_EQ(Expected.size(), 1u);
    RunInFreshProcess([&] {
        FObjectSystemRun Run;
        UObject::InitObjectSubsystem();
        UObject::FindOrCreatePackage(nullptr, GNullDrvPackage); // its classes register with it
        EXPECT_EQ(DumpPackageRegistry(GNullDrvPackage), Expected);
    });
}
