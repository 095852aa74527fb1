// The refinement of a hit on the level's geometry: of the polygons in the plane hit, the one
// that really reaches the box around the mover.
#include <algorithm>
#include <cmath>

#include "VoBrushClasses.h"
#include "Physics/VoPawnMoves.h"

namespace
{
constexpr double SAME_PLANE = 0.0001;
constexpr double NEAR_PLANE = 0.1;
constexpr float BOX_MARGIN = 0.1f;

// The largest difference between two normals' components.
double NormalDifference(const FVector& A, const FVector& B)
{
    return std::max({std::fabs(static_cast<double>(A.X) - B.X), std::fabs(static_cast<double>(A.Y) - B.Y),
                     std::fabs(static_cast<double>(A.Z) - B.Z)});
}

// Walls at a slant to the world's axes reach the box's corners: its half width grows toward
// the radius times the square root of 2 at 45 degrees.
float SlantedHalfWidth(float HalfWidth, float Radius, const FVector& In)
{
    const float A = std::fabs(In.X);
    const float B = std::fabs(In.Y);
    if (std::min(A, B) <= 0.0f)
        return HalfWidth;
    const float Corner = static_cast<float>(std::sqrt(2.0 * static_cast<double>(Radius * Radius)));
    return HalfWidth + (Corner - HalfWidth) * std::min(A, B) / std::max(A, B);
}
}

UBOOL AActor::NodeOverlapsBox(int32_t Node, const FCoords& Frame, const FVector& Center, float HalfY, float HalfZ,
                              float Behind)
{
    const UModel& Model = *XLevel->Model;
    const FBspNode& Record = Model.Nodes(Node);
    // Per face plane of the box: how many of the vertices seen lie outside it.
    int32_t Outside[5] = {};
    for (int32_t Seen = 1; Seen <= Record.NumVertices; Seen++)
    {
        const FVector Offset = Model.Points(Model.Verts(Record.VertPool + Seen - 1).PointIndex) - Center;
        const float Y = DotOf(Offset, Frame.YAxis);
        const float Z = DotOf(Offset, Frame.ZAxis);
        Outside[0] += Y < -HalfY;
        Outside[1] += !(Y < -HalfY) && Y > HalfY;
        Outside[2] += Z < -HalfZ;
        Outside[3] += !(Z < -HalfZ) && Z > HalfZ;
        Outside[4] += DotOf(Offset, Frame.XAxis) < -Behind;
        if (std::none_of(std::begin(Outside), std::end(Outside), [Seen](int32_t Count) { return Count == Seen; }))
            return 1;
    }
    return 0;
}

void AActor::RefineHitNode(FCollisionHit& Hit, const FVector& Center, float HalfWidth, float HalfHeight)
{
    if (Hit.Item < 0 || (Hit.Actor && Hit.Actor->IsA(AMover::StaticClass())))
        return;
    const UModel& Model = *XLevel->Model;
    const FPlane& Plane = Model.Nodes(Hit.Item).Plane;
    const double Difference = NormalDifference(Hit.Normal, Plane);
    if (Difference > NEAR_PLANE)
    {
        Hit.Item = -1;
        return;
    }
    if (Difference >= SAME_PLANE)
        Hit.Normal = FVector(Plane.X, Plane.Y, Plane.Z);
    if (std::fabs(Hit.Normal.Z) > 0.99f)
        return;
    const FVector In = FVector(-Hit.Normal.X, -Hit.Normal.Y, 0.0f).SafeNormal();
    const FCoords Frame = GMath.UnitCoords / In.Rotation();
    HalfWidth = SlantedHalfWidth(HalfWidth, CollisionRadius, In);
    // A chain from a package could loop: it is walked no further than the model has nodes.
    int32_t Node = Hit.Item;
    for (int32_t Walked = 0; Node >= 0 && Walked < Model.Nodes.Num(); Walked++)
    {
        if (NodeOverlapsBox(Node, Frame, Center, HalfWidth + BOX_MARGIN, HalfHeight + BOX_MARGIN,
                            HalfWidth + BOX_MARGIN))
        {
            Hit.Item = Node;
            return;
        }
        Node = Model.Nodes(Node).Coplanar;
    }
}
