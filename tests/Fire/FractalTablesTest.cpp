// The shared tables and random source, against python3's own computation of them.
#include <cstring>
#include <sstream>

#include "FireTestSupport.h"

namespace
{
// The tables restated in python: float32 rounding through struct, the Core's random source,
// then the draws with their stirring of the table.
const char* const PythonTables = R"(
import math, struct, sys
def f32(x): return struct.unpack('<f', struct.pack('<f', x))[0]
seed = %d
def rand():
    global seed
    seed = (seed * 214013 + 2531011) & 0xFFFFFFFF
    return (seed >> 16) & 0x7FFF
sin = []
for i in range(256):
    angle = f32(f32(f32(float(i)) * 0.00390625) * f32(6.2831855))
    sin.append(round(f32(math.sin(angle)) * 127.5 + 127.44999694824219))
tab = [rand() & 255 for i in range(512)]
pos = 0
draws = []
for n in range(%d):
    src = (pos - 128) & 0xFC
    pos = (pos + 4) & 0xFC
    for k in range(4): tab[pos + k] ^= tab[src + k]
    draws.append(tab[src])
print(' '.join(map(str, sin)))
print(' '.join(str(s - 128) for s in sin))
print(' '.join(str(min(s + 32, 255)) for s in sin))
print(' '.join(map(str, draws)))
print(' '.join(map(str, tab)))
print(pos)
)";

// Writes the values as python's ' '.join does, so whole lines compare as strings. Without the cast
// a stream would print uint8_t elements as characters.
template<class T> std::string Join(const T* Values, int32_t Count)
{
    std::ostringstream Out;
    for (int32_t i = 0; i < Count; i++)
        Out << (i ? " " : "") << static_cast<int32_t>(Values[i]);
    return Out.str();
}

TEST(FractalTables, SineTableKeepsItsLandmarks)
{
    BuildFractalTables();
    // The model scales each sine as sin x 127.5 + 127.45 and rounds: 127.45 gives 127 at angle 0,
    // 254.95 gives 255 at a quarter turn, -0.05 gives 0 at three quarters. The signed table is 128
    // lower, the bright one 32 higher and capped at 255.
    EXPECT_EQ(GFractal.SinTab[0], 127);
    EXPECT_EQ(GFractal.SinTab[64], 255);
    EXPECT_EQ(GFractal.SinTab[192], 0);
    EXPECT_EQ(GFractal.SinTabSigned[64], 127);
    EXPECT_EQ(GFractal.SinTabBright[64], 255);
}

TEST(FractalTables, TwoDrawsReadTheSecondHalfAndMoveByFour)
{
    BuildFractalTables();
    // Read before drawing, since each draw also stirs the table. From position 0 the first draw
    // reads at (0 - 128) & 0xFC = 128, the second at 132, which leaves the position at 8.
    const uint8_t At128 = GFractal.RandTab[128];
    const uint8_t At132 = GFractal.RandTab[132];
    EXPECT_EQ(FractalRand(), At128);
    EXPECT_EQ(FractalRand(), At132);
    EXPECT_EQ(GFractal.RandPosition, 8u);
}

TEST(FractalTables, ASecondInitKeepsTheStirredTable)
{
    BuildFractalTables();
    // One draw moves the position to 4 and stirs the table, so a second init that rebuilt them
    // would show in the comparison.
    FractalRand();
    const FFractalTables Before = GFractal;
    InitFractalTables();
    EXPECT_EQ(std::memcmp(&Before, &GFractal, sizeof(GFractal)), 0);
}

TEST(FractalTables, EveryTableAndDrawMatchesPython)
{
    constexpr int32_t Seed = 20261215;
    constexpr int32_t Draws = 700; // past the 256 bytes several times over
    char Program[4096];
    // Fills in the seed, then the draw count. Another percent sign in the python text would have
    // to be doubled.
    std::snprintf(Program, sizeof(Program), PythonTables, Seed, Draws);
    std::istringstream Python(RunToolOnFile("python3", Program, std::strlen(Program)));

    appRandSeed(Seed);
    BuildFractalTables();
    std::vector<uint8_t> Drawn;
    std::string Expected;
    std::getline(Python, Expected);
    EXPECT_EQ(Join(GFractal.SinTab, 256), Expected);
    std::getline(Python, Expected);
    EXPECT_EQ(Join(GFractal.SinTabSigned, 256), Expected);
    std::getline(Python, Expected);
    EXPECT_EQ(Join(GFractal.SinTabBright, 256), Expected);
    // The draws come before the table and position are compared, because the model prints both as
    // its draws left them; the position ends at 700 x 4 mod 256 = 240.
    for (int32_t i = 0; i < Draws; i++)
        Drawn.push_back(FractalRand());
    std::getline(Python, Expected);
    EXPECT_EQ(Join(Drawn.data(), Draws), Expected);
    std::getline(Python, Expected);
    EXPECT_EQ(Join(GFractal.RandTab, 512), Expected);
    std::getline(Python, Expected);
    EXPECT_EQ(std::to_string(GFractal.RandPosition), Expected);
}
}
