// FLIC textures: sizes taken from the animation at load, the play clock (long steps, the loop's
// wrap, play-once with and without the held last frame), the rewind after new mips, and the
// refusal of animations the texture cannot hold. The frames themselves are compared with the
// player decoding the same animation into its own buffers; the player is checked against
// ffmpeg's decoder by the Y3DFlicFfmpeg test.
#include "../../Y3D/Y3DFlicFixture.h"
#include "LazyMemoryArchive.h"
#include "TextureTestSupport.h"

#include <algorithm>
#include <cstring>

#include "CoreGlobals.h"
#include "VoFliTexture.h"

namespace
{
// Frame N (from 1) of the test animations: texel (x, y) = N + x + 2y, so every frame differs
// everywhere; the first frame also sets the whole palette.
FBytes TestFrame(int32_t N, int32_t Width, int32_t Height)
{
    FBytes Texels;
    for (int32_t y = 0; y < Height; y++)
        for (int32_t x = 0; x < Width; x++)
            Texels.push_back(static_cast<uint8_t>(N + x + 2 * y));
    if (N != 1)
        return FlicChunk({FlicSubchunk(16, Texels)});
    FBytes Palette = {1, 0, 0, 0};
    for (int32_t i = 0; i < 256; i++)
        Palette.insert(Palette.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    return FlicChunk({FlicSubchunk(4, Palette), FlicSubchunk(16, Texels)});
}

// The animation's frames and then the loop frame, which shows the first frame again.
FBytes TestAnimation(int32_t Frames, int32_t Width, int32_t Height)
{
    FBytes All;
    for (int32_t N = 1; N <= Frames; N++)
        All = Concat({All, TestFrame(N, Width, Height)});
    return Frames ? Concat({All, TestFrame(1, Width, Height)}) : All;
}

class FFliTextureTest : public FTextureTest
{
protected:
    // A FLIC texture loaded from the stored form of one that holds the animation.
    UFliTexture* Loaded(int32_t Frames, int32_t Width, int32_t Height)
    {
        UFliTexture* Source = MakeFli("Source");
        FY3DMemoryArchive Reader(FlicStream(static_cast<uint16_t>(Frames), static_cast<uint16_t>(Width),
            static_cast<uint16_t>(Height), TestAnimation(Frames, Width, Height)));
        Reader << Source->Flic->Flic;
        EXPECT_FALSE(Reader.IsError());
        FLazyMemoryArchive Saver(62);
        Source->Serialize(Saver);

        UFliTexture* Texture = MakeFli("Loaded");
        FLazyMemoryArchive Ar(Saver.Bytes.data(), Saver.Bytes.size(), 62);
        Texture->Serialize(Ar);
        Texture->PostLoad();
        return Texture;
    }

    UFliTexture* MakeFli(const char* Name)
    {
        auto* Texture = static_cast<UFliTexture*>(Make(UFliTexture::StaticClass(), Name));
        Texture->Flic = static_cast<UY3DFLIC*>(Make(UY3DFLIC::StaticClass(), (std::string(Name) + "Flic").c_str()));
        auto* Palette = static_cast<UPalette*>(Make(UPalette::StaticClass(), (std::string(Name) + "Palette").c_str()));
        for (int32_t i = 0; i < NUM_PAL_COLORS; i++)
            Palette->Colors.AddItem(FColor(0, 0, 0, 0));
        Texture->Palette = Palette;
        return Texture;
    }

    // The frame that the texture shows, told by its first texel.
    static int32_t Shown(UFliTexture* Texture) { return Texture->Mips(0).Data(0); }
};

TEST_F(FFliTextureTest, SizeIsTheNextPowerOfTwo)
{
    UFliTexture* Texture = Loaded(3, 100, 60);
    EXPECT_EQ(Texture->USize, 128);
    EXPECT_EQ(Texture->VSize, 64);
    EXPECT_EQ(Texture->Mips.Num(), 1);
    EXPECT_FLOAT_EQ(Texture->Duration, 0.1f);
    EXPECT_EQ(Texture->TextureFlags & (TF_Realtime | TF_Procedural), TF_Realtime | TF_Procedural);
}

// The animation's frames reach the first mip and the palette as the player alone decodes them.
TEST_F(FFliTextureTest, FramesMatchThePlayer)
{
    const int32_t Width = 100, Height = 60;
    UFliTexture* Texture = Loaded(3, Width, Height);
    FFlicPlayer Reference(TestAnimation(3, Width, Height), Width, Height, 0, 3);
    Texture->Tick(0.0f);
    Reference.Flic.DecodeFrame();
    for (int32_t Frame = 1; Frame <= 4; Frame++)
    {
        for (int32_t y = 0; y < Height; y++)
        {
            const uint8_t* Line = &Texture->Mips(0).Data(y * Texture->USize);
            ASSERT_EQ(FBytes(Line, Line + Width), Reference.Line(y)) << "frame " << Frame << ", line " << y;
        }
        ASSERT_EQ(0, std::memcmp(Texture->Palette->Colors.GetData(), Reference.Palette.data(), 1024));
        Texture->Tick(1.0f / 30);
        Reference.Flic.DecodeFrame();
    }
}

TEST_F(FFliTextureTest, StepLongerThanTheAnimationDoesNotAdvance)
{
    UFliTexture* Texture = Loaded(4, 8, 8);
    Texture->Tick(0.0f);
    EXPECT_EQ(Shown(Texture), 1);
    EXPECT_TRUE(Texture->TextureFlags & TF_Changed);
    Texture->Tick(5.0f);
    EXPECT_EQ(Shown(Texture), 1);
    EXPECT_EQ(Texture->PlayTime, 0.0f);
    EXPECT_FALSE(Texture->TextureFlags & TF_Changed);
}

TEST_F(FFliTextureTest, LoopWrapsAcrossTheEnd)
{
    UFliTexture* Texture = Loaded(60, 8, 8);
    ASSERT_EQ(Texture->Duration, 2.0f);
    Texture->Tick(0.0f);
    Texture->Tick(1.9f);
    const int32_t Before = Texture->LastFrame;
    EXPECT_EQ(Shown(Texture), Before);
    Texture->Tick(0.2f);
    EXPECT_NEAR(Texture->PlayTime, 0.1f, 1e-5f);
    const int32_t After = 1 + static_cast<int32_t>(Texture->PlayTime * 30);
    EXPECT_EQ(Texture->LastFrame, After);
    // Through the last frames and the loop frame to the frame of the new play time.
    EXPECT_EQ(Shown(Texture), After);
    EXPECT_LT(After, Before);
}

TEST_F(FFliTextureTest, PlayOnceStopsHoldingOrWrapping)
{
    for (const int32_t Hold : {1, 0})
    {
        UFliTexture* Texture = Loaded(4, 8, 8);
        Texture->PlayMode = FLIC_PlayOnce;
        Texture->HoldLastFrame = Hold;
        Texture->Tick(0.0f);
        Texture->Tick(0.11f);
        EXPECT_EQ(Shown(Texture), 4);
        Texture->Tick(0.05f);
        EXPECT_EQ(Texture->PlayMode, FLIC_Stopped);
        EXPECT_EQ(Texture->PlayTime, 0.0f);
        EXPECT_EQ(Texture->LastFrame, Hold ? 0 : 1) << "hold " << Hold;
        EXPECT_EQ(Shown(Texture), Hold ? 4 : 1) << "hold " << Hold;
        Texture->Tick(0.05f);
        EXPECT_EQ(Shown(Texture), Hold ? 4 : 1) << "a stopped animation keeps its picture";
    }
}

// The allocator beneath, except that it keeps one block when it is freed and hands it to the
// next request of its size, as a heap's cache of freed blocks does.
class FReusingMalloc : public FMalloc
{
public:
    FReusingMalloc(FMalloc& InInner, void* InBlock, uint32_t InBytes)
        : Inner(InInner), Block(InBlock), Bytes(InBytes)
    {
    }

    void* Malloc(uint32_t Count, const char* Tag) override { return Realloc(nullptr, Count, Tag); }
    void* Realloc(void* Ptr, uint32_t Count, const char* Tag) override
    {
        if (!Ptr && Kept && Count == Bytes)
        {
            Kept = false;
            return Block;
        }
        if (Ptr == Block && Count == 0)
        {
            Kept = true;
            return nullptr;
        }
        return Inner.Realloc(Ptr, Count, Tag);
    }
    void Free(void* Ptr) override { Realloc(Ptr, 0, "Free"); }
    void DumpAllocs() override { Inner.DumpAllocs(); }
    void HeapCheck() override { Inner.HeapCheck(); }
    void Init() override {}
    void Exit() override {}
    int32_t GetCurrentUsed() override { return Inner.GetCurrentUsed(); }

private:
    FMalloc& Inner;
    void* Block;
    uint32_t Bytes;
    bool Kept = false;
};

// New mips start the animation again, in a block of their own or in the one the old first mip
// had, which a heap gives back as often as not.
TEST_F(FFliTextureTest, NewMipsRewindTheAnimation)
{
    for (const bool bSameBlock : {false, true})
    {
        SCOPED_TRACE(bSameBlock ? "in the old first mip's block" : "in a block of their own");
        UFliTexture* Texture = Loaded(4, 8, 8);
        Texture->Tick(0.0f);
        Texture->Tick(0.07f);
        EXPECT_EQ(Shown(Texture), 3);
        uint8_t* const OldTexels = Texture->Mips(0).Data.GetData();
        FMalloc* const Heap = GMalloc;
        FReusingMalloc Reusing(*Heap, OldTexels, static_cast<uint32_t>(Texture->Mips(0).Data.Max()));
        if (bSameBlock)
            GMalloc = &Reusing;
        Texture->Init(8, 8);
        GMalloc = Heap;
        EXPECT_EQ(Texture->Mips(0).Data.GetData() == OldTexels, bSameBlock);
        Texture->Tick(0.0f);
        EXPECT_EQ(Texture->LastFrame, 1);
        EXPECT_EQ(Shown(Texture), 1);
        EXPECT_TRUE(Texture->TextureFlags & TF_Changed);
    }
}

// An animation over the largest side would be written past the first mip; one without frames
// would loop over a duration of 0. Both leave the texture blank.
TEST_F(FFliTextureTest, UnplayableAnimationsStayBlank)
{
    struct FCase
    {
        int32_t Frames, Width, Height, USize;
        bool Warned;
    };
    for (const FCase& Case : {FCase{2, 300, 20, 256, true}, FCase{0, 8, 8, 8, false}})
    {
        Log.Texts.clear();
        Log.Events.clear();
        UFliTexture* Texture = Loaded(Case.Frames, Case.Width, Case.Height);
        EXPECT_EQ(Texture->USize, Case.USize);
        EXPECT_EQ(Texture->Flic->Flic.FrameBuffer == Texture->Mips(0).Data.GetData(), false);
        Texture->Tick(0.0f);
        Texture->Tick(0.01f);
        EXPECT_EQ(Texture->PlayTime, 0.0f);
        EXPECT_FALSE(Texture->TextureFlags & TF_Changed);
        const TArray<uint8_t>& Texels = Texture->Mips(0).Data;
        EXPECT_EQ(std::count(Texels.GetData(), Texels.GetData() + Texels.Num(), 0), Texels.Num());
        const bool Warned = !Log.Texts.empty() && Log.Events.back() == NAME_Warning &&
                            Log.Texts.back().find("FLIC texture Loaded: 300x20") != std::string::npos;
        EXPECT_EQ(Warned, Case.Warned);
    }
}

TEST_F(FFliTextureTest, StoringWithoutAnAnimationIsAnError)
{
    UFliTexture* Texture = MakeFli("Empty");
    Texture->Flic = nullptr;
    FLazyMemoryArchive Saver(62);
    std::string Error;
    try
    {
        Texture->Serialize(Saver);
    }
    catch (const char* Thrown)
    {
        Error = Thrown;
    }
    EXPECT_EQ(Error, "FLIC texture Empty has no animation");
}
}
