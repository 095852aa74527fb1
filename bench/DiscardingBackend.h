// A backend of the hardware base for its benchmarks: a frame of 640 x 480, batches discarded,
// texture records made and freed, each locked mip written into one reused buffer, as a mapped
// upload buffer would take it. Its class registers in the package "HardwareBench"; one source
// file of a program includes this header.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "VoClassRegistration.h"
#include "VoHardwareRenderDevice.h"

class UDiscardingBackend : public UHardwareRenderDevice
{
    DECLARE_CLASS(UDiscardingBackend, UHardwareRenderDevice)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    UDiscardingBackend() {}

    static void StaticConstructor(UObject* DefaultObject) { UHardwareRenderDevice::StaticConstructor(DefaultObject); }

    const char* BackendName() override { return "Discarding"; }
    uint32_t BackendWindowFlags() override { return 0; }
    UBOOL BackendInit(UViewport*, int32_t, int32_t) override { return 1; }
    void BackendShutdown() override { ReleaseAllTextures(); }
    UBOOL BackendIsReady() override { return 1; }
    void BackendWaitIdle() override {}
    void BackendBeginFrame(FPlane) override
    {
        FrameWidth = 640;
        FrameHeight = 480;
    }
    void BackendPresent(UBOOL) override {}
    void BackendClearDepth() override {}
    void BackendSetState(const FHardwareState&) override {}
    void BackendDrawBatch(UBOOL) override { benchmark::DoNotOptimize(BatchVertices.GetData()); }
    UBOOL BackendReadPixels(TArray<uint32_t>&) override { return 0; }
    FHardwareTexture* BackendCreateTexture(uint64_t CacheId, UBOOL Compressed, int32_t Width, int32_t Height,
                                           int32_t MipCount) override
    {
        auto* Texture = new FHardwareTexture;
        Texture->CacheId = CacheId;
        Texture->Compressed = Compressed;
        Texture->Width = Width;
        Texture->Height = Height;
        Texture->MipCount = MipCount;
        return Texture;
    }
    void BackendBeginTextureUpdate(FHardwareTexture*) override {}
    uint8_t* BackendLockTextureMip(FHardwareTexture*, int32_t, int32_t BytesPerRow, int32_t Rows,
                                   int32_t& Pitch) override
    {
        Pitch = BytesPerRow;
        const size_t Bytes = size_t(BytesPerRow) * size_t(Rows);
        if (Upload.size() < Bytes)
            Upload.resize(Bytes);
        UploadedBytes += Bytes;
        return Upload.data();
    }
    void BackendEndTextureUpdate(FHardwareTexture*) override { benchmark::DoNotOptimize(Upload.data()); }
    void BackendDestroyTexture(FHardwareTexture* Texture) override { delete Texture; }

    std::vector<uint8_t> Upload;
    size_t UploadedBytes = 0;
};
VO_CLASS_SCHEMA_OF(UDiscardingBackend, VO_NO_PROPERTIES)

inline char GHardwareBenchPackage[] = "HardwareBench";
VO_IMPLEMENT_CLASS(GHardwareBenchPackage, UDiscardingBackend, UHardwareRenderDevice, CLASS_Config, UObject, System,
                   Own)

// The backend as a device of the transient package, its package bound first.
inline UDiscardingBackend* MakeDiscardingBackend()
{
    UObject::FindOrCreatePackage(nullptr, GHardwareBenchPackage);
    return static_cast<UDiscardingBackend*>(UObject::ConstructObject(
        UDiscardingBackend::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
}
