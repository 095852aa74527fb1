// The light manager's start and end: the fast tables of square roots, inverse square roots,
// distance falloff, shadow filtering and fog blending, built once and only read afterwards.
#include <cmath>

#include "CoreGlobals.h"
#include "Light/VoLight.h"
#include "Light/VoLightWatch.h"
#include "VoOutputDevice.h"
#include "VoTexture.h"

float LightSqrtTable[2048];
float LightInvSqrtMantissa[1024];
float LightInvSqrtExponent[512];
float LightFalloffTable[NUM_FALLOFF];
uint32_t ShadowFilterTable[128][4];
uint8_t FogBlendTable[128][128];

namespace
{
constexpr uint32_t ONE_BITS = 0x3F800000u;
constexpr uint32_t MANTISSA_STEP = 8192; // one step of a 10-bit mantissa
constexpr int32_t FILTER_DIVISOR = 320;  // the kernel's sum

// The 3 x 3 tent of the shadow filter, one row of eight taps each; the fourth row is empty.
constexpr int32_t FILTER_KERNEL[4][8] = {
    {0, 24, 40, 24, 0, 0, 0, 0},
    {0, 40, 64, 40, 0, 0, 0, 0},
    {0, 24, 40, 24, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

// 1 + m / 1024, from its bits.
float MantissaFloat(int32_t m)
{
    return std::bit_cast<float>(ONE_BITS + static_cast<uint32_t>(m) * MANTISSA_STEP);
}

float PowerOrZero(double Base, double Power)
{
    const double Result = std::pow(Base, Power);
    return std::isnan(Result) ? 0.0f : static_cast<float>(Result);
}

void BuildFogBlendTable()
{
    for (int32_t a = 0; a < 128; a++)
        for (int32_t x = 0; x < 128; x++)
            FogBlendTable[a][x] = static_cast<uint8_t>((127 - a) * x / 127);
}

// The halved-exponent term of each mantissa step: entry m for an odd exponent (times the square
// root of 2), 1024 + m for an even one; both carry 2^-64 so that adding their bits to the
// halved exponent of the argument gives the root.
void BuildSqrtTable()
{
    for (int32_t m = 0; m < 1024; m++)
    {
        const float Root = static_cast<float>(std::sqrt(static_cast<double>(MantissaFloat(m))));
        const float Scaled = std::bit_cast<float>(std::bit_cast<uint32_t>(Root) - 0x20000000u);
        LightSqrtTable[m] = static_cast<float>(std::sqrt(2.0) * Scaled);
        LightSqrtTable[1024 + m] = Scaled + Scaled;
    }
}

// (2b^3 - 3b^2 + 1) / b for the distance fraction b of each index.
void BuildFalloffTable()
{
    for (int32_t j = 0; j < NUM_FALLOFF; j++)
    {
        const float b = static_cast<float>(std::sqrt((j + 1) * 0.000244140625));
        LightFalloffTable[j] = ((b + b) * b * b - b * 3.0f * b + 1.0f) / b;
    }
}

int32_t FilteredShadow(int32_t Pattern, int32_t Row, int32_t Byte)
{
    int32_t Sum = 0;
    for (int32_t k = 0; k < 8; k++)
        Sum += FILTER_KERNEL[Row][k] * ((Pattern >> (Byte + k)) & 1);
    return Sum * 255 / FILTER_DIVISOR;
}

void BuildShadowFilterTable()
{
    for (int32_t Pattern = 0; Pattern < 128; Pattern++)
    {
        for (int32_t Row = 0; Row < 4; Row++)
        {
            uint32_t Word = 0;
            for (int32_t Byte = 0; Byte < 4; Byte++)
            {
                const int32_t Result = FilteredShadow(Pattern, Row, Byte);
                check(Result>=0 && Result<=255);
                Word |= static_cast<uint32_t>(Result) << (Byte * 8);
            }
            ShadowFilterTable[Pattern][Row] = Word;
        }
    }
}
}

void BuildPowerTables(float* Mantissa, float* Exponent, double Power)
{
    for (uint32_t i = 0; i < 512; i++)
        Exponent[i] = PowerOrZero(std::bit_cast<float>((i << 23) & 0x7FFFFFFFu), Power);
    for (int32_t i = 0; i < 1024; i++)
        Mantissa[i] = PowerOrZero(MantissaFloat(i), Power);
}

void FLightManager::Init()
{
    GLight.LightMap = nullptr;
    BuildFogBlendTable();
    BuildSqrtTable();
    BuildPowerTables(LightInvSqrtMantissa, LightInvSqrtExponent, -0.5);
    BuildFalloffTable();
    BuildShadowFilterTable();
    GLight.LockStack.UnlockAll();
    GLightWatch.Clear();
    GLog->Logf(NAME_Init, "Lighting subsystem initialized");
}

void FLightManager::Exit()
{
    GLightWatch.Clear();
    GLog->Logf(NAME_Exit, "Lighting subsystem shut down");
}
