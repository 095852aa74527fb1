// Coronas: a glow drawn over the world at each corona light that the eye can see, fading in
// over a third of a second while the light stays in sight and out the same way when it does
// not. The 32 entries live in one cache item, so a cache flush forgets them.
#include <algorithm>
#include <cstring>

#include "CoreGlobals.h"
#include "Occlusion/VoOcclusion.h"
#include "VoActor.h"
#include "VoCache.h"
#include "VoClientClasses.h"
#include "VoCollisionHit.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoPawnClasses.h"
#include "VoPlatform.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"
#include "World/VoWorld.h"

// Keeps a small table of glowing lights across frames and draws each as an icon whose brightness
// follows how long the light has been in sight. DrawCoronas locks the table, takes the elapsed
// time off every used entry, lets the lights of the viewer's leaf win back twice that amount, then
// draws what is left and unlocks. The fade must run before the update, because the gain only makes
// sense on top of the loss. The clock and the cached table are the state that passes from one
// frame to the next.
double GCoronaClock = 0.0;
bool GCoronaClockSet = false;

namespace
{
constexpr uint32_t CORONA_TRACE_FLAGS = 6;
constexpr uint32_t PF_CoronaIcon = 0x104;
constexpr float CORONA_SCALE = 0.8f;

double CoronaClock()
{
    const double Now = appClockSeconds();
    // On the first call the previous time becomes the current one, so the first Delta is 0 and not
    // the whole clock reading.
    if (!GCoronaClockSet)
    {
        GCoronaClock = Now;
        GCoronaClockSet = true;
    }
    return Now;
}

FCoronaEntry* LockCoronas(FResourceItem*& Item)
{
    auto* Entries = reinterpret_cast<FCoronaEntry*>(GCache.Get(CORONA_CACHE_ID, Item, 8));
    if (!Entries)
    {
        Entries = reinterpret_cast<FCoronaEntry*>(
            GCache.Create(CORONA_CACHE_ID, Item, MAX_CORONAS * static_cast<int32_t>(sizeof(FCoronaEntry)), 8, 0));
        // A null Actor marks a free slot, so zeroed bytes are an empty table.
        std::memset(static_cast<void*>(Entries), 0, MAX_CORONAS * sizeof(FCoronaEntry));
    }
    return Entries;
}

int32_t ActorIndexOf(AActor& Light, ULevel& FrameLevel)
{
    // The index is looked up once, when an entry is made, because this is a linear search. A light
    // that isn't found gets -1, which StillListed refuses, so its entry is never drawn.
    const TArray<AActor*>& Actors = (Light.XLevel ? *Light.XLevel : FrameLevel).Actors;
    for (int32_t i = 0; i < Actors.Num(); i++)
    {
        if (Actors(i) == &Light)
            return i;
    }
    GLog->Logf("Actor not found: %s", Light.GetName());
    return -1;
}

void UpdateCorona(FSceneFrame& Frame, AActor& Light, double Delta, FCoronaEntry* Entries, int32_t& First)
{
    if (!Light.bCorona || !Light.Skin || Light.bDeleteMe)
        return;
    FCollisionHit Hit;
    // The line runs from the light to the eye, and a zero answer means it is blocked. Returning
    // here leaves an existing entry to the fade already applied in DrawCoronas.
    if (!Frame.Level->SingleLineCheck(Hit, nullptr, Light.Location, Frame.WorldToView.Origin, CORONA_TRACE_FLAGS,
                                      FVector()))
        return;
    for (int32_t i = 0; i < MAX_CORONAS; i++)
    {
        if (Entries[i].Actor == &Light)
        {
            // DrawCoronas has already taken Delta off, so adding twice Delta nets one Delta of
            // gain. After 0.05 seconds Delta is 0.15, and 0.5 goes to 0.35 and then 0.65; a full
            // corona drops to 0.85 and is capped at 1 again.
            Entries[i].Brightness = static_cast<float>(std::min(1.0, Entries[i].Brightness + 2.0 * Delta));
            return;
        }
    }
    // First is shared by all calls of one pass. No slot is freed during the pass, so those before
    // First stay taken and the search can resume there. With the table full, a new light gets no
    // corona.
    while (First < MAX_CORONAS && Entries[First].Actor)
        First++;
    if (First >= MAX_CORONAS)
        return;
    FCoronaEntry& Entry = Entries[First];
    Entry.Actor = &Light;
    Entry.ActorIndex = ActorIndexOf(Light, *Frame.Level);
    Entry.Brightness = static_cast<float>(std::min(1.0, 2.0 * Delta));
}

// The lights of the viewer's leaf: its stored run, then the dynamic lights the pass filed there.
void UpdateLeafCoronas(FSceneFrame& Frame, int32_t Leaf, double Delta, FCoronaEntry* Entries)
{
    const UModel& Model = *Frame.Level->Model;
    int32_t First = 0;
    if (Leaf >= 0 && Leaf < Model.Leaves.Num())
    {
        // The leaf's run in Model.Lights ends at a null entry, and a negative start means there is
        // no run.
        for (int32_t i = Model.Leaves(Leaf).ActorLights; i >= 0 && i < Model.Lights.Num() && Model.Lights(i); i++)
            UpdateCorona(Frame, *Model.Lights(i), Delta, Entries, First);
    }
    FVolumetricLink* Links = GLeafLights && Leaf >= 0 && Leaf < GLeafLightsMax ? GLeafLights[Leaf] : nullptr;
    for (FVolumetricLink* Link = Links; Link; Link = Link->Next)
        UpdateCorona(Frame, *Link->Light, Delta, Entries, First);
}

// The hue ramp of a light's colour, desaturated towards white.
FPlane CoronaColor(const AActor& Light, float Brightness)
{
    // Each third of the hue range blends two channels: 0 is pure red, 85 pure green, 170 pure
    // blue, and 255 is red again. The last divisor is 84 because that branch starts at 171, where
    // blue must be 84 / 84 = 1.
    const float h = Light.LightHue;
    float c[3];
    if (h < 86)
        c[0] = (85 - h) / 85, c[1] = h / 85, c[2] = 0;
    else if (h < 171)
        c[0] = 0, c[1] = (170 - h) / 85, c[2] = (h - 85) / 85;
    else
        c[0] = (h - 170) / 85, c[1] = 0, c[2] = (255 - h) / 84;
    // A higher LightSaturation means a paler colour: 0 keeps the pure hue and 255 lifts all three
    // channels to 1. Brightness then scales the result, so a fading corona darkens.
    const float s = Light.LightSaturation / 255.0f;
    for (float& Channel : c)
        Channel = ((1 - Channel) * s + Channel) * Brightness;
    return FPlane(c[0], c[1], c[2], 0.0f);
}

void DrawCorona(FSceneFrame& Frame, AActor& Light, float Brightness)
{
    check(Light.IsValid());
    const FCoords& View = Frame.WorldToView;
    const FVector v = Light.Location - View.Origin;
    const float z = v.X * View.ZAxis.X + v.Y * View.ZAxis.Y + v.Z * View.ZAxis.Z;
    // Drops lights behind the eye or within one unit of its plane, which also keeps the division
    // by z below well defined.
    if (z <= 1.0f)
        return;
    const float x = v.X * View.XAxis.X + v.Y * View.XAxis.Y + v.Z * View.XAxis.Z;
    const float y = v.X * View.YAxis.X + v.Y * View.YAxis.Y + v.Z * View.YAxis.Z;
    const float r = Frame.Projection.Z / z;
    // The size follows the frame's width and not the distance: 640 pixels wide with DrawScale 1
    // gives a 512 pixel icon. Half of it is taken off the projected position to centre the icon.
    const float Size = static_cast<float>(Frame.X) * Light.DrawScale * CORONA_SCALE;
    Frame.Viewport->Canvas->DrawIcon(Light.Skin, x * r + Frame.HalfX - Size * 0.5f, y * r + Frame.HalfY - Size * 0.5f,
                                     Size, Size, nullptr, 1.0f, CoronaColor(Light, Brightness), FPlane(0, 0, 0, 0),
                                     PF_CoronaIcon);
}

// Whether the entry's actor is still where it was found in the level's actor list.
bool StillListed(const FSceneFrame& Frame, const FCoronaEntry& Entry)
{
    // Entries outlive the frame that made them, so their actor may have left the level. Only
    // pointers are compared here, before DrawCorona reads through the actor.
    const TArray<AActor*>& Actors = Frame.Level->Actors;
    return Entry.ActorIndex >= 0 && Entry.ActorIndex < Actors.Num() && Actors(Entry.ActorIndex) == Entry.Actor;
}
}

void DrawCoronas(FSceneFrame& Frame)
{
    const APlayerPawn& Viewer = *Frame.Viewport->Actor;
    // Only the outermost frame draws coronas, so child frames don't advance the fade a second
    // time. Returning here leaves the clock alone, and the next Delta covers the whole gap.
    if (Viewer.Region.iLeaf == -1 || !Viewer.Region.Zone || !Frame.Viewport->RenDev->Coronas || Frame.PortalDepth != 0)
        return;
    FResourceItem* Item = nullptr;
    FCoronaEntry* Entries = LockCoronas(Item);
    const double Now = CoronaClock();
    // The factor 3 makes a full fade last a third of a second.
    const double Delta = (Now - GCoronaClock) * 3.0;
    GCoronaClock = Now;
    for (int32_t i = 0; i < MAX_CORONAS; i++)
    {
        if (!Entries[i].Actor)
            continue;
        Entries[i].Brightness = static_cast<float>(Entries[i].Brightness - Delta);
        // A frame longer than a third of a second empties even a full entry, but a light still in
        // sight is entered again below at full brightness.
        if (Entries[i].Brightness < 0.0f)
            Entries[i].Actor = nullptr;
    }
    UpdateLeafCoronas(Frame, Viewer.Region.iLeaf, Delta, Entries);
    for (int32_t i = 0; i < MAX_CORONAS; i++)
    {
        if (Entries[i].Actor && StillListed(Frame, Entries[i]))
            DrawCorona(Frame, *Entries[i].Actor, Entries[i].Brightness);
    }
    // Entries points into the cache item, so the lock is held until the last corona is drawn.
    Item->Unlock();
}
