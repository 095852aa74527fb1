// LightVertices and FogVertices, the mesh draws' batch, against LightVertex and FogVertex one
// vertex at a time: the same bits for every vertex, whatever the batch size (the four-wide lanes
// and the remainder), the glint, the full-ambient and the volumetric flags; LightVertexLanes
// from lanes its caller filled, alike.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "LightTestSupport.h"
#include "State/VoRenderStats.h"

namespace
{
constexpr uint32_t PF_FullAmbient = 0x00400000;
constexpr uint32_t PF_VolumetricLit = 0x40000000;

// Two lights that add, a third that adds or darkens and a volume of fog without light of its
// own, from Lights[0 .. 3].
void ListLights(ALight* const* Lights, bool Darkening)
{
    Lights[2]->LightEffect = Darkening ? 20 : 0;
    ListFourVertexLights(Lights, 1);
}

// Vertices on a light, at the eye, grazing and facing away, then scattered through the room.
std::vector<FTransVertex> Vertices(int32_t Count)
{
    const FVector Fixed[][2] = {{{40, -30, 200}, {0, 0, -1}}, {{0, 0, 0}, {0, 0, 1}},
                                {{30, -30, 180}, {0, 1, 0}},  {{10, 10, 450}, {0, 0, 1}},
                                {{-60, 20, 240}, {0.6f, 0.0f, 0.8f}}};
    std::vector<FTransVertex> Out(Count);
    uint32_t Seed = 777;
    auto Next = [&Seed] {
        Seed = Seed * 1103515245u + 12345u;
        return static_cast<float>((Seed >> 8) & 0xFFFF) / 65536.0f;
    };
    for (int32_t i = 0; i < Count; i++)
    {
        FVector P((Next() - 0.5f) * 400.0f, (Next() - 0.5f) * 400.0f, 50.0f + Next() * 600.0f);
        FVector N(Next() - 0.5f, Next() - 0.5f, Next() - 0.5f);
        N = N * static_cast<float>(1.0 / std::sqrt(N.X * N.X + N.Y * N.Y + N.Z * N.Z + 1e-6));
        if (i < static_cast<int32_t>(std::size(Fixed)))
            P = Fixed[i][0], N = Fixed[i][1];
        Out[i].ViewPoint = P;
        Out[i].Normal = FPlane(N.X, N.Y, N.Z, N.X * P.X + N.Y * P.Y + N.Z * P.Z);
    }
    return Out;
}

// The vertices' points and normals in lanes on GMem, the last lanes repeating the last vertex.
FVertexLanes FillLanes(const std::vector<FTransVertex>& Vertices)
{
    const int32_t Count = static_cast<int32_t>(Vertices.size());
    const FVertexLanes Lanes = MakeVertexLanes(Count);
    for (int32_t i = 0; i < Lanes.Padded; i++)
    {
        const FTransVertex& V = Vertices[std::min(i, Count - 1)];
        const float P[3] = {V.ViewPoint.X, V.ViewPoint.Y, V.ViewPoint.Z}, N[3] = {V.Normal.X, V.Normal.Y, V.Normal.Z};
        for (int32_t k = 0; k < 3; k++)
        {
            Lanes.P[k][i] = P[k];
            Lanes.N[k][i] = N[k];
        }
    }
    return Lanes;
}

bool SameBits(const FPlane& A, const FPlane& B)
{
    return std::memcmp(&A.X, &B.X, sizeof(float)) == 0 && std::memcmp(&A.Y, &B.Y, sizeof(float)) == 0 &&
           std::memcmp(&A.Z, &B.Z, sizeof(float)) == 0 && std::memcmp(&A.W, &B.W, sizeof(float)) == 0;
}
} // namespace

RENDER_TEST(VertexLightBatch, EveryVertexOfABatchIsLitAsOneAtATime)
{
    FLightScene Scene(Game);
    ALight* Actor = Scene.NewLight("Lit");
    GLight.Actor = Actor;
    ALight* const Lights[4] = {Scene.NewLight("Key"), Scene.NewLight("Fill"), Scene.NewLight("Dark"),
                               Scene.NewLight("Volume")};
    const struct
    {
        int32_t Count;
        float Specular;
        uint32_t Flags;
        bool Darkening;
    } Cases[] = {
        {1, 0.0f, 0, false},   {3, 0.0f, 0, true},     {4, 0.0f, 0, false},
        {5, 0.0f, 0, true},    {203, 0.0f, 0, true},   {203, 0.75f, 0, true},
        {7, 0.0f, PF_FullAmbient, false}, {203, 0.0f, PF_VolumetricLit, false},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << Case.Count << " vertices, glint " << Case.Specular << ", flags "
                                        << Case.Flags << (Case.Darkening ? ", darkened" : ""));
        Actor->Specular = Case.Specular;
        ListLights(Lights, Case.Darkening);
        std::vector<FTransVertex> One = Vertices(Case.Count);
        GRenderStats.VertLights = 0;
        for (FTransVertex& V : One)
        {
            GLightManager->LightVertex(V.Light, V, Case.Flags);
            GLightManager->FogVertex(V.Fog, V.ViewPoint, Case.Flags);
            // The mesh draw leaves its records' clear fog where no fog is reckoned.
            if (!VerticesTakeFog(Case.Flags))
            {
                EXPECT_TRUE(SameBits(V.Fog, FPlane(0.0f, 0.0f, 0.0f, 0.0f)));
            }
        }
        const int32_t Counted = GRenderStats.VertLights;
        // From the records, and from lanes the caller filled (the vertex mesh's placing does).
        for (const bool FromLanes : {false, true})
        {
            std::vector<FTransVertex> Batch = Vertices(Case.Count);
            std::vector<FTransVertex*> Pointers;
            for (FTransVertex& V : Batch)
                Pointers.push_back(&V);
            GRenderStats.VertLights = 0;
            FMemoryMark Mark(GMem);
            if (FromLanes)
                LightVertexLanes(Pointers.data(), Case.Count, FillLanes(Batch), Case.Flags);
            else
                LightVertices(Pointers.data(), Case.Count, Case.Flags);
            Mark.Pop();
            FogVertices(Pointers.data(), Case.Count, Case.Flags);
            SCOPED_TRACE(FromLanes ? "from lanes" : "from the records");
            EXPECT_EQ(GRenderStats.VertLights, Counted);
            for (int32_t i = 0; i < Case.Count; i++)
            {
                EXPECT_TRUE(SameBits(Batch[i].Light, One[i].Light)) << "vertex " << i;
                EXPECT_TRUE(SameBits(Batch[i].Fog, One[i].Fog)) << "vertex " << i;
            }
        }
    }
    GLight.LastLight = GLight.LightList;
    GLight.LastVolumetric = GLight.VolumetricList;
}
