// Meshes the tests build: every stored frame's vertices follow one formula, so that a test
// can say which frame (or which blend of two) a posed vertex came from; and a resource cache
// for their posed frames.
#pragma once

#include <gtest/gtest.h>

#include "VoCache.h"
#include "VoMesh.h"

// The packed form of a vertex in mesh units.
inline FMeshVert PackVert(int32_t X, int32_t Y, int32_t Z)
{
    return FMeshVert{(uint32_t(X) & 0x7FF) | (uint32_t(Y) & 0x7FF) << 11 | uint32_t(Z) << 22};
}

// Vertex V of stored frame F.
inline FVector FrameVertex(int32_t F, int32_t V)
{
    return FVector(float(10 * F + V), float(-F), float(V - 3));
}

// FrameCount frames of VertsPerFrame vertices by FrameVertex; sequences "Walk" (frames 1 to
// 4), "Idle" (frame 0) and "Empty" (no frames); a box per frame.
inline void FillMesh(UMesh& Mesh, int32_t VertsPerFrame = 6, int32_t FrameCount = 5)
{
    Mesh.VertsPerFrame = VertsPerFrame;
    Mesh.FrameCount = FrameCount;
    for (int32_t F = 0; F < FrameCount; F++)
    {
        for (int32_t V = 0; V < VertsPerFrame; V++)
        {
            const FVector P = FrameVertex(F, V);
            Mesh.Vertices.AddItem(PackVert(int32_t(P.X), int32_t(P.Y), int32_t(P.Z)));
        }
        FBox Box;
        Box.Min = FVector(float(F), -1.0f, -1.0f);
        Box.Max = FVector(float(F + 1), 1.0f, 1.0f);
        Box.IsValid = 1;
        Mesh.FrameBoxes.AddItem(Box);
        Mesh.FrameSpheres.AddItem(FSphere());
    }
    const struct
    {
        const char* Name;
        int32_t First, Count;
    } Sequences[] = {{"Walk", 1, 4}, {"Idle", 0, 1}, {"Empty", 4, 0}};
    for (const auto& Sequence : Sequences)
    {
        FMeshSequence& Seq = *new (Mesh.Sequences) FMeshSequence;
        Seq.SeqName = FName(Sequence.Name);
        Seq.FirstFrame = Sequence.First;
        Seq.SeqFrameCount = Sequence.Count;
    }
}

// GCache for one test.
struct FTestCache
{
    FTestCache() { GCache.Init(1 << 20, 256, nullptr, 0); }
    ~FTestCache() { GCache.Exit(1); }
};
