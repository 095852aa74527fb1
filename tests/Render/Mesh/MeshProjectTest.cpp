// ProjectMeshVertices and ProjectMeshVertexLanes, the mesh draws' four-wide projections, against
// ProjectMeshVertex one vertex at a time: the same bits in every field it writes, whatever the
// batch size (the lanes and the remainder), with vertices outside a side left alone. The points
// include the clamp's cases (left of and past the screen, -0.0), screen lines on a tie, and ones
// past 32 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "../RenderTestSupport.h"
#include "Mesh/VoMeshDraw.h"

namespace
{
constexpr float UNTOUCHED = -12345.0f;

// View-space points, every third one outside a side; inside ones made to reach each case.
std::vector<FTransVertex> Vertices(const FSceneFrame& Frame, int32_t Count)
{
    const float Z = Frame.Projection.Z; // a point at this depth lands Frame.PixelCenter + (X, Y)
    const FVector Fixed[] = {
        {10.0f, 20.0f, Z},
        {-Frame.PixelCenterX, 0.0f, Z},            // on the left edge: -0.0 or 0
        {-Frame.PixelCenterX - 3.0f, 5.0f, Z},     // left of the screen
        {Frame.PixelCenterX + 7.0f, -9.0f, Z},     // past the right edge
        {0.0f, 4.0f - Frame.PixelCenterY, Z},      // a screen line on a tie
        {1.0f, 1.0f, 1e-30f},                      // past 32 bits
        {3.0f, -4.0f, 0.37f * Z},
    };
    std::vector<FTransVertex> Out(Count);
    for (int32_t i = 0; i < Count; i++)
    {
        FTransVertex& V = Out[i];
        V.ViewPoint = Fixed[i % std::size(Fixed)] + FVector(0.25f * i, -0.5f * i, 0.0f);
        V.Outcode = i % 3 == 2 ? OUT_Left : 0;
        V.ProjScale = V.PixelX = V.PixelY = UNTOUCHED;
        V.PixelLine = -7;
    }
    return Out;
}

void ExpectSameBits(const FTransVertex& Batch, const FTransVertex& One, int32_t Index)
{
    EXPECT_EQ(std::bit_cast<uint32_t>(Batch.ProjScale), std::bit_cast<uint32_t>(One.ProjScale)) << Index;
    EXPECT_EQ(std::bit_cast<uint32_t>(Batch.PixelX), std::bit_cast<uint32_t>(One.PixelX)) << Index;
    EXPECT_EQ(std::bit_cast<uint32_t>(Batch.PixelY), std::bit_cast<uint32_t>(One.PixelY)) << Index;
    EXPECT_EQ(Batch.PixelLine, One.PixelLine) << Index;
}

// The batch's view points in lanes on GMem, padded to the light's width as the placing pads them.
FVertexLanes Lanes(const std::vector<FTransVertex>& Batch)
{
    const int32_t Count = static_cast<int32_t>(Batch.size());
    const FVertexLanes Out = MakeVertexLanes(Count);
    for (int32_t i = 0; i < Out.Padded; i++)
    {
        const FVector& P = Batch[std::min(i, Count - 1)].ViewPoint;
        Out.P[0][i] = P.X;
        Out.P[1][i] = P.Y;
        Out.P[2][i] = P.Z;
    }
    return Out;
}
} // namespace

TEST(MeshProject, EveryVertexOfABatchIsProjectedAsOneAtATime)
{
    const FSceneFrame Frame = MakeFrame(640, 480);
    GMem.Init(65536); // the lanes' memory
    for (const int32_t Count : {1, 3, 4, 5, 6, 9, 40})
        for (const bool FromLanes : {false, true})
        {
            SCOPED_TRACE(testing::Message() << Count << (FromLanes ? " from lanes" : ""));
            std::vector<FTransVertex> Batch = Vertices(Frame, Count), One = Batch;
            std::vector<FTransVertex*> Pointers;
            for (FTransVertex& V : Batch)
                Pointers.push_back(&V);
            FMemoryMark Mark(GMem);
            if (FromLanes)
                ProjectMeshVertexLanes(Pointers.data(), Count, Lanes(Batch), Frame);
            else
                ProjectMeshVertices(Pointers.data(), Count, Frame);
            Mark.Pop();
            for (int32_t i = 0; i < Count; i++)
            {
                if (One[i].Outcode == 0)
                    ProjectMeshVertex(One[i], Frame);
                else
                    EXPECT_EQ(Batch[i].PixelX, UNTOUCHED) << i;
                ExpectSameBits(Batch[i], One[i], i);
            }
        }
    GMem.Exit();
}
