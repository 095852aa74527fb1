// A dynamic light on its way down the tree: it follows each side its sphere reaches, links
// itself into the first leaf of each path and into the light lists of the surfaces with light
// maps that its sphere touches, up to the frame's limits of touched leaves and surfaces.
#include <new>

#include "Dynamic/VoDynamic.h"
#include "Occlusion/VoOcclusion.h"
#include "State/VoRenderMemory.h"
#include "State/VoRenderStats.h"
#include "VoLevel.h"

namespace
{
constexpr uint32_t PF_SpecialLit = 0x00100000;

float VolumeReach(const AActor& Light)
{
    return static_cast<float>((Light.VolumeRadius + 1) * 25.0);
}

bool IsListed(const FLightLink* Links, const AActor* Light)
{
    for (; Links; Links = Links->Next)
        if (Links->Light == Light)
            return true;
    return false;
}

void LinkLeaf(const FSceneFrame& Frame, AActor* Light, int32_t Leaf, int32_t InVolume)
{
    if (GTouchedLeafCount >= MAX_TOUCHED_LEAVES || Leaf < 0 || Leaf >= GLeafLightsMax)
        return;
    if (!GLeafLights[Leaf])
        GTouchedLeaves[GTouchedLeafCount++] = Leaf;
    GLeafLights[Leaf] = new (GMem.PushBytes(sizeof(FVolumetricLink), 8))
        FVolumetricLink{Light->Location.TransformPointBy(Frame.WorldToView), Light, GLeafLights[Leaf], InVolume};
}

// The light on the surfaces of the node and its coplanars that have light maps and are lit by
// lights of its kind (special-lit surfaces by special lights only).
void LinkSurfaces(const UModel& Model, int32_t iNode, AActor* Light)
{
    for (int32_t M = iNode; M != -1; M = Model.Nodes(M).Coplanar)
    {
        const int32_t S = Model.Nodes(M).Surf;
        if (S < 0 || S >= Model.Surfs.Num() || S >= GSurfLightsMax)
            continue;
        const FBspSurf& Surf = Model.Surfs(S);
        if (Surf.LightMap == -1 || Model.LightMaps.Num() == 0 || GTouchedSurfCount >= MAX_TOUCHED_SURFS ||
            static_cast<bool>(Light->bSpecialLit) != ((Surf.PolyFlags & PF_SpecialLit) != 0) ||
            IsListed(GSurfLights[S], Light))
            continue;
        if (!GSurfLights[S])
            GTouchedSurfs[GTouchedSurfCount++] = S;
        GSurfLights[S] = new (GMem.PushBytes(sizeof(FLightLink), 8)) FLightLink{Light, GSurfLights[S]};
    }
}
}

FDynamicLight::FDynamicLight(int32_t iNode, AActor* InLight, int32_t InInVolume, int32_t InInLeaf)
    : Light(InLight), InVolume(InInVolume), InLeaf(InInLeaf)
{
    LinkDynamicItem(this, iNode, 0);
    GRenderStats.DynamicLightItems++;
}

// One side the light reaches: linked into the side's leaf unless a leaf higher up this path
// has it, then passed on to the side's child.
void FDynamicLight::PassSide(FSceneFrame& Frame, int32_t Leaf, int32_t Child, int32_t Volume)
{
    int32_t LeafDone = InLeaf;
    if (!InLeaf && Leaf != -1)
    {
        LinkLeaf(Frame, Light, Leaf, Volume);
        LeafDone = 1;
    }
    if (Child != -1)
        new (GRenderItemStack.PushBytes(sizeof(FDynamicLight), 8)) FDynamicLight(Child, Light, Volume, LeafDone);
}

void FDynamicLight::Descend(UViewport*, FSceneFrame& Frame, int32_t iNode, int32_t)
{
    const UModel& Model = *Frame.Level->Model;
    const FBspNode& Node = Model.Nodes(iNode);
    const float B = Dot(Node.Plane, Light->Location) - Node.Plane.W;
    const float R = Light->LightRadiusInUnits();
    const float V = VolumeReach(*Light);
    if (B > -R)
    {
        PassSide(Frame, Node.FrontLeaf, Node.Front, InVolume && B > -V);
        if (B < R)
            LinkSurfaces(Model, iNode, Light);
    }
    if (B < R)
        PassSide(Frame, Node.BackLeaf, Node.Back, InVolume && B < V);
}
