// The visibility pass of a frame: the light lists sized to the model, the dynamic items filed,
// the occlusion traversal, the surfaces' and sprites' lights handed over, the per-frame lists
// cleared, then the same for every child frame the traversal opened.
#include "Dynamic/VoDynamic.h"
#include "State/VoRenderMemory.h"
#include "VoLevel.h"
#include "VoMalloc.h"
#include "VoOcclusion.h"
#include "VoPawnClasses.h"
#include "VoOutputDevice.h"
#include "VoText.h"

namespace
{
// Grows a light list table to Count heads, zero-filled; the only heap use of a frame.
template <class T> void ReserveHeads(T**& Table, int32_t& Max, int32_t Count, const char* Tag)
{
    if (Table && Count <= Max)
        return;
    const int32_t Bytes = Count * static_cast<int32_t>(sizeof(T*));
    Table = static_cast<T**>(GMalloc->Realloc(Table, Bytes, Tag));
    appMemset(Table, 0, Bytes);
    Max = Count;
}

// The actor whose own sprites a master frame leaves out: the viewer, or what it looks through.
AActor* ExcludedActor(const FSceneFrame& Frame)
{
    APlayerPawn* Actor = ViewActorOf(Frame);
    if (Frame.ParentFrame || !Actor || Actor->bBehindView)
        return nullptr;
    return Actor->ViewTarget ? Actor->ViewTarget : Actor;
}

// Each visible sprite takes the dynamic lights filed into its actor's leaf.
void HandLeafLights(FSceneFrame& Frame, const UModel& Model)
{
    if (!Model.Leaves.Num())
        return;
    for (FDynamicSprite* Sprite = Frame.SpriteList; Sprite; Sprite = Sprite->NextSprite)
    {
        const int32_t Leaf = Sprite->Actor->Region.iLeaf;
        if (Leaf >= 0 && Leaf < GLeafLightsMax)
            Sprite->LeafLights = GLeafLights[Leaf];
    }
}

void ClearFrameLists(const URender& Render)
{
    for (int32_t i = 0; i < Render.DynamicItemCount; i++)
        *static_cast<FDynamicsCacheEntry*>(Render.DynamicItems[i]) = FDynamicsCacheEntry{};
    for (int32_t i = 0; i < GTouchedSurfCount; i++)
        GSurfLights[GTouchedSurfs[i]] = nullptr;
    for (int32_t i = 0; i < GTouchedLeafCount; i++)
        GLeafLights[GTouchedLeaves[i]] = nullptr;
    GTouchedSurfCount = GTouchedLeafCount = 0;
}
}

void URender::VisibilityPass(FSceneFrame* Frame)
{
    UModel& Model = *Frame->Level->Model;
    if (Model.Nodes.Num() <= 0)
        appFailAssert("Model->Nodes.Num()>0", __FILE__, __LINE__);
    ReserveHeads(GSurfLights, GSurfLightsMax, Model.Surfs.Num(), "SurfLights");
    if (Model.Leaves.Num())
        ReserveHeads(GLeafLights, GLeafLightsMax, Model.Leaves.Num(), "LeafLights");
    GTouchedSurfCount = GTouchedLeafCount = 0;
    DynamicItemCount = 0;
    DynamicItems = NewPointerArray<void>(GRenderItemStack, Model.Nodes.Num(), 8);

    SetupDynamics(Frame, ExcludedActor(*Frame));
    OccludeBsp(Frame);
    for (FDrawListEntry* List : Frame->DrawLists)
    {
        for (FDrawListEntry* Entry = List; Entry; Entry = Entry->Next)
            Entry->DynamicLights = GSurfLights[Entry->SurfIndex];
    }
    HandLeafLights(*Frame, Model);
    ClearFrameLists(*this);
    for (FSceneFrame* Child = Frame->FirstChild; Child; Child = Child->NextSibling)
        VisibilityPass(Child);
}
