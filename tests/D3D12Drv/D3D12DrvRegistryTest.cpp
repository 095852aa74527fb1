// The D3D12Drv package's registrations, dumped as the Engine's are, against the checked-in list;
// the class caption the device choice shows without a localisation file; the backend's name and
// window flags; the GPU devices loaded from their packages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Config/VoLocalize.h"
#include "Device/VoD3D12RenderDevice.h"
#include "FixtureGameSupport.h"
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

// A GPU device class loaded from its package lays its options out where the hardware base's
// members have them, so a device made from it reads its ini section.
TEST(D3D12DrvRegistry, DevicesFromTheirPackagesReadTheirIniOptions)
{
    const char* const Devices[] = {"D3D12Drv.D3D12RenderDevice", "VulkanDrv.VulkanRenderDevice"};
    std::string Ini;
    for (const char* Device : Devices)
        Ini += std::string("[") + Device + "]\r\nUseTrilinear=True\r\nUsePrecache=False\r\nMultiSamples=4\r\n"
               "RayTracedSoftShadows=True\r\nRayTracedBounce=0.5\r\nUnclampedLightMaps=True\r\n";
    RunInFreshProcess([&] {
        FFixtureGame Game("Game", Ini, "Tarvex");
        ASSERT_EQ(Game.Load("Engine"), "");
        for (const char* Device : Devices)
        {
            UClass* Class = nullptr;
            EXPECT_EQ(FatalErrorOf([&] {
                          Class = UObject::LoadClass(URenderDevice::StaticClass(), nullptr, Device, nullptr,
                                                           0, nullptr);
                      }),
                      "")
                << Device;
            ASSERT_TRUE(Class) << Device;
            auto* Loaded = static_cast<UHardwareRenderDevice*>(UObject::ConstructObject(
                Class, UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
            EXPECT_EQ(Loaded->UseMipmapping, 1u) << Device;
            EXPECT_EQ(Loaded->UseTrilinear, 1u) << Device;
            EXPECT_EQ(Loaded->UsePrecache, 0u) << Device;
            EXPECT_EQ(Loaded->UseDistanceFog, 1u) << Device;
            EXPECT_EQ(Loaded->MultiSamples, 4) << Device;
            EXPECT_EQ(Loaded->Anisotropy, 1) << Device;
            EXPECT_EQ(Loaded->RayTracedShadows, 0u) << Device;
            EXPECT_EQ(Loaded->RayTracedSoftShadows, 1u) << Device;
            EXPECT_EQ(Loaded->RayTracedBounce, 0.5f) << Device;
            EXPECT_EQ(Loaded->UnclampedLightMapsOn, 1u) << Device;
            Loaded->BackendShutdown();
        }
    });
}
