// A BSP model reduced to what the polygon clip reads: points, vertices and nodes.
#pragma once

#include <vector>

#include "Clip/VoClip.h"
#include "VoModel.h"

struct FTestModel
{
    std::vector<FVector> Points;
    std::vector<FVert> Verts;
    std::vector<FBspNode> Nodes;

    // A node whose polygon is the given points, each a new model point.
    int32_t AddNode(const std::vector<FVector>& Polygon)
    {
        std::vector<int32_t> Indices;
        for (const FVector& Point : Polygon)
        {
            Indices.push_back(static_cast<int32_t>(Points.size()));
            Points.push_back(Point);
        }
        return AddNodeOf(Indices);
    }

    // A node whose polygon is made of existing model points.
    int32_t AddNodeOf(const std::vector<int32_t>& PointIndices)
    {
        FBspNode Node;
        Node.VertPool = static_cast<int32_t>(Verts.size());
        Node.NumVertices = static_cast<uint8_t>(PointIndices.size());
        for (int32_t Index : PointIndices)
            Verts.push_back({Index, 0});
        Nodes.push_back(Node);
        return static_cast<int32_t>(Nodes.size()) - 1;
    }

    // Makes this the current model of the clip, seen in Frame.
    void Use(const FSceneFrame& Frame) const
    {
        SetClipModel(FClipModel{&Frame, Nodes.data(), Verts.data(), Points.data(), static_cast<int32_t>(Points.size())});
    }
};
