// A surface as the renderer hands it to a render device, for the hardware devices' tests.
#pragma once

#include <cstring>

#include "VoDrawList.h"
#include "VoSurfaceInfo.h"
#include "VoTransformedPoint.h"

// A square surface polygon of the given view depths at (100..140, 50..90), mapped one unit a
// texel along view X and Y from the origin.
struct FSurfaceFixture
{
    explicit FSurfaceFixture(float Depth = 100.0f)
    {
        const float Corners[4][2] = {{0, 0}, {0, 40}, {40, 40}, {40, 0}};
        for (int32_t i = 0; i < 4; i++)
        {
            FTransformedPoint& P = Points[i];
            std::memset(static_cast<void*>(&P), 0, sizeof(P));
            P.ViewPoint = FVector(Corners[i][0], Corners[i][1], Depth);
            P.PixelX = 100.0f + Corners[i][0];
            P.PixelY = 50.0f + Corners[i][1];
            P.ProjScale = 160.0f / Depth;
        }
        Poly = reinterpret_cast<FSavedPolygon*>(Storage);
        Poly->Next = nullptr;
        Poly->NumPts = 4;
        for (int32_t i = 0; i < 4; i++)
            Poly->Points()[i] = &Points[i];
        Facet.MapCoords = FCoords(FVector(0, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1));
        Facet.Polys = Poly;
    }

    FTransformedPoint Points[4];
    alignas(FSavedPolygon) uint8_t Storage[sizeof(FSavedPolygon) + 4 * sizeof(FTransformedPoint*)];
    FSavedPolygon* Poly = nullptr;
    FSurfaceFacet Facet;
};
