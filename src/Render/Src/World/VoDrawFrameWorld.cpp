// DrawFrameWorld: child frames first, then the frame's three draw lists as three passes (mirror
// and portal surfaces back to front, opaque surfaces grouped by their sort key, the surfaces
// that close no pixels in traversal order), each followed by its sprites, then the coronas.
#include <algorithm>

#include "Actor/VoActorDraw.h"
#include "CoreGlobals.h"
#include "State/VoRenderMemory.h"
#include "State/VoRenderStats.h"
#include "VoDrawList.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoRender.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"
#include "VoZoneClasses.h"
#include "World/VoWorld.h"

namespace
{
// The list as an array of entry pointers on GMem, in list order; Count receives its length.
FDrawListEntry** ListArray(FDrawListEntry* List, int32_t& Count)
{
    Count = 0;
    for (FDrawListEntry* Entry = List; Entry; Entry = Entry->Next)
        Count++;
    auto** Array = reinterpret_cast<FDrawListEntry**>(
        GMem.PushBytes(std::max(1, Count) * static_cast<int32_t>(sizeof(FDrawListEntry*)), 8));
    int32_t i = 0;
    for (FDrawListEntry* Entry = List; Entry; Entry = Entry->Next)
        Array[i++] = Entry;
    return Array;
}

bool StartsInSkyZone(const FSceneFrame& Frame, const UModel& Model)
{
    const AZoneInfo* Zone = Model.Zones[Frame.StartZone & (MAX_ZONES - 1)].ZoneActor;
    return Zone && Zone->IsA(ASkyZoneInfo::StaticClass());
}
}

void URender::DrawFrameWorld(FSceneFrame* Frame)
{
    UModel* Model = Frame->Level->Model;
    check(Model->Nodes.Num()>0);
    for (FSceneFrame* Child = Frame->FirstChild; Child; Child = Child->NextSibling)
        DrawFrameWorld(Child);
    URenderDevice& Device = *Frame->Viewport->RenDev;
    if (Frame->DrawLists[0])
        Device.ClearDepth(Frame);
    if (!GIsEditor)
        ApplyZoneFog(Frame);
    int32_t Counts[FSceneFrame::NUM_DRAW_LISTS];
    FDrawListEntry** Lists[FSceneFrame::NUM_DRAW_LISTS];
    for (int32_t p = 0; p < FSceneFrame::NUM_DRAW_LISTS; p++)
        Lists[p] = ListArray(Frame->DrawLists[p], Counts[p]);
    std::reverse(Lists[0], Lists[0] + Counts[0]);
    std::sort(Lists[1], Lists[1] + Counts[1],
              [](const FDrawListEntry* A, const FDrawListEntry* B) { return A->SortKey < B->SortKey; });
    for (int32_t p = 0; p < FSceneFrame::NUM_DRAW_LISTS; p++)
    {
        for (int32_t i = 0; i < Counts[p]; i++)
            DrawSurfaceEntry(*Frame, *Lists[p][i], p);
        DrawFrameSprites(*Frame, p);
    }
    DrawCoronas(*Frame);
    if (StartsInSkyZone(*Frame, *Model))
        Device.ClearDepth(Frame);
    GRenderStats.MemBytes += GMem.GetByteCount();
    GRenderStats.ItemStackBytes += GRenderItemStack.GetByteCount();
    GRenderStats.NodesTotal += Model->Nodes.Num();
}
