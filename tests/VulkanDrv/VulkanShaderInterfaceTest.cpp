// The built-in modules read through spirv-dis (Debian's spirv-tools), checked against the C++
// records they share with the device: the vertex stream, the scene constants, the sets, the
// values between the stages, and the two instructions the computations depend on.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Pipelines/VoPipelineState.h"
#include "Shaders/VoShaderModules.h"
#include "Trace/VoTraceTables.h"

namespace
{
// The disassembly of a module, with the ids by their debug names.
struct FDisassembly
{
    // Everything spirv-dis printed, searched as plain text by all the queries below. It stays
    // empty when the tool gave no output.
    std::string Text;

    // A plain substring search, not a regex, so percent signs and quotes stand for themselves. An
    // empty Text makes every EXPECT_FALSE on it pass, which is why Disassemble reports an empty
    // result itself.
    bool Has(const std::string& Line) const { return Text.find(Line) != std::string::npos; }
    // The decoration's value of a named variable, -1 when it has none.
    int32_t Decoration(const std::string& Name, const std::string& Kind) const
    {
        std::smatch Match;
        // The name goes into the pattern unescaped, so it must be a plain identifier. The percent
        // sign before it and the space after it make it match whole: "TexCoord" finds neither
        // %InTexCoord nor a suffixed %TexCoord_0. The line "OpDecorate %InTexCoord Location 1"
        // gives 1.
        const std::regex Pattern("OpDecorate %" + Name + " " + Kind + " (\\d+)");
        return std::regex_search(Text, Match, Pattern) ? std::stoi(Match[1]) : -1;
    }
    // The byte offset of one member of a block, -1 when the member has none. It reads the exact
    // type name only; LaidOut is the one that also takes the suffixed repeats.
    int32_t MemberOffset(const std::string& Block, int32_t Member) const
    {
        std::smatch Match;
        const std::regex Pattern("OpMemberDecorate %" + Block + " " + std::to_string(Member) + " Offset (\\d+)");
        return std::regex_search(Text, Match, Pattern) ? std::stoi(Match[1]) : -1;
    }
    // The offsets of every laid-out struct type of the name (spirv-dis suffixes repeats with _N):
    // one list a type, member by member.
    std::vector<std::vector<int32_t>> LaidOut(const std::string& Struct) const
    {
        // Type name to member number to offset. The inner map sorts by number, not by text or by
        // the order of the lines, so member 10 follows member 9; a record of fourteen members
        // depends on that.
        std::map<std::string, std::map<int32_t, int32_t>> Types;
        // The optional suffix takes in Name and Name_0, and the space after it keeps out longer
        // names that merely begin the same way. A type without Offset decorations doesn't appear
        // in the result at all.
        const std::regex Pattern("OpMemberDecorate %(" + Struct + "(?:_\\d+)?) (\\d+) Offset (\\d+)");
        for (std::sregex_iterator It(Text.begin(), Text.end(), Pattern), End; It != End; ++It)
            Types[(*It)[1]][std::stoi((*It)[2])] = std::stoi((*It)[3]);
        std::vector<std::vector<int32_t>> Result;
        for (const auto& [Name, Members] : Types)
        {
            Result.emplace_back();
            // Only the offsets are kept, packed together. A member without an offset would
            // therefore shorten the list rather than leave a gap, and the caller has to compare
            // the sizes first.
            for (const auto& [Member, Offset] : Members)
                Result.back().push_back(Offset);
        }
        return Result;
    }
    // The strides of the runtime arrays of a struct type of the name.
    std::vector<int32_t> RuntimeStrides(const std::string& Struct) const
    {
        std::vector<int32_t> Result;
        // spirv-dis names an unsized array after its element, as in %_runtimearr_TraceInstance,
        // again with _N on repeats. One stride is returned for each decoration found, and none
        // when no such array exists.
        const std::regex Pattern("OpDecorate %_runtimearr_" + Struct + "(?:_\\d+)? ArrayStride (\\d+)");
        for (std::sregex_iterator It(Text.begin(), Text.end(), Pattern), End; It != End; ++It)
            Result.push_back(std::stoi((*It)[1]));
        return Result;
    }
    // The type a named variable points to, as spirv-dis names it (v4float, float ...).
    std::string PointeeOf(const std::string& Name) const
    {
        std::smatch Match;
        // The variable's pointer type carries the answer in its name: "%InPosition = OpVariable
        // %_ptr_Input_v4float Input" gives "v4float". Group 1 is the storage class, so the type is
        // group 2. A variable of another storage class, or a missing one, gives an empty string.
        if (!std::regex_search(Text, Match, std::regex("%" + Name + " = OpVariable %_ptr_(Input|Output)_(\\w+)")))
            return "";
        return Match[2];
    }
};

// Writes the module's words to a temporary file, runs spirv-dis on it and collects what it prints.
// Each call starts a process, so a test that asks a module many questions should keep the result.
FDisassembly Disassemble(const FSpirvModule& Module)
{
    // The process id keeps test processes running side by side from overwriting each other's file.
    // Within one process the name is reused, which works because each call removes the file before
    // it returns.
    const std::filesystem::path File = std::filesystem::temp_directory_path() /
                                       ("vo_spirv_" + std::to_string(getpid()) + ".spv");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // spirv-dis opens the file. Bytes is a size in bytes, not in words.
    std::ofstream(File, std::ios::binary).write(reinterpret_cast<const char*>(Module.Words), std::streamsize(Module.Bytes));
    FDisassembly Result;
    if (FILE* Pipe = popen((std::string(TARVEX_SPIRV_DIS) + " " + File.string()).c_str(), "r"))
    {
        char Buffer[4096];
        // fread returns 0 at the end of the output or on an error, and either ends the loop. A
        // block may end in the middle of a line, so the pieces are joined before anything is
        // searched.
        while (size_t Read = fread(Buffer, 1, sizeof(Buffer), Pipe))
            Result.Text.append(Buffer, Read);
        pclose(Pipe);
    }
    std::filesystem::remove(File);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function has to return one. The caller goes on with the empty text.
    EXPECT_FALSE(Result.Text.empty()) << "spirv-dis gave nothing: install Debian's spirv-tools (scripts/setup does)";
    return Result;
}

// What one shader input should be: its name in the shader, its place and size in FHardwareVertex,
// and the format the device declares for it.
struct FVertexInput
{
    const char* Name;
    size_t Offset, Bytes;
    VkFormat Format;
};
}

// Three descriptions of one vertex have to agree: the C++ record, the attribute table given to
// Vulkan, and the inputs the shader declares. A change to one of them needs the same change in the
// other two.
TEST(VulkanShaderInterface, VertexInputsAreTheHardwareVertex)
{
    const FDisassembly Vertex = Disassemble(GMainVertexSpirv);
    // A row's index is its location, so the order of the rows matters and not just their content.
    const FVertexInput Inputs[] = {
        {"InPosition", offsetof(FHardwareVertex, Position), sizeof(FHardwareVertex::Position), VK_FORMAT_R32G32B32A32_SFLOAT},
        {"InTexCoord", offsetof(FHardwareVertex, TexCoord), sizeof(FHardwareVertex::TexCoord), VK_FORMAT_R32G32B32A32_SFLOAT},
        {"InDiffuse", offsetof(FHardwareVertex, Diffuse), sizeof(FHardwareVertex::Diffuse), VK_FORMAT_B8G8R8A8_UNORM},
        {"InSpecular", offsetof(FHardwareVertex, Specular), sizeof(FHardwareVertex::Specular), VK_FORMAT_B8G8R8A8_UNORM},
        {"InTraceShares", offsetof(FHardwareVertex, TraceShares), sizeof(FHardwareVertex::TraceShares), VK_FORMAT_R32G32B32A32_SFLOAT},
        {"InTraceShort", offsetof(FHardwareVertex, TraceShort), sizeof(FHardwareVertex::TraceShort), VK_FORMAT_R32G32B32A32_SFLOAT},
        {"InOver", offsetof(FHardwareVertex, Over), sizeof(FHardwareVertex::Over), VK_FORMAT_B8G8R8A8_UNORM},
    };
    // The bound comes from the device's count while the table has seven rows, so a new attribute
    // needs a row here as well.
    for (uint32_t Location = 0; Location < VERTEX_ATTRIBUTE_COUNT; Location++)
    {
        const FVertexInput& Input = Inputs[Location];
        const VkVertexInputAttributeDescription& Attribute = GVulkanVertexAttributes[Location];
        EXPECT_EQ(Vertex.Decoration(Input.Name, "Location"), int32_t(Location)) << Input.Name;
        EXPECT_EQ(Vertex.PointeeOf(Input.Name), "v4float") << Input.Name; // every format reads as four floats
        EXPECT_EQ(Attribute.location, Location);
        EXPECT_EQ(Attribute.binding, 0u);
        EXPECT_EQ(Attribute.offset, Input.Offset) << Input.Name;
        EXPECT_EQ(Attribute.format, Input.Format) << Input.Name;
        // A packed colour is four bytes and the other format is four 32-bit floats, 16 bytes. This
        // catches a field whose size no longer suits its format even though its offset is still
        // right.
        EXPECT_EQ(Input.Bytes, Input.Format == VK_FORMAT_B8G8R8A8_UNORM ? 4u : 16u) << Input.Name;
    }
    // Four 16-byte vectors and three 4-byte colours: 64 + 12 = 76, with no padding between or
    // after them.
    EXPECT_EQ(sizeof(FHardwareVertex), 76u);
}

TEST(VulkanShaderInterface, PushConstantsAreTheSceneConstants)
{
    const size_t Offsets[] = {offsetof(SceneConstants, FogColor), offsetof(SceneConstants, ScreenScale),
                              offsetof(SceneConstants, FogEnd),   offsetof(SceneConstants, FogScale),
                              offsetof(SceneConstants, Flags),    offsetof(SceneConstants, Pad),
                              offsetof(SceneConstants, TraceData)};
    const char* Names[] = {"FogColor", "ScreenScale", "FogEnd", "FogScale", "Flags", "Pad", "TraceData"};
    // Written out as numbers so that the record and the shader can't drift together unnoticed.
    // FogColor takes 16 bytes and ScreenScale 8, four 4-byte members follow from 24, and Pad
    // brings TraceData to 40, a multiple of 8.
    const size_t Expected[] = {0, 16, 24, 28, 32, 36, 40};
    for (const FSpirvModule* Module : {&GMainVertexSpirv, &GMainFragmentSpirv})
    {
        const FDisassembly Main = Disassemble(*Module);
        for (int32_t Member = 0; Member < 7; Member++)
        {
            EXPECT_EQ(Offsets[Member], Expected[Member]);
            EXPECT_EQ(Main.MemberOffset("SceneConstants", Member), int32_t(Offsets[Member])) << Names[Member];
            // Offsets alone would not show two members of equal size changing places, such as
            // FogEnd and FogScale, so the names are compared by position too.
            EXPECT_TRUE(Main.Has("OpMemberName %SceneConstants " + std::to_string(Member) + " \"" + Names[Member] + "\""))
                << Names[Member];
        }
        EXPECT_TRUE(Main.Has("%C = OpVariable %_ptr_PushConstant_SceneConstants PushConstant"));
    }
    // TraceData's 8 bytes from offset 40 end the record at 48.
    EXPECT_EQ(sizeof(SceneConstants), 48u);
    const FDisassembly Present = Disassemble(GPresentFragmentSpirv);
    EXPECT_EQ(Present.MemberOffset("PresentConstants", 0), 0);
    EXPECT_TRUE(Present.Has("OpMemberName %PresentConstants 0 \"InvGamma\""));
}

// Each texture has a descriptor set of its own and sits at binding 0 in it, so one texture's set
// can be bound without touching the other's.
TEST(VulkanShaderInterface, TexturesAreSetsZeroAndOne)
{
    const FDisassembly Fragment = Disassemble(GMainFragmentSpirv);
    EXPECT_EQ(Fragment.Decoration("Texture0", "DescriptorSet"), 0);
    EXPECT_EQ(Fragment.Decoration("Texture0", "Binding"), 0);
    EXPECT_EQ(Fragment.Decoration("Texture1", "DescriptorSet"), 1);
    EXPECT_EQ(Fragment.Decoration("Texture1", "Binding"), 0);
    EXPECT_EQ(Fragment.Decoration("OutColor", "Location"), 0);
    const FDisassembly Present = Disassemble(GPresentFragmentSpirv);
    EXPECT_EQ(Present.Decoration("Frame", "DescriptorSet"), 0);
    EXPECT_EQ(Present.Decoration("Frame", "Binding"), 0);
}

// Vulkan joins the stages by location, not by name. The names are the same on both sides here,
// which lets one list query the vertex outputs and the fragment inputs alike.
TEST(VulkanShaderInterface, TheStagesAgreeOnWhatPassesBetweenThem)
{
    const FDisassembly Vertex = Disassemble(GMainVertexSpirv);
    const FDisassembly Fragment = Disassemble(GMainFragmentSpirv);
    const char* Names[] = {"TexCoord", "Diffuse", "Specular", "FogCoord", "TraceShares", "TraceShort", "Over"};
    for (int32_t Location = 0; Location < 7; Location++)
    {
        const char* Name = Names[Location];
        EXPECT_EQ(Vertex.Decoration(Name, "Location"), Location) << Name;
        EXPECT_EQ(Fragment.Decoration(Name, "Location"), Location) << Name;
        // FogCoord, at location 3, is the only single float among the seven. As PointeeOf gives an
        // empty string for a missing variable, this check also keeps the next one from passing on
        // two empty strings.
        EXPECT_EQ(Vertex.PointeeOf(Name), Location == 3 ? "float" : "v4float") << Name;
        EXPECT_EQ(Fragment.PointeeOf(Name), Vertex.PointeeOf(Name)) << Name;
    }
    const FDisassembly PresentVertex = Disassemble(GPresentVertexSpirv);
    const FDisassembly PresentFragment = Disassemble(GPresentFragmentSpirv);
    EXPECT_EQ(PresentVertex.Decoration("TexCoord", "Location"), 0);
    EXPECT_EQ(PresentFragment.Decoration("TexCoord", "Location"), 0);
    EXPECT_EQ(PresentVertex.PointeeOf("TexCoord"), "v2float");
}

// A NaN w divides too (the unordered test), and the alpha test demotes rather than discards.
TEST(VulkanShaderInterface, TheWTestIsUnorderedAndTheAlphaTestDemotes)
{
    const FDisassembly Vertex = Disassemble(GMainVertexSpirv);
    EXPECT_TRUE(Vertex.Has("OpFUnordNotEqual"));
    // With the ordered comparison absent, no not-equal test in the module can come out false
    // because of a NaN.
    EXPECT_FALSE(Vertex.Has("OpFOrdNotEqual"));
    const FDisassembly Fragment = Disassemble(GMainFragmentSpirv);
    // A demoted invocation writes nothing but keeps running as a helper, so its neighbours'
    // derivatives stay defined. The two instructions ruled out below end the invocation instead.
    EXPECT_TRUE(Fragment.Has("OpDemoteToHelperInvocation"));
    EXPECT_FALSE(Fragment.Has("OpKill"));
    EXPECT_FALSE(Fragment.Has("OpTerminateInvocation"));
    for (const FSpirvModule* Module : {&GMainVertexSpirv, &GMainFragmentSpirv, &GPresentVertexSpirv, &GPresentFragmentSpirv})
    {
        // The header is read as 32-bit words next, so a size that isn't a whole number of words
        // stops the test first.
        ASSERT_EQ(Module->Bytes % 4, 0u);
        EXPECT_EQ(Module->Words[0], 0x07230203u); // the SPIR-V magic
        EXPECT_EQ(Module->Words[1], 0x00010600u); // version 1.6
        EXPECT_TRUE(Disassemble(*Module).Has("OpEntryPoint")) << "entry point \"main\"";
    }
}

TEST(VulkanShaderInterface, BlendCodesBecomeTheirFactors)
{
    const VkBlendFactor Expected[] = {VK_BLEND_FACTOR_ZERO,      VK_BLEND_FACTOR_ONE,
                                      VK_BLEND_FACTOR_SRC_COLOR, VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR,
                                      VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
                                      VK_BLEND_FACTOR_DST_COLOR};
    for (uint32_t Code = 0; Code < 7; Code++)
    {
        // The destination takes the code after the source's, wrapping from 6 to 0. Each code is
        // thus tried on both sides and the two always differ, so swapped shifts would show: code 2
        // expects SRC_COLOR as source and ONE_MINUS_SRC_COLOR as destination.
        const uint32_t Key = PipelineBits::Blending | (Code << PipelineBits::SourceShift) |
                             (((Code + 1) % 7) << PipelineBits::DestinationShift);
        const VkPipelineColorBlendAttachmentState Blend = VulkanBlendOf(Key);
        EXPECT_EQ(Blend.blendEnable, VK_TRUE);
        EXPECT_EQ(Blend.srcColorBlendFactor, Expected[Code]);
        EXPECT_EQ(Blend.srcAlphaBlendFactor, Expected[Code]);
        EXPECT_EQ(Blend.dstColorBlendFactor, Expected[(Code + 1) % 7]);
        EXPECT_EQ(Blend.dstAlphaBlendFactor, Expected[(Code + 1) % 7]);
        EXPECT_EQ(Blend.colorWriteMask, 0xFu);
    }
    // 7 is the first code past the table, and it falls back to ZERO.
    EXPECT_EQ(VulkanBlendFactor(7), VK_BLEND_FACTOR_ZERO);
    EXPECT_EQ(VulkanBlendOf(PipelineBits::Lines).blendEnable, VK_FALSE);
}

// Every table the traced programs read through an address, and the BVH view's push constants,
// laid out as the device writes them: member offsets, the stride of their arrays, and the size
// (last offset + last member's size).
TEST(VulkanShaderInterface, TraceTablesAreTheDeviceRecords)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // One row for each struct of a module: the offsets the C++ side has, in the shader's member
    // order, and the sizes that close the record.
    struct FRecord
    {
        const FSpirvModule* Module;
        const char* Struct;
        std::vector<size_t> Offsets;
        size_t LastBytes, Bytes; // the last member's size (an array's element), the record's
        // Whether the shader indexes an unsized array of this struct, in which case the array's
        // stride is compared with the record's size too.
        bool InArrays;
    } Records[] = {
        {&GTracedFragmentSpirv, "TraceFrame",
         {offsetof(FTraceFrame, Instances), offsetof(FTraceFrame, Masks), offsetof(FTraceFrame, NumInstances),
          offsetof(FTraceFrame, NumMasks)}, 4, sizeof(FTraceFrame), false},
        {&GTracedFragmentSpirv, "TraceInstance",
         {offsetof(FTraceInstance, Tris), offsetof(FTraceInstance, NumTris), offsetof(FTraceInstance, Geometry)}, 4,
         sizeof(FTraceInstance), true},
        {&GTracedFragmentSpirv, "MaskedTri",
         {offsetof(FMaskedTri, Mask), offsetof(FMaskedTri, Pad), offsetof(FMaskedTri, UV0), offsetof(FMaskedTri, UV1),
          offsetof(FMaskedTri, UV2)}, 8, sizeof(FMaskedTri), true},
        {&GTracedFragmentSpirv, "TraceMask",
         {offsetof(FTraceMask, Bits), offsetof(FTraceMask, USize), offsetof(FTraceMask, VSize)}, 4, sizeof(FTraceMask),
         true},
        {&GTracedFragmentSpirv, "TraceLight",
         {offsetof(FTraceLight, Location), offsetof(FTraceLight, Color), offsetof(FTraceLight, Direction),
          offsetof(FTraceLight, Effect), offsetof(FTraceLight, Ignore), offsetof(FTraceLight, Moves),
          offsetof(FTraceLight, Phase), offsetof(FTraceLight, RoomLo), offsetof(FTraceLight, RoomHi)}, 16,
         sizeof(FTraceLight), true},
        {&GTracedFragmentSpirv, "TraceSurface",
         {0, 16, 32, 48, offsetof(FTraceSurface, Normal), offsetof(FTraceSurface, Bounce), offsetof(FTraceSurface, Lights),
          offsetof(FTraceSurface, Ignore), offsetof(FTraceSurface, NumLights), offsetof(FTraceSurface, Debug),
          offsetof(FTraceSurface, FrameLights), offsetof(FTraceSurface, Frame), offsetof(FTraceSurface, Masked),
          offsetof(FTraceSurface, Light)}, 0, TRACE_SURFACE_BYTES, false}, // + 4 a light, below
        {&GTracedFragmentSpirv, "TraceMesh",
         {0, 16, 32, 48, offsetof(FTraceMesh, Color), offsetof(FTraceMesh, Bounce), offsetof(FTraceMesh, Lights),
          offsetof(FTraceMesh, Ignore), offsetof(FTraceMesh, NumLights), offsetof(FTraceMesh, Debug),
          offsetof(FTraceMesh, FrameLights), offsetof(FTraceMesh, Frame), offsetof(FTraceMesh, Light)},
         sizeof(FTraceMesh::Light), sizeof(FTraceMesh), false},
        {&GBvhFragmentSpirv, "TraceDebugConstants",
         {offsetof(FTraceDebugConstants, Origin), offsetof(FTraceDebugConstants, XAxis),
          offsetof(FTraceDebugConstants, YAxis), offsetof(FTraceDebugConstants, ZAxis),
          offsetof(FTraceDebugConstants, Center), offsetof(FTraceDebugConstants, InvProjZ),
          offsetof(FTraceDebugConstants, Pad), offsetof(FTraceDebugConstants, Frame)}, 8, sizeof(FTraceDebugConstants),
         false},
        {&GBvhFragmentSpirv, "TraceFrame",
         {offsetof(FTraceFrame, Instances), offsetof(FTraceFrame, Masks), offsetof(FTraceFrame, NumInstances),
          offsetof(FTraceFrame, NumMasks)}, 4, sizeof(FTraceFrame), false},
        {&GBvhFragmentSpirv, "TraceInstance",
         {offsetof(FTraceInstance, Tris), offsetof(FTraceInstance, NumTris), offsetof(FTraceInstance, Geometry)}, 4,
         sizeof(FTraceInstance), true},
    };
#pragma GCC diagnostic pop
    // Both modules are disassembled once and shared by all the rows.
    const FDisassembly Traced = Disassemble(GTracedFragmentSpirv), Bvh = Disassemble(GBvhFragmentSpirv);
    for (const FRecord& Record : Records)
    {
        // Anything other than the BVH module is looked up in the traced one, so a row for a third
        // module needs a further case here.
        const FDisassembly& Module = Record.Module == &GBvhFragmentSpirv ? Bvh : Traced;
        const std::vector<std::vector<int32_t>> Types = Module.LaidOut(Record.Struct);
        // Without this, a struct that was renamed or dropped would leave the loop below with
        // nothing to check, and the row would pass.
        ASSERT_FALSE(Types.empty()) << Record.Struct;
        for (const std::vector<int32_t>& Offsets : Types)
        {
            // Fatal, because the loop below indexes the row's offsets by the shader's member
            // numbers and a longer shader list would read past them.
            ASSERT_EQ(Offsets.size(), Record.Offsets.size()) << Record.Struct;
            for (size_t m = 0; m < Offsets.size(); m++)
                EXPECT_EQ(size_t(Offsets[m]), Record.Offsets[m]) << Record.Struct << " member " << m;
            // Catches a tail that offsets can't show, such as a last member that changed size.
            // TraceSurface ends in its array of lights, which adds nothing to the fixed part: 132
            // + 0.
            EXPECT_EQ(Offsets.back() + Record.LastBytes, Record.Bytes) << Record.Struct;
        }
        if (Record.InArrays)
        {
            const std::vector<int32_t> Strides = Module.RuntimeStrides(Record.Struct);
            ASSERT_FALSE(Strides.empty()) << Record.Struct;
            for (int32_t Stride : Strides)
                EXPECT_EQ(size_t(Stride), Record.Bytes) << Record.Struct;
        }
    }
    // A surface record's lights follow it, 4 bytes each.
    EXPECT_TRUE(Traced.Has("OpMemberDecorate %TraceSurface 13 Offset 132"));
    // Three lights of 4 bytes after the fixed 132 make 144.
    EXPECT_EQ(TraceSurfaceBytes(3), 132u + 12u);
    // The light indices are plain unsigned integers, so their array is named after uint and not
    // after a record, and RuntimeStrides isn't asked for it.
    const std::regex UintArray("OpDecorate %_runtimearr_uint(_\\d+)? ArrayStride 4");
    EXPECT_TRUE(std::regex_search(Traced.Text, UintArray));
    // Each module reads its tables through physical addresses.
    for (const FDisassembly* Module : {&Traced, &Bvh})
    {
        EXPECT_TRUE(Module->Has("OpCapability PhysicalStorageBufferAddresses"));
        // Ray queries let a fragment shader trace rays itself, without a ray-tracing pipeline.
        EXPECT_TRUE(Module->Has("OpCapability RayQueryKHR"));
    }
}
