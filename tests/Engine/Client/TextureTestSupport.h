// What the texture tests share: textures made in the object system with mip chains of given
// sizes, a stand-in client whose detail settings the textures read, and a stand-in render
// device that keeps only the words a lock reads.
#pragma once

#include <gtest/gtest.h>

#include <new>

#include "ObjectTestSupport.h"
#include "VoRenderDevice.h"
#include "VoTexture.h"

// A device that draws nothing: the lock reads its words alone.
class FStandInDevice : public URenderDevice
{
public:
    UBOOL Init(UViewport*, int32_t, int32_t, int32_t, UBOOL) override { return 1; }
    UBOOL SetRes(int32_t, int32_t, int32_t, UBOOL) override { return 1; }
    void Exit() override {}
    void Flush(UBOOL) override {}
    void Lock(FPlane, FPlane, FPlane, uint32_t, uint8_t*, int32_t*) override {}
    void Unlock(UBOOL) override {}
    void DrawSurface(FSceneFrame*, FSurfaceInfo&, FSurfaceFacet&) override {}
    void DrawGouraudPolygon(FSceneFrame*, FTextureInfo&, FTransVertex**, int32_t, uint32_t, FSpanBuffer*) override {}
    void DrawTile(FSceneFrame*, FTextureInfo&, float, float, float, float, float, float, float, float, FSpanBuffer*,
                  float, FPlane, FPlane, uint32_t) override
    {
    }
    void Draw3DLine(FSceneFrame*, FPlane, uint32_t, FVector, FVector) override {}
    void Draw2DClippedLine(FSceneFrame*, FPlane, uint32_t, FVector, FVector) override {}
    void Draw2DLine(FSceneFrame*, FPlane, uint32_t, FVector, FVector) override {}
    void Draw2DPoint(FSceneFrame*, FPlane, uint32_t, float, float, float, float, float) override {}
    void ClearDepth(FSceneFrame*) override {}
    void PushHit(const uint8_t*, int32_t) override {}
    void PopHit(int32_t, UBOOL) override {}
    void GetStats(char* Result) override { *Result = 0; }
    void ReadPixels(FColor*) override {}
    void EnableDistanceFog(UBOOL, UBOOL) override {}
    UBOOL SetDistanceFog(float, FPlane) override { return 0; }
    UBOOL SetColorScale(float) override { return 1; }
    UBOOL QueryValue(float) override { return 0; }
    UBOOL SetBlendMode(int32_t) override { return 1; }
};

// The stand-in device in zeroed storage of the test's own; it is never destroyed, as the
// object system never saw it.
class FDeviceHolder
{
public:
    FDeviceHolder() { Device = ::new (Storage) FStandInDevice; }
    FStandInDevice* operator->() { return Device; }
    FStandInDevice* Get() { return Device; }

private:
    alignas(FStandInDevice) uint8_t Storage[sizeof(FStandInDevice)] = {};
    FStandInDevice* Device;
};

class FTextureTest : public FObjectTest
{
protected:
    void TearDown() override
    {
        GTextureDetail = nullptr;
        FObjectTest::TearDown();
    }

    // A texture of Count mips, the first 2^Bits square, each mip's bytes set to its index.
    UTexture* MakeTexture(const char* Name, int32_t Count, int32_t Bits = 7, uint8_t Format = TEXF_P8)
    {
        auto* Texture = static_cast<UTexture*>(Make(UTexture::StaticClass(), Name));
        Texture->Format = Format;
        Texture->USize = Texture->UClamp = Texture->VSize = Texture->VClamp = 1 << Bits;
        Texture->UBits = Texture->VBits = static_cast<uint8_t>(Bits);
        AddMips(Texture->Mips, Count, Bits, Format);
        return Texture;
    }

    static void AddMips(TArray<FTextureMip>& Mips, int32_t Count, int32_t Bits, uint8_t Format = TEXF_P8)
    {
        for (int32_t i = 0; i < Count; i++)
        {
            const int32_t MipBits = Bits - i > 0 ? Bits - i : 0;
            const int32_t Bytes = (1 << MipBits) * (1 << MipBits) * (Format == TEXF_RGBA8 ? 4 : 1);
            FTextureMip& Mip = *new (Mips) FTextureMip(MipBits, MipBits, Bytes);
            appMemset(Mip.Data.GetData(), i, Bytes);
        }
    }

    // Sets the stand-in client's detail for the texture detail and skin detail LODSets.
    void SetClient(int32_t TextureDetail, int32_t SkinDetail = 0, UBOOL ForceReduce = 0)
    {
        Client.LODSetLevels[1] = TextureDetail;
        Client.LODSetLevels[2] = SkinDetail;
        Client.ForceTextureReduce = ForceReduce;
        GTextureDetail = &Client;
    }

    FTextureDetail Client;
};
