// Between the world and the screen of a frame, through the view of its viewport actor's render
// map; and the surfaces seen from a point in the six axis directions.
#include "State/VoRenderMemory.h"
#include "View/VoView.h"
#include "VoDrawList.h"
#include "VoPawnClasses.h"
#include "VoRender.h"
#include "VoSceneFrame.h"
#include "VoRenderDevice.h"

namespace
{
int32_t RendMapOf(const FSceneFrame& Frame)
{
    return Frame.Viewport && Frame.Viewport->Actor ? Frame.Viewport->Actor->RendMap : 0;
}

bool Contains(const TArray<int32_t>& Items, int32_t Item)
{
    for (int32_t i = 0; i < Items.Num(); i++)
    {
        if (Items(i) == Item)
            return true;
    }
    return false;
}

// The six views of GatherVisibleFromPoint: up, down, then four around, as (Pitch, Yaw, Roll).
constexpr FRotator GATHER_VIEWS[] = {{16384, 0, 0}, {49152, 0, 0}, {0, 0, 0},
                                     {0, 32768, 0}, {0, 49152, 0}, {0, 16384, 0}};
}

UBOOL URender::Project(FSceneFrame* Frame, const FVector& Point, float& ScreenX, float& ScreenY, float* Scale)
{
    return ::Project(*Frame, RendMapOf(*Frame), Point, ScreenX, ScreenY, Scale);
}

UBOOL URender::Deproject(FSceneFrame* Frame, int32_t ScreenX, int32_t ScreenY, FVector& Point)
{
    return ::Deproject(*Frame, RendMapOf(*Frame), ScreenX, ScreenY, Point);
}

UBOOL URender::IsBoxVisible(FSceneFrame* Frame, const FBox& Box, const FSpanBuffer* Span, FScreenBox& Out)
{
    return ::IsBoxVisible(*Frame, RendMapOf(*Frame), Box, Span, Out);
}

void URender::GatherVisibleFromPoint(UViewport* Viewport, TArray<int32_t>& Surfaces)
{
    FMemoryMark Points(GRenderPointStack);
    APlayerPawn* Actor = Viewport->Actor;
    URenderDevice* Device = Viewport->RenDev;
    for (const FRotator& View : GATHER_VIEWS)
    {
        Actor->ViewRotation = View;
        FSceneFrame* Frame = CreateMasterFrame(Viewport, Actor->Location, Actor->ViewRotation, nullptr);
        const int32_t Volumetric = Device->VolumetricLighting;
        Device->VolumetricLighting = 0;
        OccludeBsp(Frame);
        for (const FDrawListEntry* List : Frame->DrawLists)
        {
            for (const FDrawListEntry* Entry = List; Entry; Entry = Entry->Next)
            {
                if (!Contains(Surfaces, Entry->SurfIndex))
                    Surfaces.AddItem(Entry->SurfIndex);
            }
        }
        Device->VolumetricLighting = Volumetric;
        FinishMasterFrame();
        Points.Pop();
    }
}
