// The compiled-in part of the Editor package: the brush builder, which collects the vertices
// and polygons that a script brush builder describes, and the transaction buffer class. The
// program holds no editor, so ending a brush builds nothing.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"

class UBrushBuilder;
class UTransBuffer;

// C(Class, Super, ClassFlags, Within, Config, StaticConstructor), as VO_ENGINE_CLASSES.
#define VO_EDITOR_CLASSES(C)                                                                                     \
    C(UTransBuffer, UObject, CLASS_NeverSaved, UObject, System, Default)                                          \
    C(UBrushBuilder, UObject, 0, UObject, System, Default)

// The package name text of every record of the Editor package.
extern char GEditorPackage[];

// One polygon of a brush being built: its vertex indices, in order.
struct FBrushBuilderPoly
{
    TArray<int32_t> Indices;
    int32_t Direction = 0;
    int32_t Item = 0; // stays 0: the name given with a polygon is not kept
    int32_t PolyFlags = 0;
};

VO_DECLARE_PLAIN_CLASS(UTransBuffer, UObject)

using KVector = KStruct<FVector, FCppName{"FVector"}>;
#define VO_PROPERTIES_UBrushBuilder(V, B, BOOLS)                                                               \
    V(Array, KVector, Vertices, 1, 0, T)                                                                       \
    V(NativeArray, FBrushBuilderPoly, Polys, 1, 0, T)                                                          \
    V(Name, _, Group, 1, 0, T)                                                                                 \
    BOOLS(B(bMergeFaces, 0))

class UBrushBuilder : public UObject
{
    DECLARE_CLASS(UBrushBuilder, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UBrushBuilder)

    // Empties both lists, each polygon's indices first.
    void EmptyBrush();
    // Appends a polygon; its index list is filled by the caller.
    FBrushBuilderPoly& AddPoly(int32_t Direction, int32_t PolyFlags);
};
VO_CLASS_SCHEMA(UBrushBuilder)
