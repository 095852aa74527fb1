// The brush builder natives: script describes a brush as vertices and polygons, which are
// collected here and answered back; the program holds no editor to build the brush from them.
#include "CoreGlobals.h"
#include "VoEditorClasses.h"
#include "VoOutputDevice.h"
#include "VoNativeSignature.h"
#include "VoScript.h"

// Gathers a brush from a series of script calls, with all state kept in the builder object between
// them. BeginBrush stores the options and empties both lists, the vertex natives append points and
// answer their index, and the polygon natives append records that refer to those indices. A
// polygon is given whole, or opened by PolyBegin and extended by Polyi, which works on the last
// polygon in the list. EndBrush answers 0 and leaves the lists in place, so they can still be
// read.
void UBrushBuilder::EmptyBrush()
{
    // The object system frees the array as an array of ints: the polygons' lists go first.
    for (int32_t i = 0; i < Polys.Num(); i++)
        Polys(i).Indices.Empty();
    Polys.Empty();
    Vertices.Empty();
}

FBrushBuilderPoly& UBrushBuilder::AddPoly(int32_t Direction, int32_t PolyFlags)
{
    // Placement new on the array appends an element and constructs it there. The reference holds
    // only until the next append to Polys, which may move the elements.
    FBrushBuilderPoly& Poly = *new (Polys) FBrushBuilderPoly;
    Poly.Direction = Direction;
    Poly.PolyFlags = PolyFlags;
    return Poly;
}

#define VO_BRUSH_BUILDER_NATIVE(Name) VO_IMPLEMENT_NATIVE(GEditorPackage, UBrushBuilder, Name, -1)

namespace
{
// What each native's handler below reads and writes: the verifier types every call by it.
constexpr FNativeSignature BrushBuilderSignatures[] = {
    {"BrushBuilder", "BeginBrush", -1, "-", "zn"}, {"BrushBuilder", "EndBrush", -1, "z", ""},
    {"BrushBuilder", "GetVertexCount", -1, "i", ""}, {"BrushBuilder", "GetVertex", -1, "v", "i"},
    {"BrushBuilder", "GetPolyCount", -1, "i", ""}, {"BrushBuilder", "Vertex3f", -1, "i", "fff"},
    {"BrushBuilder", "Vertexv", -1, "i", "v"}, {"BrushBuilder", "Poly3i", -1, "-", "iiiini"},
    {"BrushBuilder", "Poly4i", -1, "-", "iiiiini"}, {"BrushBuilder", "PolyBegin", -1, "-", "ini"},
    {"BrushBuilder", "Polyi", -1, "-", "i"}, {"BrushBuilder", "PolyEnd", -1, "-", ""},
    {"BrushBuilder", "BadParameters", -1, "z", "s"},
};
// Static initialisation does the registering. A row and its handler must change together: "iiiini"
// for Poly3i matches its reads of four ints, a name and an int.
const bool BrushBuilderSignaturesRegistered = RegisterNativeSignatures(
    BrushBuilderSignatures, static_cast<int32_t>(sizeof(BrushBuilderSignatures) / sizeof(BrushBuilderSignatures[0])));
}

VO_BRUSH_BUILDER_NATIVE(BeginBrush)
{
    P_GET_UBOOL(MergeFaces);
    P_GET_NAME(Group);
    P_FINISH;
    auto* Builder = static_cast<UBrushBuilder*>(Context);
    Builder->bMergeFaces = MergeFaces != 0;
    Builder->Group = Group;
    // Indices start again at 0 for the new brush.
    Builder->EmptyBrush();
}

VO_BRUSH_BUILDER_NATIVE(EndBrush)
{
    P_FINISH;
    *static_cast<UBOOL*>(Result) = 0;
}

VO_BRUSH_BUILDER_NATIVE(GetVertexCount)
{
    P_FINISH;
    *static_cast<int32_t*>(Result) = static_cast<UBrushBuilder*>(Context)->Vertices.Num();
}

VO_BRUSH_BUILDER_NATIVE(GetVertex)
{
    P_GET_INT(Index);
    P_FINISH;
    // An index outside the list answers the zero vector: with 8 vertices, both -1 and 8 do. A
    // caller can't tell this from a vertex at the origin, so it should check GetVertexCount.
    const TArray<FVector>& Vertices = static_cast<UBrushBuilder*>(Context)->Vertices;
    *static_cast<FVector*>(Result) = Index >= 0 && Index < Vertices.Num() ? Vertices(Index) : FVector(0.f, 0.f, 0.f);
}

VO_BRUSH_BUILDER_NATIVE(GetPolyCount)
{
    P_FINISH;
    *static_cast<int32_t*>(Result) = static_cast<UBrushBuilder*>(Context)->Polys.Num();
}

// The answer is the new vertex's index, which script passes on to the polygon natives.
VO_BRUSH_BUILDER_NATIVE(Vertex3f)
{
    P_GET_FLOAT(X);
    P_GET_FLOAT(Y);
    P_GET_FLOAT(Z);
    P_FINISH;
    *static_cast<int32_t*>(Result) = static_cast<UBrushBuilder*>(Context)->Vertices.AddItem(FVector(X, Y, Z));
}

VO_BRUSH_BUILDER_NATIVE(Vertexv)
{
    P_GET_VECTOR(Vertex);
    P_FINISH;
    *static_cast<int32_t*>(Result) = static_cast<UBrushBuilder*>(Context)->Vertices.AddItem(Vertex);
}

VO_BRUSH_BUILDER_NATIVE(Poly3i)
{
    P_GET_INT(Direction);
    P_GET_INT(I);
    P_GET_INT(J);
    P_GET_INT(K);
    // The name isn't used but must be read: parameters come in order, and without this PolyFlags
    // would be read from the name's place.
    P_GET_NAME(ItemName);
    P_GET_INT(PolyFlags);
    P_FINISH;
    FBrushBuilderPoly& Poly = static_cast<UBrushBuilder*>(Context)->AddPoly(Direction, PolyFlags);
    for (int32_t Index : {I, J, K})
        Poly.Indices.AddItem(Index);
}

VO_BRUSH_BUILDER_NATIVE(Poly4i)
{
    P_GET_INT(Direction);
    P_GET_INT(I);
    P_GET_INT(J);
    P_GET_INT(K);
    P_GET_INT(L);
    P_GET_NAME(ItemName);
    P_GET_INT(PolyFlags);
    P_FINISH;
    FBrushBuilderPoly& Poly = static_cast<UBrushBuilder*>(Context)->AddPoly(Direction, PolyFlags);
    for (int32_t Index : {I, J, K, L})
        Poly.Indices.AddItem(Index);
}

VO_BRUSH_BUILDER_NATIVE(PolyBegin)
{
    P_GET_INT(Direction);
    P_GET_NAME(ItemName);
    P_GET_INT(PolyFlags);
    P_FINISH;
    // The new polygon has no indices yet; Polyi finds it again as the last one.
    static_cast<UBrushBuilder*>(Context)->AddPoly(Direction, PolyFlags);
}

VO_BRUSH_BUILDER_NATIVE(Polyi)
{
    P_GET_INT(Index);
    P_FINISH;
    TArray<FBrushBuilderPoly>& Polys = static_cast<UBrushBuilder*>(Context)->Polys;
    // Without a polygon the index is dropped. After Poly3i or Poly4i it extends that polygon, as
    // it too is the last.
    if (Polys.Num())
        Polys(Polys.Num() - 1).Indices.AddItem(Index);
}

VO_BRUSH_BUILDER_NATIVE(PolyEnd)
{
    // There is no open state to close; the call only finishes reading its parameters.
    P_FINISH;
}

VO_BRUSH_BUILDER_NATIVE(BadParameters)
{
    P_GET_STR(Message);
    P_FINISH;
    // The message is passed as an argument, not as the format, so a percent sign in it is printed
    // as it stands. An empty one is replaced by the default text.
    GLog->Logf(NAME_Warning, "%s: %s", Context->GetName(), Message.Len() ? *Message : "Bad parameters in brush builder");
    *static_cast<UBOOL*>(Result) = 0;
}
