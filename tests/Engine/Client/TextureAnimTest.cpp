// The texture clock: updates, ticks with priming and frame-rate limits, and the animation
// chain's step.
#include "TextureTestSupport.h"

namespace
{
// Drives short animation chains through Update, Tick and NextFrame and checks which frame is
// current afterwards. MakeChain links textures by NextAnimFrame and returns the head, which holds
// the state under test: its current frame, clock, rate limits and accumulator. FramesStepped turns
// the current frame into a count by finding its place in Chain, so it has to follow a MakeChain
// call, and the chain must be longer than the steps counted.
class FTextureAnimTest : public FTextureTest
{
protected:
    // A chain of Count textures; the frames stepped so far are read from the head's current
    // frame (a long chain never wraps within a test).
    UTexture* MakeChain(int32_t Count)
    {
        Chain.clear();
        for (int32_t i = 0; i < Count; i++)
        {
            Chain.push_back(MakeTexture(("Frame" + std::to_string(i)).c_str(), 1, 2));
            if (i > 0)
                Chain[i - 1]->NextAnimFrame = Chain[i];
        }
        return Chain[0];
    }
    int32_t FramesStepped() const
    {
        for (size_t i = 0; i < Chain.size(); i++)
        {
            // A head that has not stepped yet has a null current frame and counts as showing
            // itself, which gives 0.
            if (Chain[i] == (Chain[0]->CurrentAnimFrame ? Chain[0]->CurrentAnimFrame : Chain[0]))
                return static_cast<int32_t>(i);
        }
        // Reached when the current frame is not one of the chain's members, or the chain is empty.
        return -1;
    }

    std::vector<UTexture*> Chain;
};

TEST_F(FTextureAnimTest, AnUpdateAtTheSameTimeChangesNothing)
{
    UTexture* Head = MakeChain(4);
    Head->MaxFrameRate = 0.0f;
    Head->TextureFlags = TF_Realtime;
    // The start time differs from the 2.0 below, so the first update sees time move and the second
    // does not.
    Head->InternalTime = 1.0;
    Head->Update(2.0);
    EXPECT_EQ(FramesStepped(), 1);
    EXPECT_TRUE(Head->TextureFlags & TF_Changed);
    Head->TextureFlags &= ~TF_Changed; // as a device does after uploading
    Head->Update(2.0);
    EXPECT_EQ(FramesStepped(), 1);
    EXPECT_FALSE(Head->TextureFlags & TF_Changed);

    Head->TextureFlags = TF_Changed; // not real-time: an update clears the bit
    Head->Update(2.5);
    EXPECT_FALSE(Head->TextureFlags & TF_Changed);
    EXPECT_EQ(Head->InternalTime, 2.5);
}

struct FTickCase
{
    const char* Name;
    float MaxRate;
    float MinRate;
    std::vector<float> Deltas;
    int32_t Frames;
    float Accumulator;
};

TEST_F(FTextureAnimTest, TicksStepFramesByTheRateLimits)
{
    // At rates 20 and 5 the periods are 0.05 and 0.2 seconds. Two ticks of 0.03 make 0.06, which
    // passes the first period but not the second: one frame, and the rest is dropped. A tick of
    // 0.5 also passes the second: one frame, and 0.2 stays, so 0.001 more is enough for another
    // frame.
    const FTickCase Cases[] = {
        {"rate 0 steps once per tick", 0.0f, 5.0f, {0.0001f, 0.0001f, 0.0001f}, 3, 0.0f},
        {"below one period no frame", 20.0f, 5.0f, {0.03f}, 0, 0.03f},
        {"one period, the rest below the lower rate's period", 20.0f, 5.0f, {0.03f, 0.03f}, 1, 0.0f},
        {"far behind catches up one period", 20.0f, 5.0f, {0.5f}, 1, 0.2f},
        {"and steps again at once", 20.0f, 5.0f, {0.5f, 0.001f}, 2, 0.001f},
        {"1000 frames a second are 100", 1000.0f, 100.0f, {0.005f, 0.005f}, 1, 0.0f},
        {"a negative lower rate is 0.01", 10.0f, -3.0f, {50.0f}, 1, 0.0f},
        {"a negative lower rate far behind", 10.0f, -3.0f, {150.0f}, 1, 50.0f},
    };
    for (const FTickCase& Case : Cases)
    {
        UTexture* Head = MakeChain(8);
        Head->MaxFrameRate = Case.MaxRate;
        Head->MinFrameRate = Case.MinRate;
        for (float Delta : Case.Deltas)
            Head->Tick(Delta);
        EXPECT_EQ(FramesStepped(), Case.Frames) << Case.Name;
        EXPECT_NEAR(Head->FrameAccumulator, Case.Accumulator, 1e-5f) << Case.Name;
    }
}

TEST_F(FTextureAnimTest, PrimingStepsItsFramesOnTheFirstTickOnly)
{
    UTexture* Head = MakeChain(10);
    Head->PrimeCount = 3;
    Head->MaxFrameRate = 20.0f;
    Head->MinFrameRate = 5.0f;
    // 0.01 is below the 0.05 period, and so is the sum of both ticks, so the three frames can come
    // from priming alone.
    Head->Tick(0.01f);
    EXPECT_EQ(FramesStepped(), 3);
    EXPECT_EQ(Head->PrimeDone, 3);
    Head->Tick(0.01f);
    EXPECT_EQ(FramesStepped(), 3);
}

TEST_F(FTextureAnimTest, TheChainCyclesThroughItsMembers)
{
    UTexture* Head = MakeChain(3);
    std::vector<UTexture*> Shown;
    for (int32_t i = 0; i < 6; i++)
    {
        Head->NextFrame();
        Shown.push_back(Head->CurrentAnimFrame);
    }
    EXPECT_EQ(Shown, (std::vector<UTexture*>{Chain[1], Chain[2], Chain[0], Chain[1], Chain[2], Chain[0]}));

    // A chain that points back to its head never shows the head twice in a row.
    Chain[2]->NextAnimFrame = Head;
    Head->CurrentAnimFrame = nullptr;
    Shown.clear();
    for (int32_t i = 0; i < 6; i++)
    {
        Head->NextFrame();
        Shown.push_back(Head->CurrentAnimFrame);
    }
    EXPECT_EQ(Shown, (std::vector<UTexture*>{Chain[1], Chain[2], Chain[0], Chain[1], Chain[2], Chain[0]}));

    UTexture* Alone = MakeTexture("Alone", 1, 2);
    Alone->NextFrame();
    EXPECT_EQ(Alone->CurrentAnimFrame, Alone);
}
}
