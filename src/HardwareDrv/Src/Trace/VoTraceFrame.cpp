// The traced scene's frame: begun by Lock, filled by the renderer's SetTraceLevel, logged once
// a level at Unlock; the surface hand-over; the light rooms of soft shadows; forgetting a level.
#include <algorithm>

#include "Trace/VoTrace.h"
#include "VoCollisionHit.h"
#include "VoHardwareRenderDevice.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoSceneFrame.h"

namespace
{
// A line check reaches this far from a light; a room keeps a margin of 2 from what it hits.
constexpr float ROOM_REACH = 26.0f;
constexpr float ROOM_MARGIN = 2.0f;
// ROOM_REACH less ROOM_MARGIN, so a side whose line hits nothing gets exactly this: 26 - 2 = 24.
constexpr float MAX_ROOM = 24.0f;
}

// Passes each array's Max back as slack to keep its capacity for the next frame. The level part,
// the masks and RoomCache are left alone because they outlast a frame. With FrameBegun at 0,
// AddTraceMesh and SetTraceLights refuse work until SetTraceLevel runs.
void UHardwareRenderDevice::ResetTraceFrame()
{
    Trace->FrameBegun = 0;
    Trace->MeshGeometry.Reset();
    Trace->Meshes.Empty(Trace->Meshes.Max());
    Trace->Lights.Empty(Trace->Lights.Max());
    Trace->LightIndex.Empty();
    Trace->Rooms.Empty(Trace->Rooms.Max());
    Trace->Surface.Pending = 0;
    Trace->Mesh.Prepared = 0;
    Trace->Mesh.Address = 0;
}

void UHardwareRenderDevice::BeginTracedFrame()
{
    ResetTraceFrame();
}

void UHardwareRenderDevice::FinishTracedFrame()
{
    if (!Trace->Level || !Trace->FrameBegun || Trace->FirstFrameLogged)
        return;
    GLog->Logf(NAME_Init,
               "%s: ray-traced shadows' first frame of %s: %i lights, %i meshes with %i triangles and %i masked, "
               "%i movers shown",
               BackendName(), Trace->Level->GetPathText(), Trace->Lights.Num(), Trace->Meshes.Num(),
               Trace->MeshGeometry.NumOpaque(), Trace->MeshGeometry.NumMasked(), Trace->ShownMovers());
    Trace->FirstFrameLogged = 1;
}

// The first valid call after a reset fills the frame; later ones return at the FrameBegun test, so
// lights and movers are gathered once.
void UHardwareRenderDevice::SetTraceLevel(FSceneFrame* Frame, FTraceLightInfo* Lights, int32_t Count)
{
    if (!TracedActive || !Locked || !Frame || !Frame->Level)
        return;
    if (Frame->Level != Trace->Level)
        BuildTraceLevel(Frame->Level);
    if (Trace->FrameBegun)
        return;
    Trace->FrameBegun = 1;
    UpdateTraceMovers();
    for (int32_t i = 0; i < Count && Lights; i++)
    {
        Trace->Lights.AddItem(Lights[i]);
        // Lights was emptied by the reset, so i is also the entry's index in Trace->Lights.
        // SetTraceLights finds a frame light through this map.
        Trace->LightIndex.Set(Lights[i].Actor, i);
    }
    if (RayTracedSoftShadows)
    {
        // Rooms runs parallel to Lights, one entry for each light; without soft shadows it stays
        // empty.
        Trace->Rooms.AddZeroed(Trace->Lights.Num());
        for (int32_t i = 0; i < Trace->Lights.Num(); i++)
            FillTraceRoom(Trace->Lights(i), Trace->Rooms(i));
    }
    Trace->View = FTraceView::Of(*Frame);
    if (RayTracedBounce > 0.0f && Trace->BounceLevel != Trace->Level)
        ComputeBounceLight();
}

void UHardwareRenderDevice::FillTraceRoom(const FTraceLightInfo& Light, FTraceRoom& Room)
{
    if (Light.Actor)
    {
        const FTraceRoom* Cached = Trace->RoomCache.Find(Light.Actor);
        // The comparison is exact, so a light that moved at all has its six lines checked again.
        if (Cached && Cached->Location.X == Light.Location.X && Cached->Location.Y == Light.Location.Y &&
            Cached->Location.Z == Light.Location.Z)
        {
            Room = *Cached;
            return;
        }
    }
    Room.Location = Light.Location;
    UModel* Model = Trace->Level ? Trace->Level->Model : nullptr;
    for (int32_t Side = 0; Side < 6; Side++)
    {
        // Sides 0 to 2 are -X, -Y, -Z and 3 to 5 are +X, +Y, +Z: side 4 gives axis 1 and sign +1.
        const int32_t Axis = Side % 3;
        const float Sign = Side < 3 ? -1.0f : 1.0f;
        FVector Direction;
        (Axis == 0 ? Direction.X : Axis == 1 ? Direction.Y : Direction.Z) = Sign;
        float Free = ROOM_REACH;
        FCollisionHit Hit;
        // A false result means a hit, and Time is the fraction of the line covered from the light.
        // A hit at 0.5 leaves 13 units, or 11 after the margin; one nearer than 2 units clamps to
        // 0.
        if (Model && !Model->LineCheck(Hit, nullptr, Light.Location + Direction * ROOM_REACH, Light.Location,
                                       FVector(), 0))
            Free = Hit.Time * ROOM_REACH;
        Room.Free[Side] = std::clamp(Free - ROOM_MARGIN, 0.0f, MAX_ROOM);
    }
    if (Light.Actor)
        Trace->RoomCache.Set(Light.Actor, Room);
}

void UHardwareRenderDevice::BeginTraceFrame(FSceneFrame*, AActor* Actor, int32_t Zone, FTraceSurfaceLight* Lights,
                                            int32_t Count)
{
    FTraceSurfaceHandOver& Surface = Trace->Surface;
    // The lights are copied only when the hand-over is pending, but the old list is emptied either
    // way, so none from an earlier surface remain.
    Surface.Pending = Locked && Trace->FrameBegun;
    Surface.Actor = Actor;
    Surface.Zone = Zone;
    Surface.Lights.Empty(std::max(Count, 0));
    if (Surface.Pending && Lights)
    {
        for (int32_t i = 0; i < Count; i++)
            Surface.Lights.AddItem(Lights[i]);
    }
}

void UHardwareRenderDevice::ForgetTraceLevel(ULevel* Level)
{
    if (!Level || Level != Trace->Level)
        return;
    Trace->Generation++;
    Trace->Level = nullptr;
    Trace->EmptyLevelPart();
    // ResetTraceFrame does not touch this cache, and its keys are actors of the level being
    // forgotten.
    Trace->RoomCache.Empty();
    ResetTraceFrame();
    if (TracedActive)
        BackendForgetTraceScene();
}
