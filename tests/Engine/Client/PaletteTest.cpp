// Palettes: the stored form by package version, the nearest colour and the sharing of
// identical palettes; the colour helpers.
#include "TextureTestSupport.h"

namespace
{
// Adds palettes of known content to the texture fixture, and a way to pass one through an archive
// of a chosen package version.
class FPaletteTest : public FTextureTest
{
protected:
    // Colour i is (i, 255 - i, i / 2, 7), so an entry tells its own index: entry 200 is (200, 55,
    // 100, 7). The alpha of 7 cannot be mistaken for the full 255. A Count of 0 gives an empty
    // palette to load into.
    UPalette* MakePalette(const char* Name, UObject* Outer = nullptr, int32_t Count = NUM_PAL_COLORS)
    {
        auto* Palette = static_cast<UPalette*>(Make(UPalette::StaticClass(), Name, Outer));
        for (int32_t i = 0; i < Count; i++)
            Palette->Colors.AddItem(FColor(i, 255 - i, i / 2, 7));
        return Palette;
    }

    // The palette written and read back at a package version.
    void RoundTrip(UPalette* From, UPalette* To, int32_t Version)
    {
        // One archive serves both directions, so the version that shaped the written bytes is also
        // the one seen when they are read.
        FObjectArchive Ar(Version);
        From->Serialize(Ar);
        // Turns the archive from writing to reading; without it To would be written out instead of
        // filled.
        Ar.StartLoading();
        To->Serialize(Ar);
    }
};

TEST_F(FPaletteTest, OldPackagesGiveEveryColourFullAlpha)
{
    UPalette* Stored = MakePalette("Stored");
    // The two versions lie on either side of the change: 65 gives every colour alpha 255, while 66
    // keeps the stored 7.
    for (const auto& [Version, Alpha] : {std::pair{65, 255}, std::pair{66, 7}})
    {
        UPalette* Loaded = MakePalette(("Loaded" + std::to_string(Version)).c_str(), nullptr, 0);
        RoundTrip(Stored, Loaded, Version);
        // Stops the test on a wrong count, since the checks below index up to the last colour.
        ASSERT_EQ(Loaded->Colors.Num(), NUM_PAL_COLORS);
        EXPECT_EQ(Loaded->Colors(200).R, 200);
        EXPECT_EQ(Loaded->Colors(200).G, 55);
        for (int32_t i = 0; i < NUM_PAL_COLORS; i++)
            ASSERT_EQ(Loaded->Colors(i).A, Alpha) << Version << " " << i;
    }
}

TEST_F(FPaletteTest, APaletteOfFewerThan256ColoursIsRefused)
{
    UPalette* Short = MakePalette("Short", nullptr, 255);
    UPalette* Loaded = MakePalette("Loaded", nullptr, 0);
    std::string Error;
    // A refusal arrives as a thrown string. If nothing is thrown, Error stays empty and the
    // comparison below fails. The message names Loaded, not Short, so it is the reading side that
    // refuses.
    try
    {
        RoundTrip(Short, Loaded, 73);
    }
    catch (const char* Thrown)
    {
        Error = Thrown;
    }
    EXPECT_EQ(Error, "Palette Loaded: 255 colours, fewer than 256");
}

TEST_F(FPaletteTest, BestMatchWeighsGreenMostAndKeepsTheLowestOfEquals)
{
    UPalette* Palette = MakePalette("Match");
    // Black everywhere else, far from the grey searched for, leaves the four entries set below as
    // the sole near matches.
    for (int32_t i = 0; i < NUM_PAL_COLORS; i++)
        Palette->Colors(i) = FColor(0, 0, 0, 0);
    Palette->Colors(10) = FColor(100, 100, 100, 0);
    Palette->Colors(20) = FColor(100, 100, 100, 0);
    Palette->Colors(30) = FColor(110, 100, 100, 0); // red off by 10: 400
    Palette->Colors(40) = FColor(100, 108, 100, 0); // green off by 8: 512
    // The second argument is the index the search starts from, so raising it past each hit
    // uncovers the next best: 10, then its equal 20, then 30, then 40.
    EXPECT_EQ(Palette->BestMatch(FColor(100, 100, 100, 0), 0), 10);
    EXPECT_EQ(Palette->BestMatch(FColor(100, 100, 100, 0), 11), 20);
    // Shows the weights at work: red off by 10 costs 4 x 100 = 400 and green off by 8 costs 8 x 64
    // = 512. Unweighted, entry 40 would win with 64 against 100.
    EXPECT_EQ(Palette->BestMatch(FColor(100, 100, 100, 0), 21), 30);
    EXPECT_EQ(Palette->BestMatch(FColor(100, 100, 100, 0), 31), 40);
    EXPECT_EQ(Palette->BestMatch(FColor(0, 0, 0, 0), 41), 41);
    // With a start of 256 or more there is nothing to search, and the start itself comes back; a
    // caller must not take the result for a valid index then.
    EXPECT_EQ(Palette->BestMatch(FColor(1, 2, 3, 0), 256), 256);
    EXPECT_EQ(Palette->BestMatch(FColor(1, 2, 3, 0), 300), 300);
}

TEST_F(FPaletteTest, AnIdenticalPaletteOfTheSameOuterReplacesANewOne)
{
    UPackage* Other = static_cast<UPackage*>(Make(UPackage::StaticClass(), "OtherPackage"));
    // Same colours as Fresh but in another package, which alone must rule it out.
    UPalette* Elsewhere = MakePalette("Elsewhere", Other);
    UPalette* Fresh = MakePalette("Fresh");
    EXPECT_EQ(Fresh->ReplaceWithIdentical(Fresh), Fresh); // the identical one lives elsewhere
    Elsewhere->Colors(3).A = 8;
    UPalette* Kept = MakePalette("Kept");
    Kept->Colors(3).A = 9;
    EXPECT_EQ(Fresh->ReplaceWithIdentical(Fresh), Fresh); // alpha counts too

    // Now Kept equals Fresh in all four channels and shares its outer, so the replacement takes
    // place.
    Kept->Colors(3).A = 7;
    Log.Texts.clear();
    // Fresh can no longer be found afterwards, so a caller has to go on with the returned palette
    // and drop its old pointer.
    EXPECT_EQ(Fresh->ReplaceWithIdentical(Fresh), Kept);
    EXPECT_EQ(UObject::FindObject(UPalette::StaticClass(), TestPackage, "Fresh"), nullptr);
    EXPECT_EQ(Log.Texts, (std::vector<std::string>{"Replaced palette Fresh with Kept"}));
}

TEST(TextureColor, MakeColorFromPlaneRoundsHalvesToEvenAndHoldsToAByte)
{
    FColor Out;
    // The results agree with channel x 256 - 0.5, rounded and held to 0..255: 0.5 gives 127.5 and
    // so the even 128, 1.0 gives 255.5 and is held to 255, and -0.25 is held to 0.
    MakeColorFromPlane(Out, FPlane(1.0f, 0.5f, -0.25f, 2.0f));
    EXPECT_EQ(Out.R, 255);
    EXPECT_EQ(Out.G, 128);
    EXPECT_EQ(Out.B, 0);
    EXPECT_EQ(Out.A, 255);
    // A channel that is not a number must come out as 0, since converting it to an integer
    // directly is undefined in C++.
    MakeColorFromPlane(Out, FPlane(0.25f, 1.0f / 256.0f, 2.5f / 256.0f, std::nanf("")));
    EXPECT_EQ(Out.R, 64);  // 63.5 rounds to 64
    EXPECT_EQ(Out.G, 0);   // 0.5 rounds to 0
    EXPECT_EQ(Out.B, 2);   // 2.0
    EXPECT_EQ(Out.A, 0);
}

TEST(TextureColor, MakeHueSatColorRampsHueAndGreysWithSaturation)
{
    // A brightness of 0 gives black, whatever the hue.
    const FPlane Black = MakeHueSatColor(40, 0, 0);
    EXPECT_EQ(Black.X, 0.0f);
    EXPECT_EQ(Black.Y, 0.0f);
    EXPECT_EQ(Black.Z, 0.0f);

    // Full brightness gives Bright = 1.4 and Level = 0.98 / 1.193, about 0.82, so the cap of 1 is
    // not reached here.
    const float Bright = static_cast<float>(255 * 1.4 / 255.0);
    const float Level = std::min(1.0f, static_cast<float>(0.7 / (std::sqrt(Bright) + 0.01) * Bright));
    // Hue 171 is one step into the last ramp, where red starts to rise, hence the small X of one
    // 85th.
    const FPlane Blue = MakeHueSatColor(171, 0, 255);
    EXPECT_FLOAT_EQ(Blue.X, Level / 85.0f);
    EXPECT_EQ(Blue.Y, 0.0f);
    EXPECT_FLOAT_EQ(Blue.Z, Level); // 84 / 84
    EXPECT_EQ(Blue.W, 0.0f);

    const FPlane Green = MakeHueSatColor(85, 0, 255);
    EXPECT_EQ(Green.X, 0.0f);
    EXPECT_FLOAT_EQ(Green.Y, Level);

    // A saturation of 255 takes the colour out altogether: the three channels are equal, whatever
    // the hue.
    const FPlane Grey = MakeHueSatColor(100, 255, 128);
    EXPECT_FLOAT_EQ(Grey.X, Grey.Y);
    EXPECT_FLOAT_EQ(Grey.Y, Grey.Z);
    EXPECT_GT(Grey.X, 0.0f);
}
}
