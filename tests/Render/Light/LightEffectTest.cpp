// The light effect routines on small lattices: their edge cases, and every routine with a
// closed form against numpy's float32 recomputation of it (tests/tools/light_oracle.py).
#include <cstdio>
#include <fstream>

#include "FileTestSupport.h"
#include "LightTestSupport.h"
#include "LightVectorForms.h"
#include "State/VoRenderStats.h"
#include "ToolSupport.h"

namespace
{
void WriteCase(std::ostream& Out, uint8_t Effect, const FTestLattice& L)
{
    const AActor& Light = *L.Entry.Actor;
    const FVector Dir = LightDirection(const_cast<AActor&>(Light));
    char Text[1024];
    std::snprintf(Text, sizeof(Text),
                  "%d %.17g %.9g %.9g %.9g %.9g %.9g %.9g %d %d %d %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g "
                  "%.9g %.9g %d %d %d %d %d %d",
                  Effect, GLight.Time, Light.Location.X, Light.Location.Y, Light.Location.Z, Dir.X, Dir.Y, Dir.Z,
                  Light.LightCone, Light.LightPhase, Light.LightPeriod, L.Entry.RRadius, L.Entry.RRadiusMult,
                  L.Entry.PlaneDistance, GLight.LatticeBase.X, GLight.LatticeBase.Y, GLight.LatticeBase.Z,
                  GLight.LatticeStepU.X, GLight.LatticeStepU.Y, GLight.LatticeStepU.Z, GLight.LatticeStepV.X,
                  GLight.LatticeStepV.Y, GLight.LatticeStepV.Z, L.Map.UClamp, L.Map.VClamp, L.Entry.MinU, L.Entry.MaxU,
                  L.Entry.MinV, L.Entry.MaxV);
    Out << Text;
    for (uint8_t Byte : L.Shadows)
        Out << ' ' << int(Byte);
    for (uint8_t Byte : L.Lattice)
        Out << ' ' << int(Byte);
    Out << '\n';
}

// Shadow bytes that vary over the lattice, some of them 0.
void VaryShadows(FTestLattice& L)
{
    for (int32_t v = 0; v < L.Map.VClamp; v++)
        for (int32_t u = 0; u < L.Map.UClamp; u++)
            L.Shadow(u, v) = static_cast<uint8_t>((u * 37 + v * 11) % 9 == 0 ? 0 : 60 + (u * 13 + v * 7) % 190);
}

// One case of the numpy model: Effect over the points from (1, MinV) to the last column but
// one and the last row of a UClamp x VClamp lattice Spacing apart, its shadows varied.
void WriteInnerCase(std::ostream& Out, AActor* Light, uint8_t Effect, int32_t UClamp, int32_t VClamp, float Spacing,
                    int32_t MinV)
{
    FTestLattice L(Light, UClamp, VClamp, Spacing, -5.0f);
    L.Entry.MinU = 1;
    L.Entry.MaxU = UClamp - 1;
    L.Entry.MinV = MinV;
    L.Entry.MaxV = VClamp;
    L.Entry.PlaneDistance = 0.8f;
    VaryShadows(L);
    L.Run(Effect);
    WriteCase(Out, Effect, L);
}

// What the numpy model finds wrong with the cases Write writes ("" when nothing).
template <class F> std::string NumpyModelProblems(F&& Write)
{
    FFileTestFolder Dir;
    const std::filesystem::path File = Dir.Path() / "effects.txt";
    {
        std::ofstream Out(File);
        Write(Out);
    }
    return RunTool("light_oracle.py", "effects \"" + File.string() + "\"");
}
}

RENDER_TEST(LightEffects, AgreeWithTheNumpyModelOfEachRoutine)
{
    FLightScene Scene(Game);
    ALight* Light = Scene.NewLight("Light", FVector(7.5f, -3.25f, 40.0f));
    Light->Rotation = FRotator(-12000, 5000, 0);
    Light->LightCone = 96;
    Light->LightPhase = 17;
    Light->LightPeriod = 40;
    const uint8_t Effects[] = {0, 1, 4, 5, 6, 7, 8, 11, 12, 13, 14, 17, 20, 25};
    const float Times[] = {0.0f, 1.7f, 13.25f};
    EXPECT_EQ(NumpyModelProblems([&](std::ostream& Out) {
                  for (uint8_t Effect : Effects)
                  {
                      for (float Time : Times)
                      {
                          GLight.Time = Time;
                          WriteInnerCase(Out, Light, Effect, 13, 11, 14.0f, 2);
                      }
                  }
              }),
              "");
}

// Rows long enough for the plain routine's blocks of points and their tails, their ends past
// the radius, for the plain and the modulating scale, against the same numpy model in each
// vector form the processor has.
RENDER_TEST(LightEffects, WideLatticesAgreeWithTheNumpyModel)
{
    FLightScene Scene(Game);
    ALight* Light = Scene.NewLight("Light", FVector(-20.5f, 9.25f, 30.0f));
    ForEachLightVectorForm([&] {
        EXPECT_EQ(NumpyModelProblems([&](std::ostream& Out) {
                      for (uint8_t Effect : {0, 20})
                          for (int32_t Width : {16, 17, 33, 47, 70})
                              WriteInnerCase(Out, Light, Effect, Width + 2, 7, 13.0f, 1);
                  }),
                  "");
    });
}

RENDER_TEST(LightEffects, AZeroShadowByteIsDarkForEveryEffect)
{
    FLightScene Scene(Game);
    ALight* Light = Scene.NewLight("Light", FVector(0, 0, 8));
    Light->LightCone = 200;
    Light->Rotation = FRotator(-16384, 0, 0);
    for (uint8_t Effect = 0; Effect < 26; Effect++)
    {
        FTestLattice L(Light, 9, 9, 8.0f);
        L.Shadow(4, 4) = 0;
        L.Shadow(0, 0) = 0;
        L.Run(Effect);
        EXPECT_EQ(L.At(4, 4), 0) << int(Effect);
        EXPECT_EQ(L.At(0, 0), 0) << int(Effect);
        EXPECT_EQ(L.Entry.Modulates, Effect == 20 ? 1 : 0) << int(Effect);
    }
}

RENDER_TEST(LightEffects, EdgeCasesOfThePlainShellSpotAndCylinder)
{
    FLightScene Scene(Game);
    ALight* Light = Scene.NewLight("Light");
    {
        // A point exactly on the light uses the first falloff entry.
        FTestLattice L(Light, 1, 1, 16.0f);
        L.Entry.PlaneDistance = 0.01f;
        L.Run(0);
        EXPECT_EQ(L.At(0, 0), appRoundHalfEven(static_cast<float>(127 * LightFalloffTable[0]) * 0.01f));
    }
    {
        // The shell: r = 0.9 of the radius (275 units) gives s; 0.7 and 1.1 are dark.
        FTestLattice L(Light, 3, 1, 1.0f, 0.0f, 128);
        const float Radius = Light->LightRadiusInUnits();
        GLight.LatticeBase = FVector(0.7f * Radius, 0, 0);
        GLight.LatticeStepU = FVector(0.2f * Radius, 0, 0);
        L.Run(14);
        EXPECT_EQ(L.At(0, 0), 0);
        EXPECT_NEAR(L.At(1, 0), 128, 2) << "the fast root is good to 10 bits";
        EXPECT_EQ(L.At(2, 0), 0);
    }
    {
        // A point so far away that its falloff index overflows the integer range is dark.
        for (uint8_t Effect : {4, 5, 8, 13, 14})
        {
            FTestLattice L(Light, 1, 1, 1.0f, 3.0e6f, 128);
            L.Run(Effect);
            EXPECT_EQ(L.At(0, 0), 0) << int(Effect);
        }
    }
    {
        // A spot of cone 0 is empty.
        Light->LightCone = 0;
        FTestLattice L(Light, 7, 7, 8.0f, -50.0f);
        L.Run(8);
        for (uint8_t Value : L.Lattice)
            EXPECT_EQ(Value, 0);
    }
    {
        // The cylinder ignores height: a point 10000 units above the light is lit.
        FTestLattice L(Light, 1, 1, 1.0f, 10000.0f, 128);
        L.Run(17);
        EXPECT_EQ(L.At(0, 0), RoundDown(128.0f));
        L.Run(0);
        EXPECT_EQ(L.At(0, 0), 0) << "beyond the radius for a plain light";
    }
}

RENDER_TEST(LightEffects, AnEffectPastTheTableActsAsThePlainLight)
{
    FLightScene Scene(Game);
    ALight* Light = Scene.NewLight("Light", FVector(3, 4, 20));
    FTestLattice Plain(Light, 8, 6, 10.0f);
    Plain.Run(0);
    FTestLattice Odd(Light, 8, 6, 10.0f);
    Odd.Run(25);
    EXPECT_EQ(Odd.Lattice, Plain.Lattice);
    EXPECT_EQ(LightEffectOf(25).Routine, LightEffectTable[0].Routine);
    EXPECT_EQ(GRenderStats.EffectCalls > 0, true);
}
