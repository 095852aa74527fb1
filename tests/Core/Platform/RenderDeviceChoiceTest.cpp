/*
 * Checks how the choice of render device is put as a question and stored as an answer. Each test
 * seeds or leaves empty the GameRenderDevice key in a fresh config cache, calls one of the three
 * choice functions, and then compares the returned question, or the two device keys and the log
 * lines.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL3/SDL_hints.h>

#include <memory>

#include "Config/VoLocalize.h"
#include "ConfigTestSupport.h"
#include "CoreGlobals.h"
#include "FConfigCacheIni.h"
#include "VoRenderDeviceChoice.h"

using testing::ElementsAre;
using testing::StartsWith;

namespace
{

// The Vulkan device registers its caption so; the test stands in for it.
FLocalizeFallback VulkanCaption;
// Initialising this constant is what makes the registration run, before any test starts; the
// pointer itself is not read again.
[[maybe_unused]] const FLocalizeFallback* const Registered =
    RegisterLocalizeFallback(&VulkanCaption, "VulkanDrv", "VulkanRenderDevice", "ClassCaption", "Vulkan");

constexpr char Vulkan[] = "VulkanDrv.VulkanRenderDevice";

class RenderDeviceChoice : public FConfigTestBase
{
protected:
    // The base fixture comes up first because the config cache is opened on top of it; TearDown
    // undoes the hint and the start flag before the base goes down.
    void SetUp() override
    {
        FConfigTestBase::SetUp();
        OpenConfigCache(true);
        GIsStarted = 1;
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
    }

    void TearDown() override
    {
        SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
        GIsStarted = 0;
        FConfigTestBase::TearDown();
    }

    void Choose(const char* Current) { GConfig->SetString("Engine.Engine", "GameRenderDevice", Current); }
    std::string Key(const char* Name) { return GConfig->GetStr("Engine.Engine", Name); }
};

// Only the Vulkan device can exist on this system.
TEST_F(RenderDeviceChoice, CurrentDeviceInAnyCaseIsTheDefault)
{
    // The stored name differs from the constant only in case, yet the message shows the caption
    // and the default is index 0.
    Choose("vulkandrv.VULKANRENDERDEVICE");
    const FRenderDeviceQuestion Question = MakeRenderDeviceQuestion();
    EXPECT_STREQ(*Question.Message, "Which graphics driver should the game draw with? It uses Vulkan now.");
    ASSERT_EQ(Question.Captions.Num(), 1);
    EXPECT_STREQ(*Question.Captions(0), "Vulkan");
    EXPECT_EQ(Question.DefaultDevice, 0);
}

TEST_F(RenderDeviceChoice, OtherOrNoChoiceHasNoDefault)
{
    struct FCase
    {
        const char* Current;
        const char* Message;
    };
    // A name that matches no device is shown as stored, so an empty one leaves two blanks before
    // "now".
    const FCase Cases[] = {
        {"NullDevice", "Which graphics driver should the game draw with? It uses NullDevice now."},
        {"", "Which graphics driver should the game draw with? It uses  now."},
    };
    for (const FCase& Case : Cases)
    {
        Choose(Case.Current);
        const FRenderDeviceQuestion Question = MakeRenderDeviceQuestion();
        EXPECT_STREQ(*Question.Message, Case.Message);
        EXPECT_EQ(Question.DefaultDevice, INDEX_NONE);
    }
}

TEST_F(RenderDeviceChoice, ChosenDeviceIsWrittenToBothKeys)
{
    ApplyRenderDeviceAnswer(0);
    EXPECT_EQ(Key("GameRenderDevice"), Vulkan);
    EXPECT_EQ(Key("WindowedRenderDevice"), Vulkan);
    EXPECT_THAT(Log().Texts, ElementsAre(std::string("Render device chosen: ") + Vulkan));
    EXPECT_THAT(Log().Events, ElementsAre(NAME_Init));
}

TEST_F(RenderDeviceChoice, CancelChangesNothing)
{
    // Seeding a value other than the Vulkan device lets an unwanted write show up; the windowed
    // key is never set and so reads back empty.
    Choose("NullDevice");
    ApplyRenderDeviceAnswer(-1);
    EXPECT_EQ(Key("GameRenderDevice"), "NullDevice");
    EXPECT_EQ(Key("WindowedRenderDevice"), "");
    EXPECT_THAT(Log().Texts, ElementsAre());
}

TEST_F(RenderDeviceChoice, WithoutDisplayItCannotAsk)
{
    Choose("NullDevice");
    AskForRenderDevice();
    EXPECT_EQ(Key("GameRenderDevice"), "NullDevice");
    EXPECT_EQ(Key("WindowedRenderDevice"), "");
    ASSERT_EQ(Log().Texts.size(), 1u);
    EXPECT_THAT(Log().Texts[0], StartsWith("Can't ask for the render device: "));
    EXPECT_EQ(Log().Events[0], NAME_Init);
}

}
