// The last stage of a mesh triangle: reflection coordinates, unlit colour, the winding of
// two-sided triangles, clipping by the frustum sides its out-codes name and by the portal
// plane, the screen clamp, and the device call.
#include <cmath>

#include "Light/VoLight.h"
#include "Mesh/VoMeshDraw.h"
#include "Raster/VoRaster.h"
#include "State/VoRenderStats.h"
#include "VoClientClasses.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"

// Takes a triangle of projected corners to the device as a clipped polygon. DrawMeshTriangle first
// writes coordinates and colours into the corners, so that the corners made by clipping inherit
// them by interpolation. ClipToFrame then passes the polygon from one stage array to the next,
// cutting it with ClipMeshPolygon. GMeshDraw supplies the texture scale and the unlit colour,
// which must be set for the current texture and owner before the triangle is drawn.
FMeshDrawState GMeshDraw;

void SetTexScale(const FTextureInfo& Info)
{
    // A texture 64 texels wide with a UScale of 2 gives 0.5, the factor from a 256-unit range to
    // the texture's own width.
    GMeshDraw.UTexScale = static_cast<float>((Info.USize * Info.UScale) * (1.0 / 256.0));
    GMeshDraw.VTexScale = static_cast<float>((Info.VSize * Info.VScale) * (1.0 / 256.0));
}

namespace
{
// Reflection texture coordinates: the eye ray mirrored in the normal, turned to world space,
// spread over the texture's whole width and height.
void SetEnvironmentUV(const FSceneFrame& Frame, FTransVertex& V)
{
    const FVector& P = V.ViewPoint;
    const float Inverse = static_cast<float>(1.0 / std::sqrt(static_cast<double>(Dot(P, P))));
    const FVector E = P * Inverse;
    const FVector N(V.Normal.X, V.Normal.Y, V.Normal.Z);
    const float Twice = static_cast<float>(2.0 * Dot(E, N));
    // The mirror formula needs a unit normal: an eye ray of (0, 0, 1) on a normal of (0, 0, -1)
    // gives Twice = -2 and comes straight back as (0, 0, -1).
    const FVector R = E - N * Twice;
    const auto WorldDot = [&R](const FVector& Axis) {
        return static_cast<float>(static_cast<double>(R.X) * Axis.X + static_cast<double>(R.Y) * Axis.Y +
                                  static_cast<double>(R.Z) * Axis.Z);
    };
    const float Wx = WorldDot(Frame.ViewToWorld.XAxis);
    const float Wy = WorldDot(Frame.ViewToWorld.YAxis);
    // World X from -1 to 1 maps to 0 to 256 before scaling; at Wx = 0 and a scale of 0.5, U is 64.
    V.U = static_cast<float>((Wx + 1.0) * 0.5 * 256.0 * GMeshDraw.UTexScale);
    V.V = static_cast<float>((Wy + 1.0) * 0.5 * 256.0 * GMeshDraw.VTexScale);
}

// One side of the view: depth times Slope plus Sign times Axis is at least 0 inside. With a slope
// of 1 and a depth of 100, X = -120 lies 20 beyond the left side.
struct FFrustumSide
{
    uint8_t Code;
    float FSceneFrame::*Slope;
    float FVector::*Axis;
    float Sign;
};
constexpr FFrustumSide FRUSTUM_SIDES[4] = {
    {OUT_Left, &FSceneFrame::SlopeLeft, &FVector::X, 1.0f},
    {OUT_Right, &FSceneFrame::SlopeRight, &FVector::X, -1.0f},
    {OUT_Top, &FSceneFrame::SlopeTop, &FVector::Y, 1.0f},
    {OUT_Bottom, &FSceneFrame::SlopeBottom, &FVector::Y, -1.0f},
};

FTransVertex* NewClipCorner(FSceneFrame* Frame, const FTransVertex& P, const FTransVertex& I, float t)
{
    // The corner is not released here, so the GMem memory under it has to last until the device
    // call is over.
    auto* N = new (GMem.PushBytes(sizeof(FTransVertex), alignof(FTransVertex))) FTransVertex;
    const auto Lerp = [t](float A, float B) { return A + (B - A) * t; };
    N->ViewPoint = P.ViewPoint + (I.ViewPoint - P.ViewPoint) * t;
    N->Light = FPlane(Lerp(P.Light.X, I.Light.X), Lerp(P.Light.Y, I.Light.Y), Lerp(P.Light.Z, I.Light.Z), 0.0f);
    N->Fog = FPlane(Lerp(P.Fog.X, I.Fog.X), Lerp(P.Fog.Y, I.Fog.Y), Lerp(P.Fog.Z, I.Fog.Z), Lerp(P.Fog.W, I.Fog.W));
    N->U = Lerp(P.U, I.U);
    N->V = Lerp(P.V, I.V);
    if (TracingShadows(Frame))
        N->Normal = FPlane(Lerp(P.Normal.X, I.Normal.X), Lerp(P.Normal.Y, I.Normal.Y), Lerp(P.Normal.Z, I.Normal.Z),
                           Lerp(P.Normal.W, I.Normal.W));
    // Made on a side's plane between a corner inside it and one beyond: every corner that
    // survives the remaining sides lies inside the frame, and the device may read the code.
    N->Outcode = 0;
    ProjectVertex(*N, *Frame);
    return N;
}
} // namespace

// Walks the edges from the last corner round, keeping corners at 0 or more and adding one where
// the sign changes. Distances 3, -1, 2 give the third corner, the first, and new ones at t = 3/4
// and t = 1/3. A corner exactly on the plane is kept once, since its product is 0.
int32_t ClipMeshPolygon(FSceneFrame* Frame, FTransVertex** Dest, FTransVertex* const* Src, int32_t Count,
                        const float* Distance)
{
    int32_t Out = 0;
    for (int32_t i = 0, p = Count - 1; i < Count; p = i++)
    {
        if (Distance[p] >= 0.0f)
            Dest[Out++] = Src[p];
        if (Distance[p] * Distance[i] < 0.0f)
            Dest[Out++] = NewClipCorner(Frame, *Src[p], *Src[i], Distance[p] / (Distance[p] - Distance[i]));
    }
    return Out;
}

// Each cut reads the previous stage's array, so it needs one of its own: up to four for the sides
// and the last for the portal. A convex polygon gains at most one corner per cut, so a triangle
// ends with 8 at most. Without a cut the caller's own array comes back.
FTransVertex** ClipToFrame(FSceneFrame* Frame, FTransVertex** Corners, int32_t& Count, uint8_t Outcodes,
                           FTransVertex* (*Stages)[MAX_CLIPPED_CORNERS])
{
    float Distance[MAX_CLIPPED_CORNERS];
    int32_t Stage = 0;
    for (const FFrustumSide& Side : FRUSTUM_SIDES)
    {
        if (!Outcodes) // most triangles lie inside every side
            break;
        if (!(Outcodes & Side.Code))
            continue;
        for (int32_t i = 0; i < Count; i++)
            Distance[i] = Corners[i]->ViewPoint.Z * (Frame->*Side.Slope) + Side.Sign * (Corners[i]->ViewPoint.*Side.Axis);
        Count = ClipMeshPolygon(Frame, Stages[Stage], Corners, Count, Distance);
        Corners = Stages[Stage++];
        if (Count == 0)
            return nullptr;
    }
    const FPlane& Portal = Frame->PortalPlane;
    if (Portal.W != 0.0f)
    {
        bool Crosses = false;
        for (int32_t i = 0; i < Count; i++)
        {
            const FVector& P = Corners[i]->ViewPoint;
            Distance[i] = Portal.X * P.X + Portal.Y * P.Y + Portal.Z * P.Z - Portal.W;
            Crosses |= Distance[i] < 0.0f;
        }
        if (Crosses)
        {
            Count = ClipMeshPolygon(Frame, Stages[4], Corners, Count, Distance);
            Corners = Stages[4];
            if (Count == 0)
                return nullptr;
        }
    }
    for (int32_t i = 0; i < Count; i++)
    {
        Corners[i]->PixelX = ClampScreen(Corners[i]->PixelX, Frame->FloatX);
        Corners[i]->PixelY = ClampScreen(Corners[i]->PixelY, Frame->FloatY);
    }
    return Corners;
}

void DrawMeshTriangle(FSceneFrame* Frame, FTextureInfo& Info, FSpanBuffer* Span, FTransVertex* Corners[3],
                      uint32_t PolyFlags)
{
    if (PolyFlags & PF_Environment)
        for (int32_t i = 0; i < 3; i++)
            SetEnvironmentUV(*Frame, *Corners[i]);
    if (PolyFlags & PF_Unlit)
        for (int32_t i = 0; i < 3; i++)
            Corners[i]->Light = FPlane(GMeshDraw.UnlitColor, 0.0f);
    PolyFlags = MeshDeviceFlags(PolyFlags);
    // A bit common to all three means the whole triangle lies beyond one side. The bits are joined
    // with OR further down, to name the sides that need a cut.
    if (Corners[0]->Outcode & Corners[1]->Outcode & Corners[2]->Outcode)
        return;
    // The sign of this triple product tells which way the triangle faces the eye; exchanging two
    // corners reverses it. The swap also changes the caller's array.
    if ((PolyFlags & PF_TwoSided) &&
        Dot(Corners[0]->ViewPoint, Cross(Corners[1]->ViewPoint, Corners[2]->ViewPoint)) <= 0.0f)
        std::swap(Corners[0], Corners[2]);

    // Static storage: the polygon is good only until the next triangle is drawn.
    static FTransVertex* Stages[5][MAX_CLIPPED_CORNERS];
    int32_t Count = 3;
    FTransVertex** Polygon =
        ClipToFrame(Frame, Corners, Count, Corners[0]->Outcode | Corners[1]->Outcode | Corners[2]->Outcode, Stages);
    if (!Polygon)
        return;
    Frame->Viewport->RenDev->DrawGouraudPolygon(Frame, Info, Polygon, Count, PolyFlags, Span);
    GRenderStats.MeshSubCount++;
}
