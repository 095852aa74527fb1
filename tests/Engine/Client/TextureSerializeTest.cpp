// The stored form of textures: mip records by package version, the mips that a load leaves
// in the package by the client's detail, damaged records, procedural textures, and the fix-ups
// after loading.
#include "LazyMemoryArchive.h"
#include "TextureTestSupport.h"

#include "CoreGlobals.h"

namespace
{
// Writes textures to memory at chosen package versions, reads them back into new ones, and checks
// the bytes, the mips left unloaded and the error texts. Stored makes the bytes, a test may damage
// them, and Load reads them and returns a thrown error as text. Fields that a package would
// restore from tags, such as LODSet, TextureFlags and USize, are set by hand on the new texture
// before Load, since they steer how the mips are read. The last tests leave the archive and check
// the fix-ups after loading, Init, Clear and construction.
class FTextureSerializeTest : public FTextureTest
{
protected:
    void TearDown() override
    {
        // The skip test turns lazy loading on, and a failed assertion can leave it on, so it is
        // reset here for the tests that follow.
        GLazyLoad = 0;
        FTextureTest::TearDown();
    }

    // The texture's stored form at a package version.
    static std::vector<uint8_t> Stored(UTexture* Texture, int32_t Version)
    {
        FLazyMemoryArchive Ar(Version);
        Texture->Serialize(Ar);
        return Ar.Bytes;
    }

    // A new texture read from the bytes through an archive that its mips attach to; the
    // text of the load error, or "".
    std::string Load(UTexture* Into, FLazyMemoryArchive& Ar)
    {
        try
        {
            Into->Serialize(Ar);
        }
        catch (const char* Thrown)
        {
            return Thrown;
        }
        return "";
    }

    // An empty array alone would not tell a skipped mip from one stored without texels; a saved
    // position says there is something left to read.
    static bool Unloaded(const FTextureMip& Mip) { return Mip.Data.Num() == 0 && Mip.Data.SavedPosition > 0; }
};

TEST_F(FTextureSerializeTest, MipRecordsCarryTheirSkipPositionAboveVersion61)
{
    UTexture* Texture = MakeTexture("Stored", 2, 3);
    const std::vector<uint8_t> Old = Stored(Texture, 61);
    const std::vector<uint8_t> New = Stored(Texture, 62);
    // Two mips, each with a skip position of four bytes.
    EXPECT_EQ(New.size(), Old.size() + 8);
    // The last record: skip position, packed count 16, 16 texels, USize, VSize, UBits, VBits.
    const size_t Record = New.size() - (4 + 1 + 16 + 10);
    int32_t SkipTo;
    // The record can start at any byte offset, so the value is copied out rather than read through
    // an int32_t pointer.
    std::memcpy(&SkipTo, &New[Record], 4);
    // The skip position is counted from the start of the archive and points just past the texels,
    // at USize.
    EXPECT_EQ(SkipTo, static_cast<int32_t>(Record + 4 + 1 + 16));

    for (const auto& [Version, Bytes] : {std::pair{61, Old}, std::pair{62, New}})
    {
        FLazyMemoryArchive Ar(Bytes.data(), Bytes.size(), Version);
        UTexture* Loaded = MakeTexture(("Loaded" + std::to_string(Version)).c_str(), 0);
        ASSERT_EQ(Load(Loaded, Ar), "") << Version;
        ASSERT_EQ(Loaded->Mips.Num(), 2) << Version;
        // Reading ends exactly at the last byte, so neither version leaves a field unread.
        EXPECT_EQ(Ar.Tell(), Ar.TotalSize()) << Version;
        for (int32_t i = 0; i < 2; i++)
        {
            const FTextureMip& Mip = Loaded->Mips(i);
            EXPECT_EQ(Mip.USize, 8 >> i) << Version;
            EXPECT_EQ(Mip.VBits, 3 - i) << Version;
            ASSERT_EQ(Mip.Data.Num(), 64 >> (2 * i)) << Version;
            // MakeTexture fills mip i with the value i, which shows that the texels went to the
            // right mip.
            EXPECT_EQ(Mip.Data(0), i) << Version;
        }
    }
}

struct FSkipCase
{
    const char* Name;
    uint8_t LODSet;
    int32_t Detail; // -1: no client
    UBOOL ForceReduce;
    UBOOL LazyLoad;
    // Counted from mip 0, so 2 means that mips 0 and 1 are unloaded and the rest are in memory.
    int32_t Unloaded; // the largest mips left in the package
};

TEST_F(FTextureSerializeTest, LoadingLeavesTheLargestMipsOfTheDetailInThePackage)
{
    // Detail 1 with reduce leaves 1 + 1 = 2 mips. Detail 5 is more than the chain has, and still
    // the smallest mip is loaded. Lazy loading leaves that one too. Reduce does nothing here for
    // LODSet 0, unlike in a lock, where it adds one whatever the LODSet.
    const FSkipCase Cases[] = {
        {"no client loads all", 1, -1, 0, 0, 0},
        {"detail 1 leaves mip 0", 1, 1, 0, 0, 1},
        {"detail 5 leaves all but the last", 1, 5, 0, 0, 3},
        {"reduce adds one for LODSet 1", 1, 1, 1, 0, 2},
        {"reduce adds nothing for LODSet 0", 0, 1, 1, 0, 0},
        {"the skin detail serves LODSet 2", 2, 2, 0, 0, 2},
        {"lazy loading leaves all", 1, 0, 0, 1, 4},
    };
    UTexture* Texture = MakeTexture("Source", 4, 4);
    // Version 61 has no skip positions and version 73 has them; both must leave the same mips
    // behind.
    for (int32_t Version : {61, 73})
    {
        for (const FSkipCase& Case : Cases)
        {
            Texture->LODSet = Case.LODSet;
            const std::vector<uint8_t> Bytes = Stored(Texture, Version);
            GTextureDetail = nullptr;
            if (Case.Detail >= 0)
                SetClient(Case.Detail, Case.Detail, Case.ForceReduce);
            GLazyLoad = Case.LazyLoad;
            // The skipped mips are read from this archive by the locks below, so it and Bytes have
            // to live until the end of the loop body.
            FLazyMemoryArchive Ar(Bytes.data(), Bytes.size(), Version);
            UTexture* Loaded = MakeTexture((std::string("Loaded") + std::to_string(Version) + Case.Name).c_str(), 0);
            Loaded->LODSet = Case.LODSet; // read from the tags before the mips
            ASSERT_EQ(Load(Loaded, Ar), "") << Case.Name;
            ASSERT_EQ(Loaded->Mips.Num(), 4) << Case.Name;
            for (int32_t i = 0; i < 4; i++)
                EXPECT_EQ(Unloaded(Loaded->Mips(i)), i < Case.Unloaded) << Case.Name << " mip " << i << " v" << Version;

            // A lock loads what it uses, unless the device loads texture data itself.
            FDeviceHolder Device;
            Device->LoadsTextureData = 1;
            FTextureInfo Info;
            Loaded->Lock(Info, 0.0, 0, Device.Get());
            // With such a device the lock leaves a skipped mip 0 without data; one that was loaded
            // already still has its pointer.
            EXPECT_EQ(Info.Mips[0]->DataPtr == nullptr, Case.Unloaded > 0) << Case.Name;
            // The same record is locked again without a device, and now the missing texels are
            // read: 256, 64, 16 and 4 bytes.
            Loaded->Lock(Info, 0.0, 0, nullptr);
            for (int32_t i = 0; i < 4; i++)
            {
                ASSERT_EQ(Loaded->Mips(i).Data.Num(), 256 >> (2 * i)) << Case.Name;
                EXPECT_EQ(Info.Mips[i]->DataPtr[0], i) << Case.Name;
            }
        }
    }
}

TEST_F(FTextureSerializeTest, ADamagedMipRecordIsALoadError)
{
    UTexture* Texture = MakeTexture("Whole", 1, 2, TEXF_RGBA8); // 4 x 4 texels of 4 bytes
    const std::vector<uint8_t> Bytes = Stored(Texture, 73);
    // Counted back from the end: skip position, packed count, texels, then USize, VSize and the
    // two bit counts in ten bytes. So USize is 10 bytes from the end, VSize 6, and the packed
    // number of mips is the byte before the record.
    const size_t Record = Bytes.size() - (4 + 2 + 64 + 10); // 64 takes two bytes packed
    struct FDamage
    {
        const char* Name;
        size_t Offset;
        std::vector<uint8_t> Values;
        const char* Error;
    };
    // 5 x 4 texels of 4 bytes need 80 bytes, but 64 are stored. 0x79797979 is 2038004089, and its
    // square times 4 is about 1.66e19, past the signed 64-bit range. In a packed count the first
    // byte gives 6 bits and 0x40 says that more follow: 0x7F, 0x7F is 63 + 127 * 64 = 8191, and
    // 0x3F alone is 63.
    const FDamage Damages[] = {
        {"texels fewer than the sizes need", Bytes.size() - 10, {5, 0, 0, 0}, "Texture mip: 64 bytes cannot hold 5x4 texels of format 5"},
        {"a negative size", Bytes.size() - 6, {0xFF, 0xFF, 0xFF, 0xFF}, "Texture mip: 64 bytes cannot hold 4x-1 texels of format 5"},
        {"sizes whose bytes pass 2^63", Bytes.size() - 10, {0x79, 0x79, 0x79, 0x79, 0x79, 0x79, 0x79, 0x79},
         "Texture mip: 64 bytes cannot hold 2038004089x2038004089 texels of format 5"},
        {"a skip position off the texels' end", Record, {1, 0, 0, 0}, "Texture mip: skip position 1, but its texels end at "},
        {"more texels than the file holds", Record + 4, {0x7F, 0x7F}, "Texture mip: 8191 texel bytes do not fit in the file"},
        {"more mips than the file holds", Record - 1, {0x3F}, "Texture mip chain: 63 mips do not fit in the file"},
    };
    for (const FDamage& Damage : Damages)
    {
        std::vector<uint8_t> Damaged = Bytes;
        // The values overwrite bytes in place, so the file keeps its length and the fields around
        // the damage stay as they were.
        std::copy(Damage.Values.begin(), Damage.Values.end(), Damaged.begin() + Damage.Offset);
        FLazyMemoryArchive Ar(Damaged.data(), Damaged.size(), 73);
        UTexture* Loaded = MakeTexture(Damage.Name, 0, 2, TEXF_RGBA8);
        const std::string Error = Load(Loaded, Ar);
        // Only the start is compared, since the skip position message goes on with an offset.
        EXPECT_EQ(Error.rfind(Damage.Error, 0), 0u) << Damage.Name << ": " << Error;
    }

    // The same texels are enough for 8-bit texels of twice the width.
    std::vector<uint8_t> Wider = Bytes;
    // The low byte of USize. 8 x 4 texels of one byte need 32 of the 64 stored bytes, and having
    // more than needed is no error.
    Wider[Bytes.size() - 10] = 8;
    FLazyMemoryArchive Ar(Wider.data(), Wider.size(), 73);
    EXPECT_EQ(Load(MakeTexture("Wider", 0, 2, TEXF_P8), Ar), "");
}

TEST_F(FTextureSerializeTest, AProceduralTextureStoresNoTexelsAndComesBackZeroed)
{
    UTexture* Fire = MakeTexture("Fire", 1, 3);
    Fire->TextureFlags = TF_Procedural | TF_Realtime;
    const std::vector<uint8_t> Bytes = Stored(Fire, 73);
    // Count, skip position, an empty texel array, the four size fields.
    EXPECT_EQ(Bytes.size(), 1u + 4 + 1 + 10);
    FLazyMemoryArchive Ar(Bytes.data(), Bytes.size(), 73);
    UTexture* Loaded = MakeTexture("Loaded", 0, 3);
    // The flag must be on before the load: it makes the empty stored array come back as 8 x 8
    // zeroed texels.
    Loaded->TextureFlags = TF_Procedural;
    ASSERT_EQ(Load(Loaded, Ar), "");
    ASSERT_EQ(Loaded->Mips.Num(), 1);
    ASSERT_EQ(Loaded->Mips(0).Data.Num(), 64);
    for (int32_t i = 0; i < 64; i++)
        ASSERT_EQ(Loaded->Mips(0).Data(i), 0);

    // The first archive has been read to its end, so the same bytes get a new one.
    FLazyMemoryArchive Huge(Bytes.data(), Bytes.size(), 73);
    UTexture* Damaged = MakeTexture("Damaged", 0, 3);
    Damaged->TextureFlags = TF_Procedural;
    // 8192 x 8192 is 2^26 texels, refused even for the single stored mip.
    Damaged->USize = Damaged->VSize = 1 << 13;
    EXPECT_EQ(Load(Damaged, Huge), "Procedural texture Damaged: 8192x8192 texels are too many");
}

// Every stored mip of a procedural texture is made the texture's whole size: a few bytes of
// mip records must not make the load allocate many times the limit.
TEST_F(FTextureSerializeTest, AProceduralTextureMakesAllItsMipsWithinTheLimit)
{
    UTexture* Fire = MakeTexture("Fire", 2, 3);
    Fire->TextureFlags = TF_Procedural | TF_Realtime;
    const std::vector<uint8_t> Bytes = Stored(Fire, 73);
    FLazyMemoryArchive Ar(Bytes.data(), Bytes.size(), 73);
    UTexture* Within = MakeTexture("Within", 0);
    Within->TextureFlags = TF_Procedural;
    // Two mips of 2048 x 2048 make 2^23 texels together, which is accepted.
    Within->USize = Within->VSize = 1 << 11;
    ASSERT_EQ(Load(Within, Ar), "");
    // Mip 1 has the full 2^22 texels, not a quarter of them as in an ordinary chain.
    EXPECT_EQ(Within->Mips(1).Data.Num(), 1 << 22);

    FLazyMemoryArchive Again(Bytes.data(), Bytes.size(), 73);
    UTexture* Beyond = MakeTexture("Beyond", 0);
    Beyond->TextureFlags = TF_Procedural;
    // Two mips of 4096 x 4096 make 2^25 texels. The message names the number of mips because the
    // total is what counts.
    Beyond->USize = Beyond->VSize = 1 << 12;
    EXPECT_EQ(Load(Beyond, Again), "Procedural texture Beyond: 2 mips of 4096x4096 texels are too many");
}

TEST_F(FTextureSerializeTest, PostLoadGivesAGreyPaletteAndClampsTheUsedPart)
{
    UTexture* Texture = MakeTexture("Loaded", 1, 4);
    // Both ends of the range are tried: -3 rises to 0, and 99 falls to the height of 16.
    Texture->UClamp = -3;
    Texture->VClamp = 99;
    Texture->FrameAccumulator = 2.0f;
    // A fixed clock makes the InternalTime set after loading predictable. It is switched off
    // before the checks, so a failed assertion cannot leave it on for later tests.
    GFixedClockOn = 1;
    GFixedClock = 123.5;
    Texture->SetFlags(RF_NeedPostLoad);
    Texture->RoutePostLoad();
    GFixedClockOn = 0;
    EXPECT_EQ(Texture->UClamp, 0);
    EXPECT_EQ(Texture->VClamp, 16);
    EXPECT_EQ(Texture->FrameAccumulator, 0.0f);
    EXPECT_EQ(Texture->InternalTime, 123.5);
    ASSERT_NE(Texture->Palette, nullptr);
    EXPECT_EQ(Texture->Palette->GetOuter(), Texture->GetOuter());
    ASSERT_EQ(Texture->Palette->Colors.Num(), 256);
    // Entry i is the grey (i, i, i) with alpha 0, so the texel value is the brightness.
    EXPECT_EQ(Texture->Palette->Colors(200).R, 200);
    EXPECT_EQ(Texture->Palette->Colors(200).B, 200);
    EXPECT_EQ(Texture->Palette->Colors(200).A, 0);
}

TEST_F(FTextureSerializeTest, InitMakesOneZeroedMipAndClearZeroesTexels)
{
    UTexture* Texture = MakeTexture("Initialised", 3, 4);
    // Init sizes the texels by the format, so this comes first: 32 x 8 texels of 4 bytes are 1024
    // bytes. The three mips from before are replaced by one.
    Texture->Format = TEXF_RGBA8;
    Texture->Init(32, 8);
    EXPECT_EQ(Texture->USize, 32);
    EXPECT_EQ(Texture->VClamp, 8);
    EXPECT_EQ(Texture->UBits, 5);
    EXPECT_EQ(Texture->VBits, 3);
    ASSERT_EQ(Texture->Mips.Num(), 1);
    EXPECT_EQ(Texture->Mips(0).Data.Num(), 32 * 8 * 4);
    EXPECT_EQ(Texture->Mips(0).USize, 32);

    // A size must be a power of two: 48 & 47 is 32 and 12 & 11 is 8, so both fail. The second call
    // passes a good USize to get as far as the VSize check.
    EXPECT_EQ(FatalErrorOf([&] { Texture->Init(48, 8); }).rfind("Assertion failed: !(USize & (USize-1))", 0), 0u);
    EXPECT_EQ(FatalErrorOf([&] { Texture->Init(8, 12); }).rfind("Assertion failed: !(VSize & (VSize-1))", 0), 0u);

    UTexture* Cleared = MakeTexture("Cleared", 2, 2);
    // Mip 1 is the one to look at, as its texels are 1, while those of mip 0 are 0 from the start.
    // Clear(1) leaves the texels alone and Clear(2) zeroes them.
    Cleared->Clear(1);
    EXPECT_EQ(Cleared->Mips(1).Data(0), 1);
    Cleared->Clear(2);
    EXPECT_EQ(Cleared->Mips(1).Data(0), 0);
}

TEST_F(FTextureSerializeTest, ANewTextureTakesTheConstructorsValues)
{
    // The clock is fixed before the texture is made, because the constructor takes InternalTime
    // from it.
    GFixedClockOn = 1;
    GFixedClock = 7.0;
    UTexture* Texture = MakeTexture("New", 0);
    GFixedClockOn = 0;
    EXPECT_EQ(Texture->InternalTime, 7.0);
    EXPECT_EQ(Texture->MipZero.G, 128);
    EXPECT_EQ(Texture->MaxColor.A, 255);
    EXPECT_EQ(Texture->Diffuse, 1.0f);
    EXPECT_EQ(Texture->Alpha, 0.0f);
    EXPECT_EQ(Texture->TextureScale, 1.0f);
    EXPECT_EQ(Texture->MipMult, 1.0f);
}

// The object system copies a template's values byte for byte, mip array headers included:
// the new texture must start without mips and leave the template's alone, even once it is
// destroyed.
TEST_F(FTextureSerializeTest, ATextureMadeFromATemplateStartsWithoutItsMips)
{
    UTexture* Template = MakeTexture("Template", 3, 3);
    // The template gets a compressed mip as well, so that both array headers have something to
    // copy.
    new (Template->CompMips) FTextureMip(2, 2, 16);
    Template->LODSet = 2;
    auto* Copy = static_cast<UTexture*>(UObject::ConstructObject(UTexture::StaticClass(), TestPackage,
                                                                  FName("Copy"), 0, Template, GError));
    EXPECT_EQ(Copy->Mips.Num(), 0);
    EXPECT_EQ(Copy->CompMips.Num(), 0);
    EXPECT_EQ(Copy->LODSet, 2); // what the constructor leaves is the template's
    // Had the copy kept the template's array headers, destroying it would free the template's
    // mips. The texels are read afterwards to show that they are still there.
    delete Copy;
    ASSERT_EQ(Template->Mips.Num(), 3);
    EXPECT_EQ(Template->CompMips.Num(), 1);
    for (int32_t i = 0; i < 3; i++)
        EXPECT_EQ(Template->Mips(i).Data(0), i);
}
}
