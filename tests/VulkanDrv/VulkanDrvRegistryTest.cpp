// The VulkanDrv package's registrations, dumped as the Engine's are, against the checked-in list,
// and the class caption the device choice shows without a localisation file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Config/VoLocalize.h"
#include "Device/VoVulkanRenderDevice.h"
#include "ObjectSystemRunSupport.h"
#include "RegistryDumpSupport.h"

TEST(VulkanDrvRegistry, EqualsTheCheckedInList)
{
    const std::vector<std::string> Expected =
        CheckedInRegistry(std::filesystem::path(TARVEX_VULKANDRV_TEST_DIR) / "VulkanDrvRegistry.txt");
    ASSERT_EQ(Expected.size(), 1u);
    RunInFreshProcess([&] {
        FObjectSystemRun Run;
        UObject::InitObjectSubsystem();
        UObject::FindOrCreatePackage(nullptr, GVulkanDrvPackage); // its classes register with it
        EXPECT_EQ(DumpPackageRegistry(GVulkanDrvPackage), Expected);
        GIsStarted = 1;
        EXPECT_STREQ(GetClassCaption("VulkanDrv.VulkanRenderDevice"), "Vulkan");
    });
}
