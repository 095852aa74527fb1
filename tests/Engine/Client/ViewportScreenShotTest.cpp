// Screenshots: the BMP file a viewport writes from its device's pixels, checked byte by byte
// here and by independent readers (PIL, ImageMagick), and SHOT's choice of a free name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ToolSupport.h"
#include "ViewportTestSupport.h"

namespace
{
std::vector<uint8_t> FileBytes(const std::filesystem::path& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

uint32_t LongAt(const std::vector<uint8_t>& Bytes, size_t At)
{
    return Bytes[At] | Bytes[At + 1] << 8 | Bytes[At + 2] << 16 | uint32_t(Bytes[At + 3]) << 24;
}

// The pattern bmp_pattern.py checks: red x * 4, green y * 5, blue (x + y) * 3, each pixel in
// the byte order devices read back (blue, green, red, one more).
std::vector<FColor> Pattern(int32_t SizeX, int32_t SizeY)
{
    std::vector<FColor> Pixels;
    for (int32_t Y = 0; Y < SizeY; Y++)
    {
        for (int32_t X = 0; X < SizeX; X++)
        {
            const uint8_t Bgrx[4] = {uint8_t((X + Y) * 3), uint8_t(Y * 5), uint8_t(X * 4), 0xEE};
            FColor Pixel;
            std::memcpy(&Pixel, Bgrx, sizeof(Pixel));
            Pixels.push_back(Pixel);
        }
    }
    return Pixels;
}

const uint8_t* BytesOf(const std::vector<FColor>& Pixels)
{
    return reinterpret_cast<const uint8_t*>(Pixels.data());
}

// ImageMagick's view of a file: its format, the bits of a channel, the channels and the size.
std::string Identify(const char* File)
{
    std::FILE* Pipe = popen((std::string("identify -format '%m %z %[channels] %wx%h' ") + File + " 2>&1").c_str(), "r");
    if (!Pipe)
        return "identify did not start (Debian package imagemagick)";
    char Line[256] = "";
    std::string Printed = std::fgets(Line, sizeof(Line), Pipe) ? Line : "";
    pclose(Pipe);
    return Printed;
}
}

// Rows of 3 bytes a pixel padded to whole words, bottom-up, after 54 bytes of headers.
FRESH_ENGINE_TEST(ViewportScreenShot, AFrameOf32BitsIsA24BitFileOfPaddedRows)
{
    struct FCase
    {
        int32_t SizeX, SizeY;
        uint32_t RowBytes;
    };
    FWorkingFolder Folder;
    for (const FCase& Case : {FCase{1366, 768, 4100}, FCase{64, 48, 192}, FCase{2, 3, 8}})
    {
        FViewportScene Scene;
        Scene.Viewport->SizeX = Case.SizeX;
        Scene.Viewport->SizeY = Case.SizeY;
        Scene.Device->Pattern = Pattern(Case.SizeX, Case.SizeY);
        Scene.Viewport->SaveScreenShot("Frame.bmp", 32);
        const std::vector<uint8_t> Bytes = FileBytes("Frame.bmp");
        ASSERT_EQ(Bytes.size(), 54 + Case.RowBytes * Case.SizeY) << Case.SizeX;
        EXPECT_EQ(Bytes[0], 'B');
        EXPECT_EQ(Bytes[1], 'M');
        EXPECT_EQ(LongAt(Bytes, 2), Bytes.size());
        EXPECT_EQ(LongAt(Bytes, 10), 54u);
        EXPECT_EQ(LongAt(Bytes, 14), 40u);
        EXPECT_EQ(LongAt(Bytes, 18), uint32_t(Case.SizeX));
        EXPECT_EQ(LongAt(Bytes, 22), uint32_t(Case.SizeY));
        EXPECT_EQ(Bytes[28], 24);
        // The top row of the frame is the last row of the file; the padding is zero.
        const size_t LastRow = 54 + Case.RowBytes * (Case.SizeY - 1);
        const uint8_t* TopRight = BytesOf(Scene.Device->Pattern) + 4 * (Case.SizeX - 1);
        EXPECT_EQ(std::vector<uint8_t>(Bytes.begin() + LastRow + 3 * (Case.SizeX - 1), Bytes.begin() + LastRow + 3 * Case.SizeX),
                  std::vector<uint8_t>(TopRight, TopRight + 3));
        for (size_t Pad = 3 * Case.SizeX; Pad < Case.RowBytes; Pad++)
            EXPECT_EQ(Bytes[LastRow + Pad], 0);
    }
}

FRESH_ENGINE_TEST(ViewportScreenShot, IndependentReadersSeeThePattern)
{
    FWorkingFolder Folder;
    FViewportScene Scene;
    Scene.Viewport->SizeX = 64;
    Scene.Viewport->SizeY = 48;
    Scene.Device->Pattern = Pattern(64, 48);
    Scene.Viewport->SaveScreenShot("Pattern.bmp", 32);
    const std::string Shot = (Folder.Folder.Path() / "Pattern.bmp").string();
    EXPECT_EQ(RunTool("bmp_pattern.py", "\"" + Shot + "\" 64 48"), "");
    EXPECT_EQ(Identify(Shot.c_str()), "BMP3 8 srgb 64x48") << "three channels of 8 bits, no alpha: 24 bits";
}

// A 16-bit file holds five bits each of red, green and blue a pixel (the top bit clear, the low
// byte first), in rows of 2 bytes a pixel padded to whole words, bottom-up.
FRESH_ENGINE_TEST(ViewportScreenShot, ASixteenBitFileHoldsFiveBitsAChannel)
{
    struct FCase
    {
        uint8_t Bgrx[4];
        uint16_t Word;
    };
    const FCase Cases[] = {
        {{0xFF, 0x00, 0x00, 0xEE}, 0x001F}, // blue
        {{0x00, 0xFF, 0x00, 0xEE}, 0x03E0}, // green
        {{0x00, 0x00, 0xFF, 0xEE}, 0x7C00}, // red
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0x7FFF}, // white: the top bit stays clear
        {{0x07, 0x08, 0x0F, 0x00}, 0x0420}, // what lies below a step of 8 is dropped
    };
    FWorkingFolder Folder;
    FViewportScene Scene;
    const int32_t SizeX = static_cast<int32_t>(std::size(Cases));
    Scene.Viewport->SizeX = SizeX;
    Scene.Viewport->SizeY = 2;
    Scene.Device->Pattern.assign(SizeX * 2, FColor(0, 0, 0, 0));
    for (int32_t X = 0; X < SizeX; X++)
        std::memcpy(&Scene.Device->Pattern[X], Cases[X].Bgrx, 4); // the top row only
    Scene.Viewport->SaveScreenShot("Sixteen.bmp", 16);
    const std::vector<uint8_t> Bytes = FileBytes("Sixteen.bmp");
    const size_t RowBytes = 12; // 10 bytes padded to 12
    ASSERT_EQ(Bytes.size(), 54u + RowBytes * 2);
    EXPECT_EQ(LongAt(Bytes, 2), Bytes.size());
    EXPECT_EQ(Bytes[28], 16);
    EXPECT_EQ(LongAt(Bytes, 30), 0u) << "no compression";
    for (size_t At = 54; At < 54 + RowBytes; At++)
        EXPECT_EQ(Bytes[At], 0) << "the bottom row, black, comes first";
    const size_t Top = 54 + RowBytes;
    for (int32_t X = 0; X < SizeX; X++)
        EXPECT_EQ(Bytes[Top + 2 * X] | Bytes[Top + 2 * X + 1] << 8, Cases[X].Word) << X;
    EXPECT_EQ(Bytes[Top + 10], 0);
    EXPECT_EQ(Bytes[Top + 11], 0);
}

FRESH_ENGINE_TEST(ViewportScreenShot, AnIndependentReaderSeesTheSixteenBitPattern)
{
    FWorkingFolder Folder;
    FViewportScene Scene;
    Scene.Viewport->SizeX = 63; // rows of 126 bytes, padded
    Scene.Viewport->SizeY = 48;
    Scene.Device->Pattern = Pattern(63, 48);
    Scene.Viewport->SaveScreenShot("Pattern16.bmp", 16);
    const std::string Shot = (Folder.Folder.Path() / "Pattern16.bmp").string();
    EXPECT_EQ(RunTool("bmp_pattern.py", "\"" + Shot + "\" 63 48 16"), "");
}

FRESH_ENGINE_TEST(ViewportScreenShot, ShotTakesTheFirstFreeName)
{
    FWorkingFolder Folder;
    FViewportScene Scene;
    for (int32_t i = 0; i < 4; i++)
        std::ofstream(*FString::Printf("Shot%04i.bmp", i)) << "taken";
    const std::vector<std::string> Logged = LogTextsOf([&] { EXPECT_EQ(Scene.Exec("SHOT"), 1); });
    EXPECT_EQ(Scene.Engine.Object->Draws, 1) << "drawn once before it is read";
    EXPECT_EQ(std::filesystem::file_size("Shot0004.bmp"), 54u + 960 * 240) << "the viewport's 320 x 240";
    EXPECT_EQ(std::filesystem::file_size("Shot0003.bmp"), 5u);
    const std::string Written = (std::filesystem::current_path() / "Shot0004.bmp").string();
    EXPECT_EQ(Logged, std::vector<std::string>{"Screenshot saved as " + Written}) << "the log has the path as it is";
    EXPECT_EQ(Scene.Out.Texts, std::vector<std::string>{"Screenshot saved as Shot0004.bmp"})
        << "the console, whose font has only capitals, is told the file's name";

    Scene.Out.Texts.clear();
    for (int32_t i = 5; i < 256; i++)
        std::ofstream(*FString::Printf("Shot%04i.bmp", i)) << "taken";
    EXPECT_EQ(Scene.Exec("SHOT"), 1);
    EXPECT_EQ(Scene.Engine.Object->Draws, 1) << "all 256 names taken: nothing";
    EXPECT_TRUE(Scene.Out.Texts.empty()) << "and no word";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 256);
}
