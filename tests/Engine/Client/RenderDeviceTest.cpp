// The render device as textures and the renderer see it: its fields in their order after the
// subsystem part, the detail switches a word each, and which of them the ini configures.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "VoRenderDevice.h"

namespace
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
TEST(RenderDevice, FieldsFollowTheSubsystemInOrderWithEachSwitchAWord)
{
    // No padding or further field may slip in between the base part and the first field.
    EXPECT_EQ(offsetof(URenderDevice, Viewport), sizeof(USubsystem));
    const size_t Order[] = {offsetof(URenderDevice, Viewport),           offsetof(URenderDevice, Description),
                            offsetof(URenderDevice, DescFlags),          offsetof(URenderDevice, CapabilityWords),
                            offsetof(URenderDevice, VolumetricLighting), offsetof(URenderDevice, ShinySurfaces),
                            offsetof(URenderDevice, Coronas),            offsetof(URenderDevice, HighDetailActors),
                            offsetof(URenderDevice, CompressedTextures), offsetof(URenderDevice, PrecacheOnFlush),
                            offsetof(URenderDevice, RendererWord),       offsetof(URenderDevice, LoadsTextureData),
                            offsetof(URenderDevice, DetailTextures),     offsetof(URenderDevice, MinLOD)};
    // Offsets must rise strictly, so swapping two of the listed fields fails at the index of the
    // second.
    for (size_t i = 1; i < std::size(Order); i++)
        EXPECT_GT(Order[i], Order[i - 1]) << i;
    EXPECT_EQ(offsetof(URenderDevice, VolumetricLighting), offsetof(URenderDevice, CapabilityWords) + 16);
    // Nine fields run from VolumetricLighting up to MinLOD, and 9 x 4 bytes make 36. Making one of
    // them a bool or a pointer would shift those after it.
    EXPECT_EQ(offsetof(URenderDevice, MinLOD), offsetof(URenderDevice, VolumetricLighting) + 36);
}
#pragma GCC diagnostic pop

TEST(RenderDevice, TheConfiguredFieldsAreTheSevenOfTheClient)
{
    // The schema lists the properties of the class with their flags, here without an object of it.
    const FClassSchema Schema = MakeClassSchema<URenderDevice>();
    std::vector<std::string> Configured;
    for (int32_t i = 0; i < Schema.Count; i++)
    {
        if (Schema.Properties[i].Flags & CPF_Config)
            Configured.push_back(Schema.Properties[i].Name);
    }
    // Compared as a sequence, so the order of the properties counts as well as their names. A
    // field that gains or loses the config flag must be entered here too.
    EXPECT_EQ(Configured, (std::vector<std::string>{"Description", "DescFlags", "VolumetricLighting", "ShinySurfaces",
                                                    "Coronas", "HighDetailActors", "DetailTextures"}));
}
}
