// Attach points in a posed mesh and the transforms between attached meshes.
#include "Y3DMeshState.h"

namespace
{
// The slot of the FX list that holds Vertex; Fallback when none does.
int32_t FxSlotOf(const Y3DMESH& Mesh, int32_t Vertex, int32_t Fallback)
{
    for (int32_t i = 0; i < Mesh.FxVertIndices.Count; i++)
        if (Mesh.FxVertIndices[i] == Vertex)
            return i;
    return Fallback;
}

Y3DVECT3 Difference(const Y3DVECT3& A, const Y3DVECT3& B)
{
    return {A.x - B.x, A.y - B.y, A.z - B.z};
}

const Y3DATTACHPT* FindAttachPoint(const Y3DMESH& Mesh, const Y3DSTRING& Name)
{
    for (int32_t i = 0; i < Mesh.AttachPoints.Count; i++)
        if (Mesh.AttachPoints[i].Name.EqualsNoCase(Name))
            return &Mesh.AttachPoints[i];
    return nullptr;
}
}

// The corners are found among the posed FX vertices; a mesh without them has no frame to
// give, so the frame is the identity.
void Y3DATTACHPT::GetTriangleFrame(const Y3DMESH& Mesh, const Y3DMESHSTATE& State, Y3DTRMATRIX* Out) const
{
    *Out = Y3DTRMATRIX();
    if (Triangle < 0 || Triangle >= Mesh.Triangles.Count || State.FxVerts.Count == 0)
        return;
    int32_t Slots[3];
    int32_t Fallback = 0;
    for (int32_t c = 0; c < 3; c++)
    {
        const int32_t Corner = Mesh.Triangles[Triangle].Corners[c];
        const int32_t Vertex = Corner >= 0 && Corner < Mesh.TriVertices.Count ? Mesh.TriVertices[Corner].Vertex : -1;
        Slots[c] = Fallback = FxSlotOf(Mesh, Vertex, Fallback);
        if (Slots[c] >= State.FxVerts.Count)
            return;
    }
    const Y3DVECT3& Q1 = State.FxVerts[Slots[0]];
    const Y3DVECT3 Across = Difference(State.FxVerts[Slots[2]], Q1);
    Y3DVECT3 X, Y, Z, Normal;
    Y3DNormalize(&X, Across);
    Y3DNormalize(&Y, *Y3DCross(&Normal, Difference(State.FxVerts[Slots[1]], Q1), Across));
    Y3DCross(&Z, X, Y);
    Out->SetRow(0, X);
    Out->SetRow(1, Y);
    Out->SetRow(2, Z);
    Out->SetRow(3, Q1);
    Out->Flags = Y3DTR_NoScale;
}

void Y3DATTACHPT::GetTransform(const Y3DMESH& Mesh, const Y3DMESHSTATE& State, Y3DTRMATRIX* Out) const
{
    if (Kind == Y3DATTACH_Triangle)
    {
        Y3DTRMATRIX Frame;
        GetTriangleFrame(Mesh, State, &Frame);
        Y3DTRMATRIX::Multiply(Out, Offset, Frame);
    }
    else if (Kind == Y3DATTACH_Fixed)
        *Out = Offset;
}

// An attach state without its child's state (states are saved without it) is passed over;
// a missing attach point stops the update.
void Y3DMESHSTATE::UpdateAttachments()
{
    for (int32_t i = 0; i < AttachStates.Count; i++)
    {
        Y3DATTACHSTATE& Attach = AttachStates[i];
        if (!Attach.ChildState || !Attach.ChildState->Mesh)
            continue;
        const Y3DATTACHPT* HostPoint = FindAttachPoint(*Mesh, Attach.HostAttachPoint);
        const Y3DATTACHPT* ChildPoint = FindAttachPoint(*Attach.ChildState->Mesh, Attach.ChildAttachPoint);
        if (!HostPoint || !ChildPoint)
            return;
        Y3DTRMATRIX Host, Child, ChildInverse;
        HostPoint->GetTransform(*Mesh, *this, &Host);
        ChildPoint->GetTransform(*Attach.ChildState->Mesh, *Attach.ChildState, &Child);
        Y3DTRMATRIX::Inverse(&ChildInverse, Child);
        Y3DTRMATRIX::Multiply(&Attach.ChildToHost, ChildInverse, Host);
    }
}
