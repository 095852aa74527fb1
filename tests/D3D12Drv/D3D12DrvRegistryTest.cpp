// The D3D12Drv package's registrations, dumped as the Engine's are, against the checked-in list;
// the class caption the device choice shows without a localisation file; the backend's name and
// window flags.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Config/VoLocalize.h"
#include "Device/VoD3D12RenderDevice.h"
#include "ObjectSystemRunSupport.h"
#include "RegistryDumpSupport.h"

TEST(D3D12DrvRegistry, EqualsTheCheckedInList)
{
    const std::vector<std::string> Expected =
        CheckedInRegistry(std::filesystem::path(TARVEX_D3D12DRV_TEST_DIR) / "D3D12DrvRegistry.txt");
    ASSERT_EQ(Expected.size(), 1u);
    RunInFreshProcess([&] {
        FObjectSystemRun Run;
        UObject::InitObjectSubsystem();
        UObject::FindOrCreatePackage(nullptr, GD3D12DrvPackage); // its classes register with it
        EXPECT_EQ(DumpPackageRegistry(GD3D12DrvPackage), Expected);
        GIsStarted = 1;
        EXPECT_STREQ(GetClassCaption("D3D12Drv.D3D12RenderDevice"), "Direct3D 12");
        UD3D12RenderDevice* Device = static_cast<UD3D12RenderDevice*>(UObject::ConstructObject(
            UD3D12RenderDevice::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
        EXPECT_STREQ(Device->BackendName(), "Direct3D 12");
        EXPECT_EQ(Device->BackendWindowFlags(), 1024u);
        EXPECT_FALSE(Device->BackendIsReady());
        Device->BackendShutdown();
        Device->BackendShutdown();
        EXPECT_FALSE(Device->Direct3D);
    });
}
