// The GPU tables of traced shadows written on the CPU: the frame's lights, the surface and mesh
// records, and the texture masks.
#include "Trace/VoTraceTables.h"

#include <algorithm>
#include <cstring>

namespace
{
// Reaches the programs in RoomLo's w; a light without a room keeps 0 there.
constexpr float SOFT_SHADOW_RADIUS = 24.0f;

// Taking the array by reference fixes its length at four. The vector's own W is ignored in favour
// of the argument.
void Put(float (&Out)[4], const FVector& V, float W)
{
    Out[0] = V.X;
    Out[1] = V.Y;
    Out[2] = V.Z;
    Out[3] = W;
}

// Flickering effects dim a light on average; the traced light takes their mean.
float EffectDimming(uint8_t Effect)
{
    switch (Effect)
    {
    case 1: return 0.975f;
    case 2: return 0.9f;
    case 3: return 0.8f;
    default: return 1.0f;
    }
}
}

// Ignore is the custom index whose instances this light's rays skip, None for no such instances.
// Without a Room both room vectors keep their zero defaults.
FTraceLight MakeTraceLight(const FTraceLightInfo& Light, uint32_t Ignore, const FTraceRoom* Room)
{
    FTraceLight Out;
    Put(Out.Location, Light.Location, Light.Radius);
    const float Dimming = EffectDimming(Light.Effect);
    Put(Out.Color, FVector(Light.Color.X * Dimming, Light.Color.Y * Dimming, Light.Color.Z * Dimming), 0.0f);
    // The cone byte becomes a threshold that falls as the cone widens: 0 gives 1, 128 gives 0.5
    // and 255 about 0.004.
    Put(Out.Direction, Light.Direction, 1.0f - static_cast<float>(Light.Cone) / 256.0f);
    Out.Effect = Light.Effect;
    Out.Ignore = Ignore;
    Out.Moves = Light.Motion == 2 ? 1 : 0;
    Out.Phase = Light.Phase;
    if (Room)
    {
        Put(Out.RoomLo, FVector(Room->Free[0], Room->Free[1], Room->Free[2]), SOFT_SHADOW_RADIUS);
        Put(Out.RoomHi, FVector(Room->Free[3], Room->Free[4], Room->Free[5]), 0.0f);
    }
    return Out;
}

// Works in two passes: it first maps each actor to the custom index PlanTraceInstances would give
// its instances, then looks up each light's actor there. Hidden movers are left out, as they have
// no instance to ignore.
void FillTraceLights(const FTracedScene& Scene, FTraceLight* Out)
{
    // Keyed by address: the ids only tell actors apart, and an actor the frame names may be gone.
    TMap<uintptr_t, uint32_t> Ids;
    for (int32_t i = 0; i < Scene.Movers.Num(); i++)
    {
        const uint32_t Id = TraceCustomIndex(TraceKind::Mover, i);
        if (Scene.Movers(i).Shown && Id != TraceKind::None)
            Ids.Set(reinterpret_cast<uintptr_t>(Scene.Movers(i).Actor), Id);
    }
    for (int32_t i = 0; i < Scene.Meshes.Num(); i++)
    {
        const uint32_t Id = TraceCustomIndex(TraceKind::Mesh, Scene.Meshes(i).Group);
        if (Id != TraceKind::None)
            Ids.Set(reinterpret_cast<uintptr_t>(Scene.Meshes(i).Actor), Id);
    }
    // Rooms match lights by index, so a list shorter than the lights is not used at all.
    const bool Rooms = Scene.Rooms.Num() >= Scene.Lights.Num();
    for (int32_t i = 0; i < Scene.Lights.Num(); i++)
    {
        const FTraceLightInfo& Light = Scene.Lights(i);
        const uint32_t* Id = Light.Actor ? Ids.Find(reinterpret_cast<uintptr_t>(Light.Actor)) : nullptr;
        Out[i] = MakeTraceLight(Light, Id ? *Id : TraceKind::None, Rooms ? &Scene.Rooms(i) : nullptr);
    }
}

// The fields surface and mesh records share after their own.
template<class TRecord> void PutRecordFrame(TRecord& Record, const FTraceRecordFrame& Frame, uint32_t Ignore,
                                            int32_t NumLights)
{
    Record.Lights = Frame.Lights;
    Record.Ignore = Ignore;
    Record.NumLights = static_cast<uint32_t>(NumLights);
    Record.Debug = Frame.Debug;
    Record.FrameLights = Frame.FrameLights;
    Record.Frame = Frame.Frame;
}

// A perspective factor of 2 is stored as 0.5, sparing the programs the division; 0 stays 0 rather
// than becoming infinity.
FTraceViewRecord MakeTraceViewRecord(const FTraceView& View)
{
    FTraceViewRecord Out;
    Put(Out.Origin, View.Origin, 0.0f);
    Put(Out.XAxis, View.ScreenX, View.CentreX);
    Put(Out.YAxis, View.ScreenY, View.CentreY);
    Put(Out.ZAxis, View.ViewZ, View.Perspective != 0.0f ? 1.0f / View.Perspective : 0.0f);
    return Out;
}

void WriteTraceSurface(const FTraceSurfaceInfo& Info, const FTraceRecordFrame& Frame, uint8_t* Out)
{
    // The clamped count is used for both the record and the entries, so the two agree and Info's
    // arrays aren't read past the limit.
    const int32_t NumLights = std::clamp(Info.NumLights, 0, MAX_TRACE_SURFACE_LIGHTS);
    FTraceSurface Record;
    Record.View = MakeTraceViewRecord(Info.View);
    Put(Record.Normal, Info.Normal, 0.0f);
    Put(Record.Bounce, Info.Bounce, 0.0f);
    // Info.Ignore is a mover index; a negative one becomes None, and no mover is skipped.
    PutRecordFrame(Record, Frame, TraceCustomIndex(TraceKind::Mover, Info.Ignore), NumLights);
    Record.Masked = Info.Masked != 0 ? 1 : 0;
    // Copies 132 bytes rather than sizeof, which also counts Light[0], so the entries below start
    // exactly at that field.
    std::memcpy(Out, &Record, TRACE_SURFACE_BYTES);
    for (int32_t i = 0; i < NumLights; i++)
    {
        // The top bit carries the baked flag and the rest the light's index: light 5, baked, is
        // 0x80000005.
        const uint32_t Entry = static_cast<uint32_t>(Info.Lights[i]) | (Info.Baked[i] ? TRACE_BAKED_LIGHT : 0);
        std::memcpy(Out + TRACE_SURFACE_BYTES + 4 * i, &Entry, 4);
    }
}

// Unlike a surface record the size is fixed, and slots past NumLights keep their zeros.
FTraceMesh MakeTraceMesh(const FTraceMeshInfo& Info, const FTraceRecordFrame& Frame)
{
    FTraceMesh Record;
    Record.View = MakeTraceViewRecord(Info.View);
    const int32_t NumLights = std::clamp(Info.NumLights, 0, MAX_TRACE_MESH_LIGHTS);
    for (int32_t k = 0; k < NumLights; k++)
    {
        // Any nonzero W is reduced to 1, so the programs can treat it as a flag.
        Put(Record.Color[k], Info.Colors[k], Info.Colors[k].W != 0.0f ? 1.0f : 0.0f);
        Record.Light[k] = static_cast<uint32_t>(Info.Lights[k]);
    }
    Put(Record.Bounce, Info.Bounce, 0.0f);
    // Uses the same group number as PlanTraceInstances, which lets a mesh skip its own instances.
    PutRecordFrame(Record, Frame, TraceCustomIndex(TraceKind::Mesh, Info.Group), NumLights);
    return Record;
}

// Offsets count 32-bit words, not bytes: masks of 32 and 8 words get offsets 0 and 32, and the
// total is 40.
uint32_t TraceMaskOffsets(const TArray<FTraceMaskTexture>& Masks, TArray<uint32_t>& Offsets)
{
    Offsets.Empty(Masks.Num());
    uint32_t Total = 0;
    for (int32_t i = 0; i < Masks.Num(); i++)
    {
        Offsets.AddItem(Total);
        Total += static_cast<uint32_t>(Masks(i).Bits.Num());
    }
    return Total;
}

uint32_t WriteTraceMasks(const TArray<FTraceMaskTexture>& Masks, const TArray<uint32_t>& Offsets,
                         uint64_t BitsAddress, uint64_t ArrayAddress, uint8_t* Out)
{
    const uint32_t Count = Masks.Num() > 0 ? static_cast<uint32_t>(Masks.Num()) : 1;
    // The opaque word lies right behind the records, 16 bytes each: with three masks it is 48
    // bytes past ArrayAddress.
    const uint64_t OpaqueWord = ArrayAddress + Count * sizeof(FTraceMask);
    for (uint32_t i = 0; i < Count; i++)
    {
        // The stand-by record is a 1 x 1 mask whose bits are the all-set word, so a table without
        // textures still has a valid record 0.
        FTraceMask Record{OpaqueWord, 1, 1};
        // Turns the word offset into bytes in 64 bits: offset 32 lies 128 bytes past BitsAddress.
        if (Masks.Num() > 0)
            Record = {BitsAddress + 4ull * Offsets(static_cast<int32_t>(i)), static_cast<uint32_t>(Masks(i).USize),
                      static_cast<uint32_t>(Masks(i).VSize)};
        std::memcpy(Out + i * sizeof(FTraceMask), &Record, sizeof(Record));
    }
    const uint32_t AllSet = 0xFFFFFFFF;
    // Written even when no record points at it, so the size matches TraceMaskTableBytes: 20 bytes
    // without masks, 52 with three.
    std::memcpy(Out + Count * sizeof(FTraceMask), &AllSet, 4);
    return Count;
}
