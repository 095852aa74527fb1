// A locked mip and its palette as the picture a person would see: written as an 8-bit BMP
// and read back by ImageMagick's identify, which knows nothing of textures.
#include <cstdio>
#include <fstream>
#include <string>

#include "TextureTestSupport.h"

namespace
{
template<class T> void Put(std::string& Out, T Value)
{
    Out.append(reinterpret_cast<const char*>(&Value), sizeof(Value));
}

// An 8-bit BMP of the locked record's first mip: file and info headers, 256 colours (B, G, R,
// 0), then the rows from the bottom up, each padded to four bytes.
std::string BmpOf(const FTextureInfo& Info)
{
    const FTextureMip& Mip = *Info.Mips[0];
    const int32_t RowBytes = (Mip.USize + 3) & ~3;
    const uint32_t PixelOffset = 14 + 40 + 256 * 4;
    std::string Out = "BM";
    Put<uint32_t>(Out, PixelOffset + RowBytes * Mip.VSize);
    Put<uint32_t>(Out, 0);
    Put<uint32_t>(Out, PixelOffset);
    for (int32_t Value : {40, Mip.USize, Mip.VSize})
        Put<int32_t>(Out, Value);
    Put<uint16_t>(Out, 1); // planes
    Put<uint16_t>(Out, 8); // bits a pixel
    for (uint32_t Value : {0u, static_cast<uint32_t>(RowBytes * Mip.VSize), 2835u, 2835u, 256u, 0u})
        Put<uint32_t>(Out, Value);
    for (int32_t i = 0; i < 256; i++)
    {
        const FColor& Color = Info.Palette[i];
        Out += {static_cast<char>(Color.B), static_cast<char>(Color.G), static_cast<char>(Color.R), 0};
    }
    for (int32_t v = Mip.VSize - 1; v >= 0; v--)
    {
        Out.append(reinterpret_cast<const char*>(Mip.DataPtr + v * Mip.USize), Mip.USize);
        Out.append(RowBytes - Mip.USize, '\0');
    }
    return Out;
}

std::string OutputOf(const std::string& Command)
{
    std::string Output;
    if (FILE* Pipe = popen(Command.c_str(), "r"))
    {
        char Buffer[256];
        while (fgets(Buffer, sizeof(Buffer), Pipe))
            Output += Buffer;
        pclose(Pipe);
    }
    return Output;
}

class FTextureBmpTest : public FTextureTest
{
};

TEST_F(FTextureBmpTest, ALockedMipWithItsPaletteReadsBackAsThePicture)
{
    // The client's detail 1 locks mip 1, made 8 x 4 here, whose texel (u, v) is the colour
    // u / 2 + 4 * (v & 1).
    UTexture* Texture = MakeTexture("Picture", 2, 4);
    FTextureMip& Mip1 = Texture->Mips(1);
    Mip1.VSize = 4;
    for (int32_t v = 0; v < 4; v++)
        for (int32_t u = 0; u < 8; u++)
            Mip1.Data(v * 8 + u) = static_cast<uint8_t>(u / 2 + 4 * (v & 1));
    auto* Palette = static_cast<UPalette*>(Make(UPalette::StaticClass(), "PicturePalette"));
    Palette->Colors.AddZeroed(NUM_PAL_COLORS);
    for (int32_t i = 0; i < 8; i++)
        Palette->Colors(i) = FColor(30 * i, 255 - 30 * i, i & 1 ? 200 : 10, 0);
    Texture->Palette = Palette;
    Texture->LODSet = 1;
    SetClient(1);

    FTextureInfo Info;
    Texture->Lock(Info, 0.0, -1, nullptr);
    ASSERT_EQ(Info.LOD, 1);
    FFileTestFolder Folder;
    const std::string File = Folder / "Picture.bmp";
    std::ofstream(File, std::ios::binary) << BmpOf(Info);
    Texture->Unlock(Info);

    std::string Format = "%w %h %k";
    for (const auto& [u, v] : {std::pair{0, 0}, std::pair{3, 0}, std::pair{7, 1}, std::pair{5, 3}})
    {
        const std::string Pixel = "p{" + std::to_string(u) + "," + std::to_string(v) + "}";
        Format += " %[fx:int(255*" + Pixel + ".r+0.5)],%[fx:int(255*" + Pixel + ".g+0.5)],%[fx:int(255*" + Pixel +
                  ".b+0.5)]";
    }
    const std::string Output = OutputOf("identify -format '" + Format + "' '" + File + "' 2>&1");
    // Colours 0, 1, 7 and 6.
    EXPECT_EQ(Output, "8 4 8 0,255,10 30,225,200 210,45,200 180,75,10");
}
}
