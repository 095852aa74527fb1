// Polygon lists and their stored form.
#include "VoPolys.h"

#include <new>

#include "VoArchive.h"
#include "VoOutputDevice.h"

FArchive& operator<<(FArchive& Ar, FPoly& Poly)
{
    Ar.SerializePackedIndex(Poly.NumVertices);
    // The loop below indexes the fixed Vertices array by this count, so a count read from the
    // archive must be checked before any vertex is.
    if (Poly.NumVertices < 0 || Poly.NumVertices > FPoly::MAX_VERTICES)
        appThrowf("A polygon has %i vertices, more than %i or fewer than none", Poly.NumVertices,
                  FPoly::MAX_VERTICES);
    Ar << Poly.Base << Poly.Normal << Poly.TextureU << Poly.TextureV;
    for (int32_t i = 0; i < Poly.NumVertices; i++)
        Ar << Poly.Vertices[i];
    Ar << Poly.PolyFlags;
    // Transient flags are cleared only on loading; saving writes PolyFlags as they stand.
    if (Ar.IsLoading())
        Poly.PolyFlags &= ~FPoly::PF_TRANSIENT;
    Ar << reinterpret_cast<UObject*&>(Poly.PolyActor) << reinterpret_cast<UObject*&>(Poly.Texture);
    Ar << Poly.PolyName;
    Ar.SerializePackedIndex(Poly.iSurfLink);
    Ar.SerializePackedIndex(Poly.iPolyLink);
    return Ar << Poly.PanU << Poly.PanV;
}

void UPolys::ConstructFields()
{
    // Constructs the array in place and destroys nothing there first, so it must not run on a list
    // that already holds polygons.
    new (&Polygons) TArray<FPoly>();
}

void UPolys::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    if (Ar.SkipBulkData)
        return;
    Polygons.CountBytes(Ar);
    int32_t DbNum = Polygons.Num();
    int32_t DbMax = DbNum;
    // Both numbers are written alike, and the loaded DbMax is read only to keep the stream in
    // step.
    Ar << DbNum << DbMax;
    if (Ar.IsLoading())
    {
        // The shortest record: a one-byte count, four vectors, flags, two one-byte object
        // references, a one-byte name, two one-byte links and the panning.
        constexpr int32_t SHORTEST_RECORD = 1 + 48 + 4 + 1 + 1 + 1 + 1 + 1 + 4;
        // The sum is 62 bytes, so 100 polygons need at least 6200. Checking comes before the
        // allocation that DbNum sizes.
        if (!Ar.IsLoadedCountSound(DbNum, SHORTEST_RECORD))
            appThrowf("Polygon list %s holds %i polygons, more than its data", GetPathText(), DbNum);
        Polygons.Empty(DbNum);
        Polygons.AddZeroed(DbNum);
    }
    for (int32_t i = 0; i < Polygons.Num(); i++)
        Ar << Polygons(i);
}
