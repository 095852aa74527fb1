// The Editor package's records and the brush builder natives, called as script calls them.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ObjectTestSupport.h"
#include "ScriptAssembler.h"
#include "VoEditorClasses.h"
#include "VoRegistration.h"

namespace
{
// Finds the package as the outer object of a class registered in it, so no lookup by name is
// needed.
UPackage* EditorPackage()
{
    return static_cast<UPackage*>(UBrushBuilder::StaticClass()->GetOuter());
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Checks the compiler's layout and the registered offset table against the same numbers. A member
// added before or between these fields shifts them and fails here.
TEST(EditorRecords, BrushBuilderFieldsSitAtTheirTableOffsets)
{
    EXPECT_EQ(offsetof(UBrushBuilder, Vertices), 72u);
    EXPECT_EQ(offsetof(UBrushBuilder, Polys), 88u);
    EXPECT_EQ(offsetof(UBrushBuilder, Group), 104u);
    EXPECT_EQ(sizeof(UBrushBuilder), 112u);
    using FEntries = TOffsetEntries<TClassSchemaOf<UBrushBuilder>>;
    // Asserted so that a longer table cannot make the loop read past the three expected entries.
    ASSERT_EQ(FEntries::Count, 3);
    const std::vector<std::pair<std::string, uint32_t>> Expected = {{"Vertices", 72}, {"Polys", 88}, {"Group", 104}};
    for (int32_t i = 0; i < FEntries::Count; i++)
    {
        EXPECT_EQ(std::string(FEntries::Entries.Items[i].PropertyName), Expected[i].first);
        EXPECT_EQ(FEntries::Entries.Items[i].Offset, uintptr_t(Expected[i].second));
    }
}
#pragma GCC diagnostic pop

class FBrushBuilderTest : public FObjectTest
{
protected:
    void SetUp() override
    {
        FObjectTest::SetUp();
        // The object's name matters: BadParameters puts "Cube" in front of its warning.
        Builder = static_cast<UBrushBuilder*>(Make(UBrushBuilder::StaticClass(), "Cube"));
    }

    // Calls the native with the argument code; its result as type T.
    template<class T = int32_t> T Call(const char* Name, FScriptAssembler Arguments = {})
    {
        const std::string Symbol = std::string("intUBrushBuilderexec") + Name;
        auto* Handler = static_cast<FNativeHandler*>(FindNativeExport(EditorPackage(), Symbol.c_str(), 1));
        EXPECT_NE(Handler, nullptr) << Symbol;
        // The end marker closes the argument list, so callers pass only the arguments themselves.
        Arguments.EndParms();
        // The frame keeps a pointer into these bytes, so they need a variable that lives until the
        // check after the call.
        std::vector<uint8_t> Code = Arguments.Bytes();
        FFrame Stack(Builder, nullptr, Code.data(), nullptr);
        // The native writes through an untyped pointer, so T must be the type it really returns. A
        // native that writes nothing leaves the zero value.
        T Result{};
        (*Handler)(Builder, Stack, &Result);
        // The native has to read its arguments and the end marker to the last byte. One argument
        // too few or too many would make a script continue at the wrong instruction.
        EXPECT_EQ(Stack.Code, Code.data() + Code.size()) << Symbol;
        return Result;
    }

    // Exact comparison is enough, as the tests use small whole numbers that floats hold without
    // rounding.
    static bool Same(const FVector& A, const FVector& B) { return A.X == B.X && A.Y == B.Y && A.Z == B.Z; }

    UBrushBuilder* Builder = nullptr;
};

// Once the object system runs, the records hang under the package "Editor".
TEST_F(FBrushBuilderTest, ClassesAndNativesAreExportedUnderTheEditorPackage)
{
    EXPECT_STREQ(EditorPackage()->GetName(), "Editor");
    EXPECT_NE(FindNativeExport(EditorPackage(), "autoclassUTransBuffer", 1), nullptr);
    EXPECT_NE(FindNativeExport(EditorPackage(), "autoclassUBrushBuilder", 1), nullptr);
    EXPECT_EQ(UTransBuffer::StaticClass()->ClassFlags & CLASS_NeverSaved, CLASS_NeverSaved);
    for (const char* Name : {"BadParameters", "BeginBrush", "EndBrush", "GetPolyCount", "GetVertexCount", "GetVertex",
                             "Poly3i", "Poly4i", "PolyBegin", "PolyEnd", "Polyi", "Vertex3f", "Vertexv"})
    {
        const std::string Symbol = std::string("intUBrushBuilderexec") + Name;
        EXPECT_NE(FindNativeExport(EditorPackage(), Symbol.c_str(), 1), nullptr) << Symbol;
    }
}

TEST_F(FBrushBuilderTest, VerticesAndPolygonsAreCollected)
{
    // Both vertex natives return the index of the vertex they add, counted from 0.
    EXPECT_EQ(Call("Vertex3f", FScriptAssembler().FloatConst(1).FloatConst(2).FloatConst(3)), 0);
    EXPECT_EQ(Call("Vertexv", FScriptAssembler().VectorConst(4, 5, 6)), 1);
    EXPECT_EQ(Call("GetVertexCount"), 2);
    EXPECT_TRUE(Same(Call<FVector>("GetVertex", FScriptAssembler().IntConst(1)), FVector(4, 5, 6)));
    // The bad indexes lie just outside the list of two, one on either side. They give a zero
    // vector, not an error.
    for (int32_t Bad : {-1, 2})
        EXPECT_TRUE(Same(Call<FVector>("GetVertex", FScriptAssembler().IntConst(Bad)), FVector(0, 0, 0))) << Bad;

    Call("Polyi", FScriptAssembler().IntConst(7));
    EXPECT_EQ(Call("GetPolyCount"), 0) << "an index without a polygon changes nothing";
    const FName Item(NAME_None);
    // The arguments are direction, three vertex indexes, item name and flags. Index 9 is stored
    // although there are only two vertices: indexes are not checked against the vertex list.
    Call("Poly3i", FScriptAssembler().IntConst(1).IntConst(0).IntConst(1).IntConst(9).NameConst(Item).IntConst(5));
    Call("Poly4i",
         FScriptAssembler().IntConst(-1).IntConst(3).IntConst(2).IntConst(1).IntConst(0).NameConst(Item).IntConst(6));
    // PolyBegin adds a polygon without corners, and each Polyi then appends to the polygon added
    // last. Direction 2 and index -3 are kept as given.
    Call("PolyBegin", FScriptAssembler().IntConst(2).NameConst(Item).IntConst(8));
    Call("Polyi", FScriptAssembler().IntConst(4));
    Call("Polyi", FScriptAssembler().IntConst(-3));
    Call("PolyEnd");
    ASSERT_EQ(Call("GetPolyCount"), 3);
    struct FExpected
    {
        std::vector<int32_t> Indices;
        int32_t Direction, PolyFlags;
    };
    const FExpected Expected[] = {{{0, 1, 9}, 1, 5}, {{3, 2, 1, 0}, -1, 6}, {{4, -3}, 2, 8}};
    for (int32_t i = 0; i < 3; i++)
    {
        const FBrushBuilderPoly& Poly = Builder->Polys(i);
        EXPECT_EQ(std::vector<int32_t>(Poly.Indices.GetData(), Poly.Indices.GetData() + Poly.Indices.Num()),
                  Expected[i].Indices) << i;
        EXPECT_EQ(Poly.Direction, Expected[i].Direction) << i;
        EXPECT_EQ(Poly.Item, 0) << i;
        EXPECT_EQ(Poly.PolyFlags, Expected[i].PolyFlags) << i;
    }

    EXPECT_EQ(Call<UBOOL>("EndBrush"), 0);
    EXPECT_EQ(Call("GetVertexCount"), 2) << "ending a brush keeps its lists";
    // The first round clears filled lists and sets the group; the second shows that beginning
    // again on an empty builder gives the same result.
    for (int32_t Round = 0; Round < 2; Round++)
        Call("BeginBrush", FScriptAssembler().True().NameConst(FName("Walls")));
    EXPECT_EQ(Builder->Vertices.Num(), 0);
    EXPECT_EQ(Builder->Polys.Num(), 0);
    EXPECT_TRUE(Builder->bMergeFaces);
    EXPECT_EQ(Builder->Group, FName("Walls"));
}

TEST_F(FBrushBuilderTest, BadParametersWarnsWithTheBuildersName)
{
    struct FCase
    {
        FScriptAssembler Argument;
        const char* Line;
    };
    // Without a text of its own the warning uses the stock sentence; a given text replaces it. The
    // builder's name leads in both cases.
    const FCase Cases[] = {{FScriptAssembler().Nothing(), "Cube: Bad parameters in brush builder"},
                           {FScriptAssembler().StringConst(""), "Cube: Bad parameters in brush builder"},
                           {FScriptAssembler().StringConst("Height must be positive"), "Cube: Height must be positive"}};
    for (const FCase& Case : Cases)
    {
        // Texts and events are cleared together because each case expects one line and reads entry
        // 0 of both lists.
        Log.Texts.clear();
        Log.Events.clear();
        EXPECT_EQ(Call<UBOOL>("BadParameters", Case.Argument), 0);
        ASSERT_EQ(Log.Texts.size(), 1u);
        EXPECT_EQ(Log.Texts[0], Case.Line);
        EXPECT_EQ(Log.Events[0], NAME_Warning);
    }
}
}
