// Fonts: the glyph of a character code by page and index, and the stored form of the pages.
#include "TextureTestSupport.h"

#include <cstring>

#include "CoreGlobals.h"
#include "VoFont.h"

namespace
{
class FFontTest : public FTextureTest
{
protected:
    UFont* MakeFont(const char* Name, int32_t PerPage, int32_t PageCount, int32_t CharactersEach)
    {
        auto* Font = static_cast<UFont*>(Make(UFont::StaticClass(), Name));
        Font->CharactersPerPage = PerPage;
        for (int32_t p = 0; p < PageCount; p++)
        {
            FFontPage& Page = *new (Font->Pages) FFontPage();
            Page.Texture = MakeTexture(("Page" + std::to_string(p)).c_str(), 1, 4);
            for (int32_t i = 0; i < CharactersEach; i++)
                Page.Characters.AddItem(FFontCharacter{i, p, i + 1, 100 + p});
        }
        return Font;
    }

    // The font read back from its stored form into Into; the load error's text, or "".
    std::string RoundTrip(UFont* From, UFont* Into, std::vector<uint8_t>* Bytes = nullptr)
    {
        FObjectArchive Ar;
        From->Serialize(Ar);
        if (Bytes)
            *Bytes = Ar.Bytes;
        Ar.StartLoading();
        return Read(Into, Ar);
    }

    // The bytes of the object part ahead of the pages.
    size_t ObjectPart()
    {
        auto* Empty = static_cast<UFont*>(Make(UFont::StaticClass(), "Empty"));
        FObjectArchive Ar;
        Empty->Serialize(Ar);
        return Ar.Bytes.size() - 1 - 4;
    }

    static std::string Read(UFont* Into, FArchive& Ar)
    {
        try
        {
            Into->Serialize(Ar);
        }
        catch (const char* Thrown)
        {
            return Thrown;
        }
        catch (const std::string& Fatal)
        {
            return "fatal: " + Fatal;
        }
        return "";
    }
};

TEST_F(FFontTest, CodesMapToPagesAndIndicesByCharactersPerPage)
{
    UFont* Whole = MakeFont("Whole", 256, 1, 256);
    const FFontPage* Page = nullptr;
    ASSERT_NE(Whole->FindCharacter(255, &Page), nullptr);
    EXPECT_EQ(Page, &Whole->Pages(0));
    EXPECT_EQ(Whole->FindCharacter(255)->PosU, 255);

    UFont* Split = MakeFont("Split", 64, 2, 3);
    ASSERT_NE(Split->FindCharacter(65, &Page), nullptr);
    EXPECT_EQ(Page, &Split->Pages(1));
    EXPECT_EQ(Split->FindCharacter(65)->PosU, 1);
    EXPECT_EQ(Split->FindCharacter(67), nullptr);  // index 3 of a page of 3
    EXPECT_EQ(Split->FindCharacter(130), nullptr); // page 2 of 2

    Split->CharactersPerPage = 0;
    EXPECT_EQ(Split->FindCharacter(0), nullptr);
}

TEST_F(FFontTest, PagesRoundTripAndReplaceWhatTheFontHeld)
{
    UFont* Stored = MakeFont("Stored", 64, 2, 3);
    UFont* Loaded = MakeFont("Loaded", 128, 3, 7);
    std::vector<uint8_t> Bytes;
    ASSERT_EQ(RoundTrip(Stored, Loaded, &Bytes), "");
    EXPECT_EQ(Loaded->CharactersPerPage, 64);
    ASSERT_EQ(Loaded->Pages.Num(), 2);
    for (int32_t p = 0; p < 2; p++)
    {
        EXPECT_EQ(Loaded->Pages(p).Texture, Stored->Pages(p).Texture);
        ASSERT_EQ(Loaded->Pages(p).Characters.Num(), 3);
        for (int32_t i = 0; i < 3; i++)
        {
            const FFontCharacter& C = Loaded->Pages(p).Characters(i);
            EXPECT_EQ(std::vector<int32_t>({C.PosU, C.PosV, C.USize, C.VSize}),
                      std::vector<int32_t>({i, p, i + 1, 100 + p}));
        }
    }
    // The object part, packed 2, then a page: the reference, packed 3, and 16 bytes a
    // character; the count of characters per page last.
    EXPECT_EQ(Bytes.size(), ObjectPart() + 1 + 2 * (sizeof(UObject*) + 1 + 3 * 16) + 4);
    EXPECT_EQ(GLazyLoad, 0);
}

TEST_F(FFontTest, DamagedFontsAreLoadErrors)
{
    UFont* Stored = MakeFont("Stored", 64, 1, 2);
    UFont* Loaded = MakeFont("Loaded", 64, 0, 0);
    FObjectArchive Ar;
    Stored->Serialize(Ar);

    // Characters per page last: not a power of two.
    FObjectArchive Uneven;
    Uneven.Bytes = Ar.Bytes;
    Uneven.Bytes[Uneven.Bytes.size() - 4] = 48;
    Uneven.StartLoading();
    EXPECT_NE(Read(Loaded, Uneven).find("48 characters per page"), std::string::npos);
    EXPECT_EQ(GLazyLoad, 0);

    // Counts that need more bytes than are left.
    const size_t Pages = ObjectPart(), Characters = Pages + 1 + sizeof(UObject*);
    for (const size_t At : {Pages, Characters})
    {
        FObjectArchive Damaged;
        Damaged.Bytes = Ar.Bytes;
        Damaged.Bytes[At] = 0x3F;
        Damaged.StartLoading();
        EXPECT_NE(Read(Loaded, Damaged), "") << At;
    }

    // A page reference to something other than a texture loads as none.
    FObjectArchive Other;
    Other.Bytes = Ar.Bytes;
    UObject* NotATexture = Loaded;
    std::memcpy(&Other.Bytes[Pages + 1], &NotATexture, sizeof(NotATexture));
    Other.StartLoading();
    ASSERT_EQ(Read(Loaded, Other), "");
    EXPECT_EQ(Loaded->Pages(0).Texture, nullptr);
}
}
