// The Fire package's classes: their registrations and the places of the members that their
// own code checks against script when it starts a texture.
#include <gtest/gtest.h>

#include <cstring>

#include "VoFireClasses.h"
#include "VoRegistration.h"

namespace
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The expected offsets are written as plain numbers, so adding, moving or resizing a member ahead
// of a checked one fails here.
TEST(FireLayout, CheckedMembersSitWhereScriptLaysThemOut)
{
    // A derived class starts past its base's tail padding, and the fields keep script's
    // alignment: the tail-padding rule on fixed sizes.
    EXPECT_EQ(offsetof(UFractalTexture, UMask), 288u);
    EXPECT_EQ(offsetof(UFractalTexture, DrawPhase), 309u);
    // Equal to the size of UFractalTexture, 312, although DrawPhase sits at 309: the derived
    // fields do not move into the base's tail. DropType below starts at 312 for the same reason.
    EXPECT_EQ(offsetof(UFireTexture, SparkType), 312u);
    EXPECT_EQ(offsetof(UFireTexture, Sparks), 344u);
    EXPECT_EQ(offsetof(UFireTexture, HeatTable), 364u);
    EXPECT_EQ(offsetof(UFireTexture, PressY), 1394u);
    EXPECT_EQ(offsetof(UIceTexture, PrevGlassTexture), 376u);
    EXPECT_EQ(offsetof(UIceTexture, LocalSource), 392u);
    EXPECT_EQ(offsetof(UWaterTexture, DropType), 312u);
    EXPECT_EQ(offsetof(UWaterTexture, Drops), 328u);
    EXPECT_EQ(offsetof(UWaterTexture, SourceFields), 2376u);
    EXPECT_EQ(offsetof(UWaterTexture, SlopeTableKey), 4952u);
    EXPECT_EQ(offsetof(UWaveTexture, BumpMapAngle), 4961u);
    // A multiple of 8, as the pointer needs; its 8 bytes end at 4984, the size expected for the
    // class in the next test.
    EXPECT_EQ(offsetof(UWetTexture, LocalSourceBitmap), 4976u);
}
#pragma GCC diagnostic pop

// Checks what each class was registered with. The sizes are literal numbers, so a change in a
// class's layout cannot pass by changing both sides.
TEST(FireLayout, ClassesCarryThePackageAndTheirSizes)
{
    struct FExpected
    {
        UClass* Class;
        const char* Name;
        int32_t Size;
        // Holds the flag itself or 0, so that it compares directly with the masked ClassFlags.
        uint32_t Abstract;
    };
    for (const FExpected& Expected : {FExpected{UFractalTexture::StaticClass(), "FractalTexture", 312, CLASS_Abstract},
                                      FExpected{UFireTexture::StaticClass(), "FireTexture", 1400, 0},
                                      FExpected{UIceTexture::StaticClass(), "IceTexture", 408, 0},
                                      FExpected{UWaterTexture::StaticClass(), "WaterTexture", 4960, CLASS_Abstract},
                                      FExpected{UWaveTexture::StaticClass(), "WaveTexture", 4968, 0},
                                      FExpected{UWetTexture::StaticClass(), "WetTexture", 4984, 0}})
    {
        EXPECT_EQ(Expected.Class->NativeSize, Expected.Size) << Expected.Name;
        EXPECT_EQ(Expected.Class->ClassFlags & CLASS_Abstract, Expected.Abstract) << Expected.Name;
    }
}

// Walks the whole linked list of slot sizes and checks the entries for three pointers, which must
// take 8 bytes at an alignment of 8. Entries of other classes and properties are passed over.
TEST(FireLayout, ThreeNativePointersTakeEightByteSlots)
{
    int32_t Found = 0;
    for (const FScriptSlotSize* Slot = GScriptSlotSizes; Slot; Slot = Slot->Next)
    {
        // Class and property must match in the same entry, so a property of the same name in
        // another class does not count.
        const bool Fire = (!std::strcmp(Slot->ClassName, "IceTexture") && !std::strcmp(Slot->PropertyName, "LocalSource")) ||
                          (!std::strcmp(Slot->ClassName, "WaterTexture") && !std::strcmp(Slot->PropertyName, "SourceFields")) ||
                          (!std::strcmp(Slot->ClassName, "WetTexture") && !std::strcmp(Slot->PropertyName, "LocalSourceBitmap"));
        if (!Fire)
            continue;
        Found++;
        EXPECT_EQ(Slot->Size, 8) << Slot->PropertyName;
        EXPECT_EQ(Slot->Alignment, 8) << Slot->PropertyName;
    }
    // Without this count the test would pass on an empty list. It also fails when an entry is
    // missing or registered twice, since a duplicate would bring it to 4.
    EXPECT_EQ(Found, 3);
}
}
