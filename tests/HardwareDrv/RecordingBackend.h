// The recording backend RB: a backend of the hardware base that draws nothing and records every
// slot call with its arguments, the state keys as bytes, copies of each drawn batch, texture
// creations and the bytes written into each locked mip. A test can make BackendInit fail and
// BackendIsReady answer 0; BackendShutdown is counted. Its class registers in the test
// package "HardwareDrvTest" (ini section "HardwareDrvTest.RecordingBackend").
#pragma once

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "VoClassSchema.h"
#include "VoHardwareRenderDevice.h"

extern char GHardwareDrvTestPackage[];

// A texture record of RB: the base part, then each mip's bytes as the base wrote them.
struct FRecordedTexture : FHardwareTexture
{
    std::vector<std::vector<uint8_t>> Mips; // Rows x Pitch bytes each, once locked
    std::vector<int32_t> Pitches;
    int32_t Updates = 0; // begin-end brackets
};

struct FRecordedCall
{
    std::string Slot;
    std::vector<double> Args;
    FHardwareState State;                  // BackendSetState
    std::vector<FHardwareVertex> Vertices; // BackendDrawBatch: the pending vertices
    std::vector<uint32_t> Indices;         // BackendDrawBatch: the pending indices
    FRecordedTexture* Texture = nullptr;   // the texture operations
};

class URecordingBackend : public UHardwareRenderDevice
{
    DECLARE_CLASS(URecordingBackend, UHardwareRenderDevice)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    URecordingBackend() {}

    static void StaticConstructor(UObject* DefaultObject) { UHardwareRenderDevice::StaticConstructor(DefaultObject); }

    // The trace slots keep the records they get and answer fake addresses, 0x1000 plus their count.
    void BackendTraceFrame() override { Record("TraceFrame"); }
    void BackendForgetTraceScene() override { Record("ForgetTraceScene"); }
    uint64_t BackendSurfaceTraceData(const FTraceSurfaceInfo& Info) override
    {
        SurfaceInfos.push_back(Info);
        return 0x1000 + SurfaceInfos.size();
    }
    uint64_t BackendMeshTraceData(const FTraceMeshInfo& Info) override
    {
        MeshInfos.push_back(Info);
        return 0x1000 + MeshInfos.size();
    }
    const char* BackendName() override { return "Recording"; }
    uint32_t BackendWindowFlags() override { return WindowFlags; }
    UBOOL BackendInit(UViewport* InViewport, int32_t NewX, int32_t NewY) override;
    void BackendShutdown() override;
    UBOOL BackendIsReady() override { return Ready && !NotReady; }
    void BackendWaitIdle() override { Record("WaitIdle"); }
    // Its frame wait destroys what waits on the pending list, as a GPU backend's does.
    void BackendBeginFrame(FPlane ScreenClear) override;
    void BackendPresent(UBOOL Blit) override;
    void BackendClearDepth() override { Record("ClearDepth"); }
    void BackendSetState(const FHardwareState& NewState) override;
    void BackendDrawBatch(UBOOL Lines) override;
    // FrameWidth x FrameHeight copies of ReadBackPixel.
    UBOOL BackendReadPixels(TArray<uint32_t>& Pixels) override;
    FHardwareTexture* BackendCreateTexture(uint64_t CacheId, UBOOL Compressed, int32_t Width, int32_t Height,
                                           int32_t MipCount) override;
    void BackendBeginTextureUpdate(FHardwareTexture* Texture) override;
    // The pitch is the bytes a row plus PitchPadding.
    uint8_t* BackendLockTextureMip(FHardwareTexture* Texture, int32_t Mip, int32_t BytesPerRow, int32_t Rows,
                                   int32_t& Pitch) override;
    void BackendEndTextureUpdate(FHardwareTexture* Texture) override;
    void BackendDestroyTexture(FHardwareTexture* Texture) override;

    // The slots called, in order, from the call From on.
    std::vector<std::string> Slots(size_t From = 0) const;
    // The calls of one slot.
    std::vector<const FRecordedCall*> CallsOf(const char* Slot) const;
    size_t CountOf(const char* Slot) const { return CallsOf(Slot).size(); }

    // What a test sets.
    UBOOL FailInit = 0;
    UBOOL NotReady = 0;
    uint32_t WindowFlags = 0x200;
    int32_t PitchPadding = 0;
    uint32_t ReadBackPixel = 0;

    // What it keeps.
    std::vector<FRecordedCall> Calls;
    int32_t Shutdowns = 0;
    std::set<FHardwareTexture*> LiveTextures;
    std::vector<uint64_t> DestroyedIds; // cache ids in the order of destruction
    std::vector<FTraceSurfaceInfo> SurfaceInfos;
    std::vector<FTraceMeshInfo> MeshInfos;
    UBOOL Ready = 0;

private:
    FRecordedCall& Record(const char* Slot, std::vector<double> Args = {});
};
VO_CLASS_SCHEMA_OF(URecordingBackend, VO_NO_PROPERTIES)
