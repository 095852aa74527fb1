/*
 * Stands in for a GPU behind the hardware render device: nearly every slot goes through Record,
 * which appends an entry to Calls that tests read back with Slots and CallsOf. Texture records are
 * heap objects owned here, entered in LiveTextures on creation and deleted in
 * BackendDestroyTexture. A mip's bytes stay in its record, so a test can inspect an upload until
 * the texture is destroyed. BackendBeginFrame sets the frame size that BackendReadPixels later
 * uses.
 */
#include "RecordingBackend.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "VoClassRegistration.h"
#include "VoClientClasses.h"

char GHardwareDrvTestPackage[] = "HardwareDrvTest";

VO_IMPLEMENT_CLASS(GHardwareDrvTestPackage, URecordingBackend, UHardwareRenderDevice, CLASS_Config, UObject, System,
                   Own)

FRecordedCall& URecordingBackend::Record(const char* Slot, std::vector<double> Args)
{
    FRecordedCall& Call = Calls.emplace_back();
    Call.Slot = Slot;
    Call.Args = std::move(Args);
    // Zeroes padding bytes too, so states can be compared as raw bytes.
    std::memset(&Call.State, 0, sizeof(Call.State));
    return Call;
}

UBOOL URecordingBackend::BackendInit(UViewport*, int32_t NewX, int32_t NewY)
{
    Record("Init", {double(NewX), double(NewY)});
    Ready = !FailInit;
    return Ready;
}

void URecordingBackend::BackendShutdown()
{
    Record("Shutdown");
    Shutdowns++;
    // Runs after the shutdown is logged, so destructions it causes follow "Shutdown" in Calls.
    ReleaseAllTextures();
    Ready = 0;
}

void URecordingBackend::BackendBeginFrame(FPlane ScreenClear)
{
    Record("BeginFrame", {ScreenClear.X, ScreenClear.Y, ScreenClear.Z, ScreenClear.W});
    // A viewport of 0 x 0 still gives a 1 x 1 frame, and so one pixel to read back.
    FrameWidth = std::max(1, Viewport->SizeX);
    FrameHeight = std::max(1, Viewport->SizeY);
    FramePresented = 0;
    DestroyPendingTextures();
}

void URecordingBackend::BackendPresent(UBOOL Blit)
{
    Record("Present", {double(Blit)});
    FramePresented = 1;
}

void URecordingBackend::BackendSetState(const FHardwareState& NewState)
{
    std::memcpy(&Record("SetState").State, &NewState, sizeof(NewState));
}

void URecordingBackend::BackendDrawBatch(UBOOL Lines)
{
    FRecordedCall& Call = Record("DrawBatch", {double(Lines)});
    // Copies only the pending count, not the whole array, so the entry stays intact when the batch
    // is refilled.
    Call.Vertices.assign(BatchVertices.GetData(), BatchVertices.GetData() + BatchVertexCount);
    Call.Indices.assign(BatchIndices.GetData(), BatchIndices.GetData() + BatchIndexCount);
    std::memcpy(&Call.State, &CurrentState, sizeof(CurrentState));
}

UBOOL URecordingBackend::BackendReadPixels(TArray<uint32_t>& Pixels)
{
    Record("ReadPixels");
    Pixels.Empty(FrameWidth * FrameHeight);
    for (int32_t i = 0; i < FrameWidth * FrameHeight; i++)
        Pixels.AddItem(ReadBackPixel);
    return 1;
}

FHardwareTexture* URecordingBackend::BackendCreateTexture(uint64_t CacheId, UBOOL Compressed, int32_t Width,
                                                          int32_t Height, int32_t MipCount)
{
    auto* Texture = new FRecordedTexture;
    Texture->CacheId = CacheId;
    Texture->Compressed = Compressed;
    Texture->Width = Width;
    Texture->Height = Height;
    Texture->MipCount = MipCount;
    // Each mip starts with no bytes; its storage is sized when it is locked.
    Texture->Mips.resize(size_t(MipCount));
    Texture->Pitches.resize(size_t(MipCount));
    LiveTextures.insert(Texture);
    Record("CreateTexture", {double(CacheId), double(Compressed), double(Width), double(Height), double(MipCount)})
        .Texture = Texture;
    return Texture;
}

void URecordingBackend::BackendBeginTextureUpdate(FHardwareTexture* Texture)
{
    Record("BeginTextureUpdate").Texture = static_cast<FRecordedTexture*>(Texture);
}

uint8_t* URecordingBackend::BackendLockTextureMip(FHardwareTexture* Texture, int32_t Mip, int32_t BytesPerRow,
                                                  int32_t Rows, int32_t& Pitch)
{
    auto* Recorded = static_cast<FRecordedTexture*>(Texture);
    Record("LockTextureMip", {double(Mip), double(BytesPerRow), double(Rows)}).Texture = Recorded;
    Stats.Uploads++;
    // With 16 bytes a row, 4 rows and a padding of 4, the pitch is 20 and the mip holds 80 bytes.
    // The returned pointer holds until this mip is locked again or the texture is destroyed.
    Pitch = BytesPerRow + PitchPadding;
    Recorded->Pitches.at(size_t(Mip)) = Pitch;
    // Bytes the base does not write show as 0xCD.
    Recorded->Mips.at(size_t(Mip)).assign(size_t(Rows) * size_t(Pitch), 0xCD);
    return Recorded->Mips[size_t(Mip)].data();
}

void URecordingBackend::BackendEndTextureUpdate(FHardwareTexture* Texture)
{
    auto* Recorded = static_cast<FRecordedTexture*>(Texture);
    Recorded->Updates++;
    Record("EndTextureUpdate").Texture = Recorded;
}

void URecordingBackend::BackendDestroyTexture(FHardwareTexture* Texture)
{
    Record("DestroyTexture");
    // Erasing first means a pointer that is not live fails the test and returns before it is read
    // or deleted.
    if (LiveTextures.erase(Texture) != 1)
    {
        ADD_FAILURE() << "a texture record destroyed twice or never made";
        return;
    }
    // The id must be taken before the delete; earlier entries in Calls keep the old pointer, which
    // may then only be compared.
    DestroyedIds.push_back(Texture->CacheId);
    delete static_cast<FRecordedTexture*>(Texture);
}

std::vector<std::string> URecordingBackend::Slots(size_t From) const
{
    std::vector<std::string> Names;
    // A From at or past the end gives an empty list.
    for (size_t i = From; i < Calls.size(); i++)
        Names.push_back(Calls[i].Slot);
    return Names;
}

// The pointers refer to entries inside Calls, so use them before another slot call is recorded.
std::vector<const FRecordedCall*> URecordingBackend::CallsOf(const char* Slot) const
{
    std::vector<const FRecordedCall*> Found;
    for (const FRecordedCall& Call : Calls)
    {
        if (Call.Slot == Slot)
            Found.push_back(&Call);
    }
    return Found;
}
