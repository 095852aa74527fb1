// Fire.u as the fixture tool writes it, read by the package reader in a fresh process: its
// classes bind to the compiled-in ones (the reader's layout check passes on each), and
// textures made from the loaded classes take their constructors' and Init's values.
#include <gtest/gtest.h>

#include "../Engine/FixtureGameSupport.h"
#include "VoFireClasses.h"

namespace
{
template<class T> T* MakeOf(const char* Name)
{
    return static_cast<T*>(
        UObject::ConstructObject(T::StaticClass(), UObject::GetTransientPackage(), FName(Name), 0, nullptr, GError));
}

TEST(FirePackage, FireLoadsBoundAndItsTexturesTakeTheirValues)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Fire"), "");
        EXPECT_TRUE(Game.Run.Logged("Bound to Fire.dll"));
        struct FExpected
        {
            UClass* Class;
            const char* Name;
            UClass* Super;
        };
        for (const FExpected& Expected :
             {FExpected{UFractalTexture::StaticClass(), "FractalTexture", UTexture::StaticClass()},
              FExpected{UFireTexture::StaticClass(), "FireTexture", UFractalTexture::StaticClass()},
              FExpected{UIceTexture::StaticClass(), "IceTexture", UFractalTexture::StaticClass()},
              FExpected{UWaterTexture::StaticClass(), "WaterTexture", UFractalTexture::StaticClass()},
              FExpected{UWaveTexture::StaticClass(), "WaveTexture", UWaterTexture::StaticClass()},
              FExpected{UWetTexture::StaticClass(), "WetTexture", UWaterTexture::StaticClass()}})
        {
            SCOPED_TRACE(Expected.Name);
            // The reader found the compiled-in class under its script name and loaded it.
            EXPECT_EQ(UObject::FindObject(UClass::StaticClass(), OUTER_ANY, Expected.Name), Expected.Class);
            EXPECT_FALSE(Expected.Class->GetFlags() & RF_NeedLoad);
            EXPECT_EQ(Expected.Class->GetSuperClass(), Expected.Super);
            EXPECT_EQ(Expected.Class->GetPropertiesSize(), Expected.Class->NativeSize);
        }
        auto* Drop = static_cast<UStruct*>(UObject::FindObject(UStruct::StaticClass(), OUTER_ANY, "Drop"));
        ASSERT_NE(Drop, nullptr);
        EXPECT_EQ(Drop->GetPropertiesSize(), static_cast<int32_t>(sizeof(FDrop)));

        UFireTexture* Fire = MakeOf<UFireTexture>("LoadedFire");
        EXPECT_EQ(Fire->TextureFlags & (TF_Realtime | TF_Procedural), TF_Realtime | TF_Procedural);
        EXPECT_EQ(Fire->HeatTableKey, -1);
        EXPECT_EQ(Fire->HasHoldSparks, 1);
        EXPECT_EQ(Fire->Mips.Num(), 0);
        Fire->Init(64, 32);
        Fire->PostLoad();
        EXPECT_EQ(Fire->SparkType, 4);
        EXPECT_EQ(Fire->Sparks.Num(), 1024);
        EXPECT_EQ(Fire->UMask, 63);
        EXPECT_EQ(Fire->VMask, 31);
        EXPECT_EQ(Fire->HeatTableKey, 220);
        ASSERT_NE(Fire->Palette, nullptr);
        EXPECT_EQ(Fire->Palette->GetOuter(), Fire->GetOuter());

        UWaveTexture* Wave = MakeOf<UWaveTexture>("LoadedWave");
        EXPECT_EQ(Wave->SlopeTableKey, -1);
        EXPECT_EQ(Wave->SourceFields, nullptr);
        EXPECT_EQ(Wave->FieldStepTable[600], 45);   // 300 + 1 - 256
        EXPECT_EQ(Wave->FieldStepTable[1535], 255); // held to a byte
        EXPECT_EQ(MakeOf<UWetTexture>("LoadedWet")->LocalSourceBitmap, nullptr);
        EXPECT_EQ(MakeOf<UIceTexture>("LoadedIce")->LocalSource, nullptr);
    });
}
}
