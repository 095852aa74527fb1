// Locking a texture: which mip the detail settings choose, what the record reports, and that
// a chain the record cannot hold is held to it.
#include "TextureTestSupport.h"

namespace
{
// Locks textures under different settings and compares the filled FTextureInfo with the texture it
// came from. The table of FLockCase rows covers the choice of the first mip: each row sets up a
// texture, the client's detail and perhaps a device, then gives the expected first mip and mip
// count. The other tests look at cache ids, scales and flags, the choice between the plain and
// compressed chains, the clock, and the computed maximum colour. SetClient and GTextureDetail are
// shared state that a lock reads, so they are set before it.
struct FLockCase
{
    const char* Name;
    int32_t Mips;
    int32_t TextureDetail; // -1: no client
    UBOOL ForceReduce;
    uint8_t LODSet;
    int32_t DeviceMinLOD; // -1: no device
    // The mip asked for; -1 leaves the choice to the device and the client.
    int32_t LOD;
    int32_t ExpectedFirst;
    int32_t ExpectedNumMips;
};

class FTextureLockTest : public FTextureTest
{
};

TEST_F(FTextureLockTest, TheDetailSettingsChooseTheFirstMip)
{
    // The expected count is what remains after the first mip, held to 12: 8 mips at detail 5 start
    // at mip 3 and leave 5, while 14 mips from mip 0 give 12. Where settings compete, an explicit
    // LOD of 2 beats detail 0 with reduce, and a device minimum of 2 beats detail 1.
    const FLockCase Cases[] = {
        {"one mip ignores every setting", 1, 5, 1, 1, 4, -1, 0, 1},
        {"8 mips at detail 5 skip three", 8, 5, 0, 1, -1, -1, 3, 5},
        {"no client, no device", 8, -1, 0, 1, -1, -1, 0, 8},
        {"an explicit LOD ignores the client", 8, 0, 1, 1, -1, 2, 2, 6},
        {"the device's minimum wins over the client", 8, 1, 0, 1, 2, -1, 2, 6},
        {"reduce adds one whatever the LODSet", 8, 0, 1, 0, -1, -1, 1, 7},
        {"the skin detail serves LODSet 2", 8, 0, 0, 2, -1, -1, 2, 6},
        {"a LODSet no client knows counts as none", 8, 3, 0, 9, -1, -1, 0, 8},
        {"a negative LOD is held to the first mip", 8, 0, 0, 1, -1, -5, 0, 8},
        {"a LOD past the chain is held to its last mip", 2, 0, 0, 1, -1, 3, 1, 1},
        {"the record holds at most 12 mips", 14, 0, 0, 1, -1, -1, 0, 12},
        {"an empty chain locks with nothing to draw", 0, 0, 0, 1, -1, -1, 0, 0},
    };
    for (const FLockCase& Case : Cases)
    {
        UTexture* Texture = MakeTexture(Case.Name, Case.Mips, 6);
        Texture->LODSet = Case.LODSet;
        // The second argument is the skin detail, fixed at 2, so the LODSet 2 row gets 2 although
        // its texture detail is 0.
        if (Case.TextureDetail >= 0)
            SetClient(Case.TextureDetail, 2, Case.ForceReduce);
        else
            GTextureDetail = nullptr;
        FDeviceHolder Device;
        Device->MinLOD = Case.DeviceMinLOD;
        FTextureInfo Info;
        Texture->Lock(Info, 0.0, Case.LOD, Case.DeviceMinLOD >= 0 ? Device.Get() : nullptr);
        EXPECT_EQ(Info.LOD, Case.ExpectedFirst) << Case.Name;
        EXPECT_EQ(Info.NumMips, Case.ExpectedNumMips) << Case.Name;
        // All slots are checked, not just the used ones: those past NumMips must be null, so a
        // reader of the record finds no stale pointer there.
        for (int32_t i = 0; i < MAX_TEXTURE_MIPS; i++)
        {
            if (i < Info.NumMips)
            {
                ASSERT_EQ(Info.Mips[i], &Texture->Mips(Info.LOD + i)) << Case.Name;
                EXPECT_EQ(Info.Mips[i]->DataPtr, Texture->Mips(Info.LOD + i).Data.GetData()) << Case.Name;
            }
            else
                EXPECT_EQ(Info.Mips[i], nullptr) << Case.Name;
        }
        if (Case.Mips > 0)
            EXPECT_EQ(Info.USize, Texture->Mips(Info.LOD).USize) << Case.Name;
        else
            EXPECT_EQ(Info.USize, 0) << Case.Name;
    }
}

TEST_F(FTextureLockTest, TheRecordCarriesCacheIdsScalesAndFlags)
{
    UTexture* Texture = MakeTexture("Wall", 4, 6);
    auto* Palette = static_cast<UPalette*>(Make(UPalette::StaticClass(), "WallPalette"));
    Palette->Colors.AddZeroed(NUM_PAL_COLORS);
    Texture->Palette = Palette;
    Texture->TextureScale = 0.5f;
    Texture->TextureFlags = TF_Realtime | TF_Changed | 0x03 | TF_DoubleScale;
    // Held in 64 bits so that the multiplication by 256 below cannot overflow a 32-bit index.
    const uint64_t Index = Texture->GetIndex();

    FTextureInfo Info;
    Info.Flags = 0x100 | 0x08; // the caller's own bit stays, a copied one follows the texture
    Texture->Lock(Info, 0.0, 0, nullptr);
    EXPECT_EQ(Info.Texture, Texture);
    // The low byte is 224 plus the first mip and the index sits above it: index 10 gives 2784 for
    // mip 0 and 2785 for mip 1. The palette's low byte is 37, so its id cannot equal one of these.
    EXPECT_EQ(Info.CacheID, Index * 256 + 224);
    EXPECT_EQ(Info.PaletteCacheID, static_cast<uint64_t>(Palette->GetIndex()) * 256 + 37);
    EXPECT_EQ(Info.Palette, Palette->Colors.GetData());
    EXPECT_EQ(Info.MaxColor, &Texture->MaxColor);
    EXPECT_FLOAT_EQ(Info.UScale, 1.0f); // 64 / 64, doubled, times 0.5
    // 0x08 is gone because the texture lacks it. TF_DoubleScale is not copied either; it shows in
    // the scales instead.
    EXPECT_EQ(Info.Flags, 0x100u | TF_Realtime | TF_Changed | 0x03);
    EXPECT_TRUE(Texture->TextureFlags & TF_Locked);

    Texture->Lock(Info, 0.0, 1, nullptr);
    EXPECT_EQ(Info.CacheID, Index * 256 + 225);
    EXPECT_FLOAT_EQ(Info.UScale, 2.0f); // 64 / 32, doubled, times 0.5
    EXPECT_FLOAT_EQ(Info.VScale, Info.UScale);

    Texture->Palette = nullptr;
    Texture->Lock(Info, 0.0, 0, nullptr);
    // Without a palette the index part is 0, which leaves the bare 37.
    EXPECT_EQ(Info.PaletteCacheID, 37u);
    EXPECT_EQ(Info.Palette, nullptr);
}

TEST_F(FTextureLockTest, TheCompressedChainNeedsADeviceThatTakesIt)
{
    UTexture* Texture = MakeTexture("Compressed", 3, 5);
    // The compressed chain starts at 16 texels against 32 in the plain one, so the lock's choice
    // shows in the scale: 32 / 16 = 2.
    AddMips(Texture->CompMips, 2, 4);
    Texture->CompFormat = TEXF_DXT;
    Texture->TextureFlags = TF_HasCompMips;
    FDeviceHolder Device;
    FTextureInfo Info;
    Texture->Lock(Info, 0.0, 0, Device.Get());
    EXPECT_EQ(Info.Mips[0], &Texture->Mips(0));
    EXPECT_EQ(Info.Format, TEXF_P8);

    Device->CompressedTextures = 1;
    Texture->Lock(Info, 0.0, 0, Device.Get());
    EXPECT_EQ(Info.Mips[0], &Texture->CompMips(0));
    EXPECT_EQ(Info.Format, TEXF_DXT);
    EXPECT_EQ(Info.NumMips, 2);
    EXPECT_FLOAT_EQ(Info.UScale, 2.0f); // mip 0 of the plain chain against the first used one

    // The device still takes compressed textures, but a second chain in this format is passed over
    // for the plain one.
    Texture->CompFormat = TEXF_RGBA8;
    Texture->Lock(Info, 0.0, 0, Device.Get());
    EXPECT_EQ(Info.Mips[0], &Texture->Mips(0));
}

TEST_F(FTextureLockTest, OnlyANonZeroTimeAdvancesTheTexture)
{
    UTexture* Head = MakeTexture("Head", 1, 3);
    UTexture* Next = MakeTexture("Next", 1, 3);
    Head->NextAnimFrame = Next;
    // With no rate limit one update is one frame, so a single lock with a new time is enough to
    // show the step.
    Head->MaxFrameRate = 0.0f;
    Head->InternalTime = 1.0;
    FTextureInfo Info;
    Head->Lock(Info, 0.0, 0, nullptr);
    EXPECT_EQ(Head->CurrentAnimFrame, nullptr);
    EXPECT_EQ(Head->InternalTime, 1.0);
    Head->Lock(Info, 2.0, 0, nullptr);
    EXPECT_EQ(Head->CurrentAnimFrame, Next);
    EXPECT_EQ(Head->InternalTime, 2.0);
}

TEST_F(FTextureLockTest, MaxColorOfLightDataIsComputedOnceAndHeldToSevenBits)
{
    UTexture* Light = MakeTexture("Light", 1, 1, TEXF_RGB7);
    uint8_t* Texels = Light->Mips(0).Data.GetData(); // 2 x 2 texels, B, G, R, A
    const uint8_t Values[16] = {10, 20, 30, 1, 40, 5, 6, 7, 0, 127, 0, 0, 3, 3, 100, 9};
    appMemcpy(Texels, Values, sizeof(Values));
    FTextureInfo Info;
    Light->Lock(Info, 0.0, 0, nullptr);
    Info.ComputeMaxColor();
    // The largest value of each colour channel, doubled: red 100, green 127 and blue 40 give 200,
    // 254 and 80. The fourth bytes, up to 9, have no part in it, and alpha is 255.
    EXPECT_EQ(Light->MaxColor.R, 200);
    EXPECT_EQ(Light->MaxColor.G, 254);
    EXPECT_EQ(Light->MaxColor.B, 80);
    EXPECT_EQ(Light->MaxColor.A, 255);

    Texels[0] = 127; // a computed colour stays
    Info.ComputeMaxColor();
    EXPECT_EQ(Light->MaxColor.B, 80);

    // A channel past 7 bits counts as 127.
    Light->MaxColor = FColor(255, 255, 255, 255);
    // Setting the colour back to all 255 makes the next call compute again. Doubling 200 unheld
    // would give 400, which does not fit in a byte; held to 127 it gives 254.
    Texels[0] = 200;
    Info.ComputeMaxColor();
    EXPECT_EQ(Light->MaxColor.B, 254);
    EXPECT_EQ(Light->MaxColor.R, 200);
}
}
