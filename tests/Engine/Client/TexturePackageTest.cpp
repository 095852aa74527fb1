// A texture and its palette saved in a package and loaded through the package reader, with
// the Engine package's script classes in place: the tagged fields come back, the largest mips
// that the client's detail skips stay in the file until a lock asks for them.
#include "../FixtureGameSupport.h"
#include "TextureTestSupport.h"
#include "VoLinker.h"

namespace
{
// Saves a four-mip texture and its palette to a package file, loads it under another package name,
// and follows the mips from file to memory. The client's level for the texture's LODSet is 2, so
// after the load the two largest mips are empty and the other two hold their texels. A lock from
// mip 0 without a device then brings in the rest. The client has to be in place before the load,
// because that is when the mips to skip are chosen.
TEST(TexturePackage, ATextureLoadsWithItsPaletteAndLeavesSkippedMipsInTheFile)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        UPackage* Wall = UObject::FindOrCreatePackage(nullptr, "Wall");
        auto* Palette = static_cast<UPalette*>(
            UObject::ConstructObject(UPalette::StaticClass(), Wall, FName("BrickPalette"), RF_Public, nullptr, GError));
        // Red and blue run in opposite directions and alpha is a constant 9, so a swapped channel
        // or a shifted entry would show: entry 3 has blue 252.
        for (int32_t i = 0; i < NUM_PAL_COLORS; i++)
            Palette->Colors.AddItem(FColor(i, 0, 255 - i, 9));
        auto* Brick = static_cast<UTexture*>(
            UObject::ConstructObject(UTexture::StaticClass(), Wall, FName("Brick"), RF_Public, nullptr, GError));
        Brick->Palette = Palette;
        Brick->LODSet = 1;
        Brick->USize = Brick->VSize = Brick->UClamp = Brick->VClamp = 32;
        Brick->UBits = Brick->VBits = 5;
        for (int32_t i = 0; i < 4; i++)
        {
            FTextureMip& Mip = *new (Brick->Mips) FTextureMip(5 - i, 5 - i);
            // Each mip gets its own fill value, 10 to 13, so the bytes read later prove which mip
            // they belong to.
            appMemset(Mip.Data.GetData(), 10 + i, Mip.Data.Num());
        }
        const std::string File = Game.Run.Folder / "Wall.utx";
        FKeepingDevice Errors;
        ASSERT_TRUE(UObject::SavePackage(Wall, nullptr, RF_Public, File.c_str(), &Errors, nullptr));

        FTextureDetail Client;
        Client.LODSetLevels[1] = 2;
        GTextureDetail = &Client;
        // A second package keeps the loaded objects apart from the originals, which are still in
        // memory under Wall.
        UPackage* Copy = UObject::FindOrCreatePackage(nullptr, "WallCopy");
        ASSERT_NE(UObject::LoadPackage(Copy, File.c_str(), LOAD_None), nullptr);
        auto* Loaded = static_cast<UTexture*>(UObject::FindObject(UTexture::StaticClass(), Copy, "Brick"));
        ASSERT_NE(Loaded, nullptr);
        EXPECT_EQ(Loaded->USize, 32);
        EXPECT_EQ(Loaded->LODSet, 1);
        ASSERT_NE(Loaded->Palette, nullptr);
        EXPECT_EQ(Loaded->Palette->GetOuter(), Copy);
        ASSERT_EQ(Loaded->Palette->Colors.Num(), NUM_PAL_COLORS);
        EXPECT_EQ(Loaded->Palette->Colors(3).B, 252);
        EXPECT_EQ(Loaded->Palette->Colors(3).A, 9);
        ASSERT_EQ(Loaded->Mips.Num(), 4);
        for (int32_t i = 0; i < 4; i++)
            EXPECT_EQ(Loaded->Mips(i).Data.Num(), i < 2 ? 0 : (32 >> i) * (32 >> i)) << i;

        FTextureInfo Info;
        Loaded->Lock(Info, 0.0, 0, nullptr);
        for (int32_t i = 0; i < 4; i++)
        {
            ASSERT_EQ(Loaded->Mips(i).Data.Num(), (32 >> i) * (32 >> i)) << i;
            // Index 7 exists even in the smallest mip, which has 4 x 4 = 16 bytes.
            EXPECT_EQ(Info.Mips[i]->DataPtr[7], 10 + i) << i;
        }
        // Client is a local of this function, so the global pointer is cleared before it goes out
        // of scope.
        GTextureDetail = nullptr;
    });
}
}
