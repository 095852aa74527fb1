// How many vertices a level-of-detail mesh is drawn with: by the actor's size on screen, its
// depth, the field of view, the frame's width and the renderer's LOD settings.
#include <cmath>

#include "Mesh/VoMeshDraw.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoMesh.h"
#include "VoPawnClasses.h"
#include "VoRender.h"
#include "VoSceneFrame.h"
#include "VoZoneClasses.h"

namespace
{
constexpr double HALF_DEGREE = 0.008726646259971648; // pi / 360

// The share of the full vertex count that the settings and the actor's view call for.
float LodShare(const URender& Render, const FSceneFrame& Frame, const AActor& Owner, const ULodMesh& Mesh,
               const FCoords& Coords)
{
    if (Render.ShapeLodMode == 0)
        return Render.ShapeLodFixed != 0.0f ? Render.ShapeLodFixed : 1.0f;
    const float Fov = Render.ShapeLodMode < 3
                          ? static_cast<float>(std::tan(Frame.Viewport->Actor->FovAngle * HALF_DEGREE))
                          : 1.0f;
    const float Z = Owner.Location.TransformPointBy(Coords).Z;
    const float D = std::max(1.0f, Z - Mesh.LodDistanceOffset);
    const ALevelInfo* Info = Owner.Level;
    const float Detail = Info && Info->bHighDetailMode ? 900.0f : 600.0f;
    const float W = static_cast<float>(Frame.FloatX * (0.7 / 640.0) + 0.3);
    const float Size = Owner.DrawScale * Mesh.LodRadius * Detail * W;
    const float Pressure = Render.LodPressure * Render.ShapeLodDistance * Mesh.LodFactor * D *
                           (Mesh.ModelVertCount * 0.003f + 0.25f) * Fov;
    return Size / Pressure;
}
} // namespace

int32_t ChooseLodVertCount(const URender& Render, FSceneFrame* Frame, AActor& Owner, ULodMesh& Mesh, const FCoords& Coords, float& A,
                           bool& LodUsed, bool& Morphing)
{
    const int32_t Full = Mesh.ModelVertCount;
    A = static_cast<float>(Full);
    LodUsed = false;
    Morphing = false;
    if (Mesh.LodFactor == 0.0f || Mesh.CollapsePoints.Num() == 0 || Owner.bNoMeshLod)
        return Full;
    Morphing = (Render.ShapeLodMode & 1) && Mesh.LodSwitch > 0.0f;
    LodUsed = true;
    const float S = LodShare(Render, *Frame, Owner, Mesh, Coords);
    // Settings come from ini files: a share that is no number, or none at all, draws in full,
    // with nothing pulled toward its collapse target.
    if (!std::isfinite(S) || !(S > 0.0f))
    {
        Morphing = false;
        return Full;
    }
    // A is left above the full count for a near actor: the morph starts at a share of A, so
    // such an actor starts it past its last vertex and is drawn unmorphed.
    A = std::max(static_cast<float>(Mesh.LodMinVerts), Full * S);
    return A < static_cast<float>(Full) ? appRoundHalfEven(A) : Full;
}
