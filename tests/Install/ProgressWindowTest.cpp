/*
 * Checks the installer's progress display from the inside out: first the status text and bar
 * fraction as plain functions, then one frame drawn in memory and read back pixel by pixel, then
 * whole installs run through RunInstallWithProgress. The install tests share a fixture that makes
 * a small disc, captures what the run logs and compares the installed files. SDL hints choose the
 * video and render drivers, so they must be set before the run starts. Sources that call a hook or
 * throw bring about cancellation and failure at a known point of the copy.
 */
#include "ProgressTestSupport.h"
#include "Run/VoProgressWindow.h"

#include <SDL3/SDL.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;

namespace
{
constexpr uint64_t Megabyte = 1048576;

struct FStatusCase
{
    const char* Status;
    uint64_t BytesCopied;
    uint64_t BytesTotal;
    const char* Line;
};

TEST(ProgressStatusTest, StatusIsCutOrPaddedToFortyCharacters)
{
    // Megabytes are rounded down: one byte short of a megabyte shows as 0, and 5 MB and one byte
    // shows as 5. The count is right-aligned, so a single digit follows the 40 characters of the
    // name after four spaces. The last total is 2^32 + 3 megabytes, of which 32 bits keep 3.
    const FStatusCase Cases[] = {
        {"", 0, 0, "                                            0 of 0 MB"},
        {"Maps/Entry.vxm", Megabyte - 1, 3 * Megabyte, "Maps/Entry.vxm                              0 of 3 MB"},
        {"Textures/AVeryLongTexturePackageName_Ruins.ttx", 5 * Megabyte + 1, 700 * Megabyte,
         "Textures/AVeryLongTexturePackageName_Rui    5 of 700 MB"},
        {"mp3/Theme.mp3", 12345 * Megabyte, 20000 * Megabyte, "mp3/Theme.mp3                            12345 of 20000 MB"},
        {"int/Talk.int", 0, (uint64_t(1) << 32) * Megabyte + 3 * Megabyte, "int/Talk.int                                0 of 3 MB"}, // 32-bit megabytes
    };
    for (const FStatusCase& Case : Cases)
    {
        char Line[256];
        FormatProgressStatus(Line, Case.Status, Case.BytesCopied, Case.BytesTotal);
        EXPECT_STREQ(Line, Case.Line) << Case.Status;
    }
}

// A total of 0 must not be divided by, even when bytes are already counted. The other results,
// 0.25 and 1, are exact in a float, so they can be compared with ==.
TEST(ProgressStatusTest, BarIsEmptyUntilTheTotalIsKnown)
{
    EXPECT_EQ(ProgressFraction(0, 0), 0.0f);
    EXPECT_EQ(ProgressFraction(5 * Megabyte, 0), 0.0f);
    EXPECT_EQ(ProgressFraction(Megabyte, 4 * Megabyte), 0.25f);
    EXPECT_EQ(ProgressFraction(7, 7), 1.0f);
}

// One frame drawn by the software renderer into a surface of the window's size.
class ProgressFrameTest : public testing::Test
{
protected:
    // The renderer draws into this surface, so the surface is declared first and destroyed last.
    SDL_Surface* Surface = SDL_CreateSurface(560, 120, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* Renderer = SDL_CreateSoftwareRenderer(Surface);
    // It has no source and is never run; it only carries the status and the byte counts to the
    // drawing code.
    FInstall Install{nullptr, {}, ""};

    void SetUp() override { ASSERT_NE(Renderer, nullptr) << SDL_GetError(); }

    void TearDown() override
    {
        SDL_DestroyRenderer(Renderer);
        SDL_DestroySurface(Surface);
    }

    // The tests read the surface right after this call. SDL queues draw commands, so they rely on
    // DrawProgressFrame having flushed them by the time it returns.
    void Draw(const char* Status, uint64_t Copied, uint64_t Total)
    {
        Install.SetStatus(Status);
        Install.BytesCopied = Copied;
        Install.BytesTotal = Total;
        DrawProgressFrame(Renderer, Install);
    }

    SDL_Color Pixel(int X, int Y) const
    {
        // A failed read leaves 0,0,0,0, a colour that none of the checks expects.
        SDL_Color Colour{};
        SDL_ReadSurfacePixel(Surface, X, Y, &Colour.r, &Colour.g, &Colour.b, &Colour.a);
        return Colour;
    }

    static std::string Name(SDL_Color Colour)
    {
        return std::to_string(Colour.r) + "," + std::to_string(Colour.g) + "," + std::to_string(Colour.b) + "," + std::to_string(Colour.a);
    }

    std::string ColourAt(int X, int Y) const { return Name(Pixel(X, Y)); }

    // The 8 x 8 character cells of a text line from x 20 on: "#" where a cell holds ink of the
    // text colour, " " where it holds only background; "?" for any other colour.
    std::string InkOfLine(int Y) const
    {
        std::string Cells;
        // Only whole cells are read: the last one starts at x 548 and ends at 555, which makes 67
        // cells.
        for (int Left = 20; Left + 8 <= 560; Left += 8)
        {
            char Cell = ' ';
            for (int X = Left; X < Left + 8; X++)
            {
                for (int Row = Y; Row < Y + 8; Row++)
                {
                    std::string Colour = ColourAt(X, Row);
                    // A "?" stays for the rest of the cell, so a single pixel of a foreign colour
                    // shows in the result.
                    if (Colour == "230,230,230,255")
                        Cell = Cell == '?' ? '?' : '#';
                    else if (Colour != "16,20,32,255")
                        Cell = '?';
                }
            }
            Cells.push_back(Cell);
        }
        // Blank cells after the text are cut, as the expected texts have no spaces at their end.
        while (!Cells.empty() && Cells.back() == ' ')
            Cells.pop_back();
        return Cells;
    }

    // The pattern InkOfLine should give for a text. It compares the place and length of words, not
    // the shapes of letters, and counts one cell for each byte, so it suits ASCII text only.
    static std::string InkOf(const std::string& Text)
    {
        std::string Cells;
        for (char Character : Text)
            Cells.push_back(Character == ' ' ? ' ' : '#');
        return Cells;
    }
};

TEST_F(ProgressFrameTest, DrawsTheTextLinesAndTheBar)
{
    Draw("Textures/AVeryLongTexturePackageName_Ruins.ttx", Megabyte, 4 * Megabyte);

    EXPECT_EQ(ColourAt(2, 2), "16,20,32,255");
    EXPECT_EQ(ColourAt(559, 119), "16,20,32,255");
    EXPECT_EQ(InkOfLine(16), InkOf("Installing Orvane: Kessiril - The Umbrine"));
    EXPECT_EQ(InkOfLine(32), InkOf("from your disc. This takes a minute or two."));
    EXPECT_EQ(InkOfLine(88), InkOf("Textures/AVeryLongTexturePackageName_Rui    1 of 4 MB"));

    // A quarter of 520 pixels: x 20 to 149 filled, the rest of the bar's background to 539.
    for (int Y : {56, 75})
    {
        EXPECT_EQ(ColourAt(20, Y), "232,170,60,255");
        EXPECT_EQ(ColourAt(149, Y), "232,170,60,255");
        EXPECT_EQ(ColourAt(150, Y), "60,66,84,255");
        EXPECT_EQ(ColourAt(539, Y), "60,66,84,255");
        EXPECT_EQ(ColourAt(19, Y), "16,20,32,255");
        EXPECT_EQ(ColourAt(540, Y), "16,20,32,255");
    }
    // Rows 56 and 75 above are the first and last of the bar; the rows just outside it must be
    // background.
    EXPECT_EQ(ColourAt(20, 55), "16,20,32,255");
    EXPECT_EQ(ColourAt(20, 76), "16,20,32,255");
}

TEST_F(ProgressFrameTest, EmptyBarAndZerosBeforeTheTotalIsKnown)
{
    Draw("Maps/A.vxm", 0, 0);

    EXPECT_EQ(InkOfLine(88), InkOf("Maps/A.vxm                                  0 of 0 MB"));
    EXPECT_EQ(ColourAt(20, 60), "60,66,84,255");
    EXPECT_EQ(ColourAt(539, 60), "60,66,84,255");
}

// Hands everything on to a folder source and calls a hook before the first read of a file.
class FHookedSource : public FInstallSource
{
public:
    FHookedSource(std::unique_ptr<FInstallSource> InInner, std::function<void()> InBeforeFirstRead)
        : Inner(std::move(InInner)), BeforeFirstRead(std::move(InBeforeFirstRead))
    {
    }

    bool ListFiles(const std::string& Path, std::vector<FSourceEntry>& Entries) override { return Inner->ListFiles(Path, Entries); }
    std::string Describe() const override { return Inner->Describe(); }

    // A file that the inner source can't open stays a null pointer, so the installer sees the same
    // failure as without the wrapper.
    std::unique_ptr<FSourceFile> OpenFile(const std::string& Path) override
    {
        std::unique_ptr<FSourceFile> File = Inner->OpenFile(Path);
        if (!File)
            return nullptr;
        return std::make_unique<FHookedFile>(std::move(File), *this);
    }

private:
    class FHookedFile : public FSourceFile
    {
    public:
        FHookedFile(std::unique_ptr<FSourceFile> InFile, FHookedSource& InOwner) : File(std::move(InFile)), Owner(InOwner) {}
        uint64_t Size() const override { return File->Size(); }
        uint64_t Read(uint64_t Offset, void* Buffer, uint64_t Count) override
        {
            // The hook belongs to the source, so it runs once for all its files together. It is
            // taken out before it is called, and it runs on the reading thread, which holds up the
            // copy until the hook returns.
            if (Owner.BeforeFirstRead)
                std::exchange(Owner.BeforeFirstRead, nullptr)();
            return File->Read(Offset, Buffer, Count);
        }

    private:
        std::unique_ptr<FSourceFile> File;
        // A reference only: the source must outlive the files it opened.
        FHookedSource& Owner;
    };

    std::unique_ptr<FInstallSource> Inner;
    std::function<void()> BeforeFirstRead;
};

// Installs a small disc from a folder through the window.
class ProgressRunTest : public testing::Test
{
protected:
    // Declared first, as the disc and game folders below are made from its path.
    FTempFolder Temp;
    FTestDisc Disc{Temp.Path() / "Disc"};
    std::filesystem::path Game = Temp.Path() / "Game";
    std::unique_ptr<FInstallSource> Source;
    std::string Described; // the source's description, also once a wrapper owns it
    std::string Log;
    // Negative until a run has returned its duration, so Messages fails when it is called without
    // one.
    double Seconds = -1.0;

    void SetUp() override
    {
        Disc.Add("Maps/Entry.vxm", RandomBytes(3000, 1));
        Disc.Add("Sounds/Wind.tqx", RandomBytes(100000, 2));
        std::string ErrorText;
        Source = OpenInstallSource(Disc.Path(), ErrorText);
        ASSERT_NE(Source, nullptr) << ErrorText;
        // Taken here because the event tests move Source into a wrapper before they build the
        // expected log.
        Described = Source->Describe();
    }

    // The log is read from stdout, so the capture spans exactly the run. The run must not return
    // before the install is done, whether it succeeded, failed or was stopped.
    void Run(FInstall& Install)
    {
        testing::internal::CaptureStdout();
        Seconds = RunInstallWithProgress(Install);
        Log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(Install.bDone);
    }

    // What the run logged: the entry logs the duration once the marker is written, so the run
    // itself never claims to be through.
    std::string Messages() const
    {
        EXPECT_GE(Seconds, 0.0);
        EXPECT_THAT(Log, Not(HasSubstr("The install took")));
        return Log;
    }

    // The whole log of a good run. The disc's 3000 + 100000 bytes are less than a megabyte, hence
    // "0 MB".
    std::string Installed() const
    {
        return "Install: Installing 2 files (0 MB) from " + Described + "\nInstall: Installed and checked 2 files\n";
    }

    void ExpectInstalled(FInstall& Install)
    {
        EXPECT_TRUE(Install.bResult) << Install.Error;
        EXPECT_EQ(Install.Error, "");
        // Compared with == inside EXPECT_TRUE so that a mismatch prints the path and not the
        // random bytes.
        for (const auto& [Path, Bytes] : Disc.Files())
            EXPECT_TRUE(ReadWholeFile(Game / Path) == Bytes) << Path;
    }
};

TEST_F(ProgressRunTest, InstallsBehindTheWindow)
{
    FScopedHint Driver(SDL_HINT_VIDEO_DRIVER, "dummy");
    FInstall Install(Source.get(), Game, Disc.Manifest());
    Run(Install);
    ExpectInstalled(Install);
    EXPECT_EQ(Messages(), Installed());
}

// SDL has no video driver of this name, so no window can open. The log must equal that of a normal
// run, with no line about the missing window.
TEST_F(ProgressRunTest, WithoutADisplayInstallsAllTheSame)
{
    FScopedHint Driver(SDL_HINT_VIDEO_DRIVER, "no-such-display");
    FInstall Install(Source.get(), Game, Disc.Manifest());
    Run(Install);
    ExpectInstalled(Install);
    EXPECT_EQ(Messages(), Installed());
}

TEST_F(ProgressRunTest, WithoutARendererLogsItAndInstalls)
{
    FScopedHint Driver(SDL_HINT_VIDEO_DRIVER, "dummy");
    FScopedHint Renderer(SDL_HINT_RENDER_DRIVER, "no-such-renderer");
    FInstall Install(Source.get(), Game, Disc.Manifest());
    Run(Install);
    ExpectInstalled(Install);
    const std::string Logged = Messages();
    // The reason is SDL's own text, so it only has to be there and stay on one line. The pattern
    // must match the whole log, hence the ".*" for the lines that follow.
    EXPECT_THAT(Logged, MatchesRegex("Install: No progress window: [^\n]+\n.*"));
    EXPECT_THAT(Logged, testing::EndsWith("\n" + Installed()));
}

struct FEventCase
{
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* Name;
    SDL_EventType Type;
    bool bCancels;
};

class ProgressEventTest : public ProgressRunTest, public testing::WithParamInterface<FEventCase>
{
};

// The event arrives while the first file is being copied; the worker goes on only once the
// window's loop has taken it.
TEST_P(ProgressEventTest, QuitAndCloseRequestCancelOtherEventsDont)
{
    FScopedHint Driver(SDL_HINT_VIDEO_DRIVER, "dummy");
    // The hook needs the install and the install needs the hooked source, so the hook goes through
    // this pointer, which is set before the run starts.
    FInstall* Running = nullptr;
    bool bCancelSeen = false;
    FHookedSource Hooked(std::move(Source), [&] {
        EXPECT_TRUE(PushEventAndWaitUntilTaken(GetParam().Type));
        bCancelSeen = Running->bCancel;
    });
    FInstall Install(&Hooked, Game, Disc.Manifest());
    Running = &Install;
    Run(Install);

    EXPECT_EQ(bCancelSeen, GetParam().bCancels);
    EXPECT_EQ(Install.bResult, !GetParam().bCancels);
    EXPECT_EQ(Install.Error, GetParam().bCancels ? "The installation was stopped." : "");
    // A stopped run logs only that it began: the expected log is cut after its first line break.
    EXPECT_EQ(Messages(), GetParam().bCancels ? Installed().substr(0, Installed().find('\n') + 1) : Installed());
    // Neither a stopped nor a finished run may leave the partial copy of the first file behind.
    EXPECT_FALSE(std::filesystem::exists(Game / "Maps/Entry.vxm.part"));
}

INSTANTIATE_TEST_SUITE_P(Events, ProgressEventTest,
                         testing::Values(FEventCase{"Quit", SDL_EVENT_QUIT, true}, FEventCase{"CloseRequest", SDL_EVENT_WINDOW_CLOSE_REQUESTED, true},
                                         FEventCase{"KeyDown", SDL_EVENT_KEY_DOWN, false}, FEventCase{"Minimized", SDL_EVENT_WINDOW_MINIMIZED, false}),
                         [](const testing::TestParamInfo<FEventCase>& Info) { return std::string(Info.param.Name); });

// A source that throws is a failed run, not the end of the process.
class FThrowingSource : public FInstallSource
{
public:
    bool ListFiles(const std::string&, std::vector<FSourceEntry>&) override { return false; }
    std::unique_ptr<FSourceFile> OpenFile(const std::string&) override { throw std::runtime_error("the drive went away"); }
    std::string Describe() const override { return "a drive"; }
};

// The exception's text ends up inside the error message shown to the user. The empty log shows
// that the run failed before it announced the files it would install.
TEST_F(ProgressRunTest, AnExceptionOfTheRunFailsIt)
{
    FScopedHint Driver(SDL_HINT_VIDEO_DRIVER, "dummy");
    FThrowingSource Throwing;
    FInstall Install(&Throwing, Game, Disc.Manifest());
    Run(Install);
    EXPECT_FALSE(Install.bResult);
    EXPECT_EQ(Install.Error, "The installation failed: the drive went away.");
    EXPECT_EQ(Messages(), "");
}
} // namespace
