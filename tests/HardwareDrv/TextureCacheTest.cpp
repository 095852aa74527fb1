// The texture cache over RB: the records' sizes and factors, the bytes of each uploaded mip,
// when a texture is uploaded again and how a stage binds it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HardwareSceneSupport.h"
#include "TextureFixtureSupport.h"
#include "VoTexture.h"

namespace
{
FRecordedTexture* RecordOf(URecordingBackend* Device, uint64_t CacheId)
{
    FHardwareTexture* const* Found = Device->TextureCache.Find(FTextureCacheId{CacheId});
    return Found ? static_cast<FRecordedTexture*>(*Found) : nullptr;
}

uint32_t WordAt(const std::vector<uint8_t>& Bytes, size_t Index)
{
    uint32_t Word = 0;
    std::memcpy(&Word, &Bytes[Index * 4], 4);
    return Word;
}
}

struct FSizeCase
{
    std::vector<std::pair<int32_t, int32_t>> Sizes;
    int32_t First, Width, Height, MipCount;
    float UFactor, VFactor;
};

// Uploaded from the first mip within 256 x 256, padded to sides of at least 4 and at most
// twice each other, with factors for the texture's full size.
HARDWARE_TEST(TextureCache, RecordsAreSizedFromTheFirstMipThatFits)
{
    const FSizeCase Cases[] = {
        {Chain(512, 512), 1, 256, 256, 8, 1.0f / 512, 1.0f / 512},
        {{{2, 16}}, 0, 8, 16, 1, 1.0f / 8, 1.0f / 16},
        {{{1, 1}}, 0, 4, 4, 1, 1.0f / 4, 1.0f / 4},
        {Chain(64, 8), 0, 64, 32, 5, 1.0f / 64, 1.0f / 32},
        {Chain(1024, 64), 2, 256, 128, 7, 1.0f / 1024, 1.0f / 512},
    };
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    uint64_t Id = 100;
    for (const FSizeCase& Case : Cases)
    {
        FTextureFixture Texture(++Id, TEXF_RGBA8, Case.Sizes);
        Device->CacheTexture(0, Texture.Info, 0, 0);
        FRecordedTexture* Record = RecordOf(Device, Id);
        ASSERT_NE(Record, nullptr);
        EXPECT_EQ(Record->FirstSourceMip, Case.First) << Case.Sizes[0].first;
        EXPECT_EQ(Record->Width, Case.Width) << Case.Sizes[0].first;
        EXPECT_EQ(Record->Height, Case.Height) << Case.Sizes[0].first;
        EXPECT_EQ(Record->MipCount, Case.MipCount) << Case.Sizes[0].first;
        EXPECT_FLOAT_EQ(Device->RenderState.Stages[0].UFactor, Case.UFactor);
        EXPECT_FLOAT_EQ(Device->RenderState.Stages[0].VFactor, Case.VFactor);
        EXPECT_EQ(Device->RenderState.Stages[0].Texture, Record);
        EXPECT_EQ(Device->RenderState.Stages[0].CacheId, Id);
        EXPECT_EQ(Texture.Info.Flags & TF_Changed, 0u);
    }
}

HARDWARE_TEST(TextureCache, ATextureTooLargeWithoutSmallerMipsIsFatal)
{
    FStartedBackend Started;
    FTextureFixture Texture(5, TEXF_P8, {{512, 256}, {257, 128}});
    EXPECT_EQ(FatalErrorOf([&] { Started.Device->CacheTexture(0, Texture.Info, 0, 0); }),
              "Recording: a texture too large without the mipmaps to make it smaller: 'NULL'");
}

// A palettised texture through its palette as blue, green, red, alpha; a smaller source repeats
// over the padded size; masked, entry 0 is transparent black, but only from its next upload.
HARDWARE_TEST(TextureCache, PalettisedTexturesGoThroughThePalette)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    FTextureFixture Texture(7, TEXF_P8, {{2, 4}}, [](int32_t, int32_t Byte) { return uint8_t(Byte * 3); });
    Device->CacheTexture(0, Texture.Info, 0, 0);
    FRecordedTexture* Record = RecordOf(Device, 7);
    ASSERT_EQ(Record->Width, 4);
    ASSERT_EQ(Record->Height, 4);
    auto Expected = [&](bool Masked) {
        std::vector<uint8_t> Bytes;
        for (int32_t y = 0; y < 4; y++)
        {
            for (int32_t x = 0; x < 4; x++)
            {
                const uint8_t Index = Texture.Texels[0][size_t((x % 2) + 2 * (y % 4))];
                const FColor C = Texture.Palette[Index];
                if (Masked && Index == 0)
                    Bytes.insert(Bytes.end(), {0, 0, 0, 0});
                else
                    Bytes.insert(Bytes.end(), {C.B, C.G, C.R, C.A});
            }
        }
        return Bytes;
    };
    EXPECT_EQ(Record->Mips[0], Expected(false));
    Device->RenderState.Stages[0] = FTextureStage();
    Device->CacheTexture(0, Texture.Info, 0x2, 0);
    EXPECT_EQ(Record->Updates, 1) << "drawn masked later: no upload, entry 0 kept";
    EXPECT_EQ(Record->Mips[0], Expected(false));
    Texture.Info.Flags |= TF_Changed;
    Device->CacheTexture(1, Texture.Info, 0x2, 0);
    EXPECT_EQ(Record->Updates, 2);
    EXPECT_EQ(Record->Mips[0], Expected(true));
}

// The same uploads against PIL's conversion of the indexed image to RGBA, reordered to BGRA and
// repeated over the padded size, masked and unmasked; a wide texture with indices of all 256
// entries takes the expansion's blocks of many texels and their tails.
HARDWARE_TEST(TextureCache, PalettisedUploadsEqualPilsConversion)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    const char* Tools = std::getenv("TARVEX_TOOLS");
    ASSERT_NE(Tools, nullptr);
    FFileTestFolder Folder;
    const struct
    {
        int32_t Width, Height, PaddedWidth, PaddedHeight;
        uint8_t (*Fill)(int32_t, int32_t);
    } Cases[] = {
        {5, 3, 5, 6, [](int32_t, int32_t Byte) { return uint8_t(Byte * 37 % 7); }},
        {100, 60, 100, 60, [](int32_t, int32_t Byte) { return uint8_t(Byte % 9 ? Byte * 41 + Byte / 7 : 0); }},
    };
    uint64_t Id = 60;
    for (const auto& Case : Cases)
    {
        for (UBOOL Masked : {0u, 1u})
        {
            FTextureFixture Texture(++Id, TEXF_P8, {{Case.Width, Case.Height}}, Case.Fill);
            Device->CacheTexture(0, Texture.Info, Masked ? 0x2u : 0u, 0);
            FRecordedTexture* Record = RecordOf(Device, Id);
            ASSERT_EQ(Record->Width, Case.PaddedWidth);
            ASSERT_EQ(Record->Height, Case.PaddedHeight);
            std::string Input = std::to_string(Case.Width) + " " + std::to_string(Case.Height) + " " +
                                std::to_string(Case.PaddedWidth) + " " + std::to_string(Case.PaddedHeight) + " " +
                                std::to_string(Masked) + "\n";
            Input.append(Texture.Texels[0].begin(), Texture.Texels[0].end());
            for (const FColor& C : Texture.Palette)
                Input += {char(C.R), char(C.G), char(C.B), char(C.A)};
            const std::filesystem::path File = Folder.Path() / "indexed.bin";
            WriteFileBytes(File, Input);
            std::string Hex =
                RunTool(std::string(TARVEX_NUMPY_PYTHON) + " " + Tools + "/palette_upload.py " + File.string());
            std::string Got;
            for (uint8_t Byte : Record->Mips[0])
            {
                static const char Digits[] = "0123456789abcdef";
                Got += {Digits[Byte >> 4], Digits[Byte & 15]};
            }
            EXPECT_EQ(Got + "\n", Hex) << Case.Width << " x " << Case.Height << ", masked " << Masked;
        }
    }
}

// A changed texture is uploaded again when bound to a stage that does not hold it; a stage that
// holds it answers at once.
HARDWARE_TEST(TextureCache, AChangedTextureIsUploadedAgain)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    FTextureFixture Texture(9, TEXF_RGBA8, {{8, 8}});
    Device->Stats.Uploads = 0;
    Device->CacheTexture(0, Texture.Info, 0, 0);
    FRecordedTexture* Record = RecordOf(Device, 9);
    Texture.Info.Flags |= TF_Changed;
    Device->CacheTexture(0, Texture.Info, 0, 0);
    EXPECT_EQ(Record->Updates, 1) << "the stage holds it: no check";
    Device->CacheTexture(1, Texture.Info, 0, 0);
    EXPECT_EQ(Record->Updates, 2);
    EXPECT_EQ(Device->CountOf("CreateTexture"), 1u);
    EXPECT_EQ(Device->Stats.Uploads, 2);
}

// 32-bit colour is copied as it is; 7-bit light data doubled, or kept at half scale with the
// record saying so when light may pass full brightness. Every mip comes from its source mip.
HARDWARE_TEST(TextureCache, ColourTexturesUploadEveryMip)
{
    struct FCase
    {
        int32_t Format;
        UBOOL Unclamped;
        bool Doubled;
        int32_t HalfScale;
    };
    const FCase Cases[] = {{TEXF_RGBA8, 0, false, 0}, {TEXF_RGBA8, 1, false, 0}, {TEXF_RGB7, 0, true, 0},
                           {TEXF_RGB7, 1, false, 1}};
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    uint64_t Id = 20;
    for (const FCase& Case : Cases)
    {
        Device->UnclampedLightMapsOn = Case.Unclamped;
        FTextureFixture Texture(++Id, Case.Format, Chain(8, 8),
                                [](int32_t Mip, int32_t Byte) { return uint8_t(0x30 + Mip * 0x10 + Byte % 5); });
        Device->CacheTexture(0, Texture.Info, 0, 0);
        FRecordedTexture* Record = RecordOf(Device, Id);
        ASSERT_EQ(Record->MipCount, 3);
        EXPECT_EQ(Record->HalfScale, Case.HalfScale);
        for (int32_t m = 0; m < 3; m++)
        {
            const std::vector<uint8_t>& Source = Texture.Texels[size_t(m)];
            std::vector<uint8_t> Want(Source);
            if (Case.Doubled)
            {
                for (size_t i = 0; i < Want.size() / 4; i++)
                {
                    const uint32_t Word = WordAt(Source, i) << 1;
                    std::memcpy(&Want[i * 4], &Word, 4);
                }
            }
            EXPECT_EQ(Record->Mips[size_t(m)], Want) << "format " << Case.Format << " mip " << m;
        }
    }
    Device->UnclampedLightMapsOn = 0;
}

// A light map whose brightest colour is not yet known is uploaded (and the colour computed)
// even without the changed flag.
HARDWARE_TEST(TextureCache, ALightMapWithoutItsBrightestColourIsUploaded)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    FTextureFixture Texture(30, TEXF_RGB7, {{4, 4}}, [](int32_t, int32_t Byte) { return uint8_t(Byte % 4 == 1 ? 0x40 : 0x10); });
    Device->CacheTexture(0, Texture.Info, 0, 0);
    EXPECT_EQ(Texture.MaxColor.G, 0x80);
    Device->RenderState.Stages[0] = FTextureStage();
    Texture.MaxColor = FColor(0xFF, 0xFF, 0xFF, 0xFF);
    Device->CacheTexture(0, Texture.Info, 0, 0);
    EXPECT_EQ(RecordOf(Device, 30)->Updates, 2);
}

// BC1: a block row of ceil(width / 4) x 8 bytes each, copied to the start of each destination
// row and zero after it, never past the source's bytes.
HARDWARE_TEST(TextureCache, CompressedTexturesCopyBlockRows)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    Device->CompressedTextures = 1;
    Device->CompressedSupported = 1;
    Device->PitchPadding = 4;
    FTextureFixture Texture(40, TEXF_DXT, {{4, 16}}, [](int32_t, int32_t Byte) { return uint8_t(Byte + 1); });
    Device->CacheTexture(0, Texture.Info, 0, 0);
    FRecordedTexture* Record = RecordOf(Device, 40);
    ASSERT_EQ(Record->Compressed, 1);
    ASSERT_EQ(Record->Width, 8);
    ASSERT_EQ(Record->Height, 16);
    EXPECT_EQ(Device->CallsOf("LockTextureMip")[0]->Args, (std::vector<double>{0, 16, 4}));
    const std::vector<uint8_t>& Mip = Record->Mips[0];
    const int32_t Pitch = Record->Pitches[0];
    for (int32_t Row = 0; Row < 4; Row++)
    {
        const std::vector<uint8_t> Got(Mip.begin() + Row * Pitch, Mip.begin() + Row * Pitch + 16);
        std::vector<uint8_t> Want(Texture.Texels[0].begin() + Row * 8, Texture.Texels[0].begin() + Row * 8 + 8);
        Want.resize(16, 0);
        EXPECT_EQ(Got, Want) << "block row " << Row;
    }
    Device->CompressedTextures = 0;
}

// Without UseMipmapping a record keeps its chain but the stage samples mip 0; precaching makes
// and uploads a record without binding it.
HARDWARE_TEST(TextureCache, MipmappingAndPrecache)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    FTextureFixture Chained(50, TEXF_P8, Chain(16, 16));
    Device->PrecacheTexture(Chained.Info, 0);
    EXPECT_EQ(Device->RenderState.Stages[0].Texture, nullptr);
    ASSERT_NE(RecordOf(Device, 50), nullptr);
    EXPECT_EQ(RecordOf(Device, 50)->Updates, 1);
    Device->CacheTexture(0, Chained.Info, 0, 0);
    EXPECT_EQ(Device->RenderState.Stages[0].MipMapped, 1u);
    EXPECT_EQ(RecordOf(Device, 50)->Updates, 1);
    Device->UseMipmapping = 0;
    Device->CacheTexture(1, Chained.Info, 0, 0);
    EXPECT_EQ(Device->RenderState.Stages[1].MipMapped, 0u);
    EXPECT_EQ(RecordOf(Device, 50)->MipCount, 4);
    FTextureFixture Single(51, TEXF_P8, {{16, 16}});
    Device->UseMipmapping = 1;
    Device->CacheTexture(0, Single.Info, 0, 0);
    EXPECT_EQ(Device->RenderState.Stages[0].MipMapped, 0u);
}
