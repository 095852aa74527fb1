// The bounce light of each zone: the light the lit BSP surfaces of a zone reflect, averaged
// over their area, from the zone's ambient light, the frame's static lights (each tested with
// one line check a triangle) and the surfaces' texture colours. Computed once a level.
#include <algorithm>
#include <cmath>

#include "Trace/VoTrace.h"
#include "VoHardwareRenderDevice.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoMovingBrushTracker.h"
#include "VoTexture.h"
#include "VoZoneClasses.h"

namespace
{
// Byte 127 comes out just under 1 and byte 255 as 2, the two values Ceiling takes in
// ComputeBounceLight.
constexpr float BYTE_TO_LIGHT = 0.007843138f; // 2 / 255
const FVector NEUTRAL_GREY(0.5f, 0.5f, 0.5f);

FVector Times(const FVector& A, const FVector& B)
{
    return FVector(A.X * B.X, A.Y * B.Y, A.Z * B.Z);
}

FVector DividedBy(const FVector& V, float D)
{
    return FVector(V.X / D, V.Y / D, V.Z / D);
}

FVector ZoneBaseLight(ULevel& Level, int32_t Zone)
{
    AZoneInfo* Actor = Level.Model ? Level.Model->Zones[Zone].ZoneActor : nullptr;
    if (!Actor)
        Actor = Level.GetLevelInfo();
    // With neither a zone actor nor a level info the zone starts from black.
    if (!Actor)
        return FVector();
    const FPlane Color = MakeHueSatColor(Actor->AmbientHue, Actor->AmbientSaturation, Actor->AmbientBrightness);
    return FVector(Color.X, Color.Y, Color.Z) * 0.5f;
}

bool BounceSurface(ULevel& Level, const UModel& Model, const FBspNode& Node)
{
    // Fewer than three vertices make no triangle. The other tests keep Surf and FrontZone within
    // the arrays that ComputeBounceLight indexes with them.
    if (Node.NumVertices < 3 || Node.Surf < 0 || Node.Surf >= Model.Surfs.Num() || Node.FrontZone >= MAX_BOUNCE_ZONES)
        return false;
    if (Level.BrushTracker && Level.BrushTracker->IsDynamicSurface(Node.Surf))
        return false;
    return !(Model.Surfs(Node.Surf).PolyFlags & TraceFlags::BounceSkipped);
}

// The mean colour (0..255) of a mip's texels in one of the three formats read; false otherwise.
bool MipMeanColor(const FTextureInfo& Info, const FTextureMip& Mip, FVector& Mean)
{
    // Must come first: the loops below index Data by the mip's dimensions with no check of their
    // own.
    if (!MipHoldsTexels(Mip, Info.Format))
        return false;
    const uint8_t* Data = Mip.DataPtr;
    double Sum[3] = {};
    int64_t Count = 0;
    auto Add = [&](double R, double G, double B) {
        Sum[0] += R;
        Sum[1] += G;
        Sum[2] += B;
        Count++;
    };
    const int64_t Texels = static_cast<int64_t>(Mip.USize) * Mip.VSize;
    if (Info.Format == TEXF_P8 && Info.Palette)
    {
        for (int64_t i = 0; i < Texels; i++)
        {
            const FColor& C = Info.Palette[Data[i]];
            Add(C.R, C.G, C.B);
        }
    }
    else if (Info.Format == TEXF_RGBA8)
    {
        // Texels are stored blue, green, red, so red is read from offset 2.
        for (int64_t i = 0; i < Texels; i++)
            Add(Data[i * 4 + 2], Data[i * 4 + 1], Data[i * 4]);
    }
    else if (Info.Format == TEXF_DXT)
    {
        // Partial blocks count as whole ones: a 5 x 5 mip has 2 x 2 = 4 blocks of 8 bytes.
        const int64_t Blocks = static_cast<int64_t>((Mip.USize + 3) / 4) * ((Mip.VSize + 3) / 4);
        for (int64_t b = 0; b < Blocks; b++)
        {
            // Only the two 5:6:5 end colours of each block are averaged. The per-texel indices are
            // ignored, so the mean is an approximation.
            for (int32_t e = 0; e < 2; e++)
            {
                const uint32_t C = Data[b * 8 + e * 2] | (Data[b * 8 + e * 2 + 1] << 8);
                Add(((C >> 11) & 31) * 255.0 / 31.0, ((C >> 5) & 63) * 255.0 / 63.0, (C & 31) * 255.0 / 31.0);
            }
        }
    }
    else
        return false;
    if (Count == 0)
        return false;
    Mean = FVector(static_cast<float>(Sum[0] / Count), static_cast<float>(Sum[1] / Count),
                   static_cast<float>(Sum[2] / Count));
    return true;
}
}

// Works out a brightness for the light's effect, then scales it by the light's colour and cuts
// each channel at Top. It tests neither occlusion nor which side of the surface the light is on;
// ComputeBounceLight does both.
FVector BounceLightAt(const FTraceLightInfo& Light, const FVector& Point, const FVector& Normal, float Top)
{
    const float R = 1.0f / std::max(Light.Radius, 1.0f);
    const FVector D = Point - Light.Location;
    float Brightness;
    if (Light.Effect == TraceEffect::Cylinder)
        Brightness = std::max(1.0f - (D.X * D.X + D.Y * D.Y) * R * R, 0.0f) * 254.0f;
    else
    {
        const float S = D.X * D.X + D.Y * D.Y + D.Z * D.Z;
        const float I = S * R * R * 4093.0f;
        if (I >= 4096.0f)
            return FVector();
        if (Light.Effect == TraceEffect::Unidirectional)
            Brightness = (1.02f - std::sqrt(S) * R) * 254.0f;
        else if (Light.Effect == TraceEffect::Shell)
        {
            const float Q = std::sqrt(S) * R;
            // A thin shell that peaks at 0.9 of the radius: Q = 0.9 gives 254, Q = 0.85 half of
            // that, and 0.8 or 1.0 nothing.
            Brightness = Q > 0.8f && Q < 1.0f ? (1.0f - 10.0f * std::fabs(Q - 0.9f)) * 254.0f : 0.0f;
        }
        else
        {
            // F is close to distance over radius. The added 1 keeps it at 1/64 or more, so the
            // division by F below holds even at the light itself.
            const float F = std::sqrt((I + 1.0f) / 4096.0f);
            // The dot product grows with distance and dividing by F cancels that, leaving about
            // the cosine of incidence times a falloff. The polynomial equals (F - 1)^2 * (2F + 1),
            // which fades smoothly to zero at the radius.
            Brightness = std::fabs(Dot(Light.Location - Point, Normal)) * R *
                         ((2.0f * F * F * F - 3.0f * F * F + 1.0f) / F) * 254.0f;
            if (Light.Effect == TraceEffect::Spot || Light.Effect == TraceEffect::StaticSpot)
            {
                const float V = Dot(D, Light.Direction);
                const float H = 1.0f - static_cast<float>(Light.Cone) / 256.0f;
                // Compares squares to spare a root. It also returns when V is 0, so S is above
                // zero where the code below divides by its root.
                if (V <= 0.0f || V * V <= H * H * S)
                    return FVector();
                const float G = 1.0f / (1.0f - H);
                // K runs from 0 at the cone's edge to 1 on its axis, for a Direction of unit
                // length. With Cone 128, H is 0.5 and G is 2, so a cosine of 0.75 gives K = 0.5
                // and a quarter of the brightness.
                const float K = G * V / std::sqrt(S) - G * H;
                Brightness *= K * K;
            }
        }
    }
    const float B = std::clamp(Brightness, 0.0f, 255.0f);
    return FVector(std::min(B * Light.Color.X, Top) * BYTE_TO_LIGHT, std::min(B * Light.Color.Y, Top) * BYTE_TO_LIGHT,
                   std::min(B * Light.Color.Z, Top) * BYTE_TO_LIGHT);
}

// Averages only the last mip the texture holds, usually the smallest, which keeps the read short.
// A missing texture, or one whose texels can't be read, counts as neutral grey.
FVector UHardwareRenderDevice::TextureAverageColor(UTexture* Texture)
{
    if (!Texture)
        return NEUTRAL_GREY;
    FTextureInfo Info;
    Texture->Lock(Info, 0.0, 0, this);
    FVector Mean;
    const FTextureMip* Last = Info.NumMips > 0 ? Info.Mips[std::min(Info.NumMips, MAX_TEXTURE_MIPS) - 1] : nullptr;
    const bool Read = Last && MipMeanColor(Info, *Last, Mean);
    // Mean is a copy, so the texture can be unlocked before the result is used; failed reads pass
    // here too.
    Texture->Unlock(Info);
    return Read ? DividedBy(Mean, 255.0f) : NEUTRAL_GREY;
}

// Splits each accepted BSP node into triangles, lights each at its middle, and keeps per zone a
// sum weighted by area. Trace must already hold the level and its lights, as both are read without
// a null check.
void UHardwareRenderDevice::ComputeBounceLight()
{
    ULevel& Level = *Trace->Level;
    FVector Base[MAX_BOUNCE_ZONES], Sum[MAX_BOUNCE_ZONES];
    float Area[MAX_BOUNCE_ZONES] = {};
    for (int32_t z = 0; z < MAX_BOUNCE_ZONES; z++)
        Base[z] = ZoneBaseLight(Level, z);
    TArray<int32_t> Sources;
    for (int32_t i = 0; i < Trace->Lights.Num(); i++)
    {
        const FTraceLightInfo& Light = Trace->Lights(i);
        if (Light.Motion != 2 && Light.SpecialLit == 0 && Light.Radius > 0.0f)
            Sources.AddItem(i);
    }
    // Top limits each light's channels as bytes, and Ceiling limits the total of all lights on the
    // converted scale.
    const float Top = UnclampedLightMapsOn ? 255.0f : 127.0f;
    const float Ceiling = UnclampedLightMapsOn ? 2.0f : 1.0f;
    // Surfaces share textures, so each texture is locked and averaged once per run.
    TMap<UTexture*, FVector> Colors;
    int32_t Points = 0;
    UModel* Model = Level.Model;
    for (int32_t n = 0; Model && n < Model->Nodes.Num(); n++)
    {
        const FBspNode& Node = Model->Nodes(n);
        if (!BounceSurface(Level, *Model, Node))
            continue;
        const FBspSurf& Surf = Model->Surfs(Node.Surf);
        const FVector& Normal = Model->Vectors(Surf.Normal);
        FVector Texture = NEUTRAL_GREY;
        if (Surf.Texture)
        {
            if (const FVector* Known = Colors.Find(Surf.Texture))
                Texture = *Known;
            else
                Texture = *Colors.Set(Surf.Texture, TextureAverageColor(Surf.Texture));
        }
        // The node's polygon is split as a fan around its first vertex: 5 vertices give 3
        // triangles.
        const FVector& Corner0 = Model->Points(Model->Verts(Node.VertPool).PointIndex);
        for (int32_t i = 2; i < Node.NumVertices; i++)
        {
            const FVector& Corner1 = Model->Points(Model->Verts(Node.VertPool + i - 1).PointIndex);
            const FVector& Corner2 = Model->Points(Model->Verts(Node.VertPool + i).PointIndex);
            const float TriangleArea = std::sqrt(SizeSquared(Cross(Corner1 - Corner0, Corner2 - Corner0))) / 2.0f;
            // Written as a negation so that a NaN area is skipped along with a zero one.
            if (!(TriangleArea > 0.0f))
                continue;
            const FVector Middle = DividedBy(Corner0 + Corner1 + Corner2, 3.0f);
            FVector Light = Base[Node.FrontZone];
            for (int32_t s = 0; s < Sources.Num(); s++)
            {
                const FTraceLightInfo& Source = Trace->Lights(Sources(s));
                // BounceLightAt takes the absolute value of the dot product, so lights behind the
                // surface must be dropped here. Unidirectional lights are exempt.
                if (!(Dot(Normal, Source.Location - Middle) > 0.0f) && Source.Effect != TraceEffect::Unidirectional)
                    continue;
                const FVector Color = BounceLightAt(Source, Middle, Normal, Top);
                // The line check runs only for lights that add something. It ends one normal off
                // the surface, so that the surface itself does not block it.
                if (MaxChannel(Color) > 0.0f && Model->LineClear(Source.Location, Middle + Normal))
                    Light = Light + Color;
            }
            Light = FVector(std::min(Light.X, Ceiling), std::min(Light.Y, Ceiling), std::min(Light.Z, Ceiling));
            // Weighting by area makes the result independent of how finely surfaces are split: 30
            // units at 0.2 and 10 at 0.6 average to 12 / 40 = 0.3.
            Sum[Node.FrontZone] = Sum[Node.FrontZone] + Times(Texture, Light) * TriangleArea;
            Area[Node.FrontZone] += TriangleArea;
            Points++;
        }
    }
    int32_t Zones = 0;
    for (int32_t z = 0; z < MAX_BOUNCE_ZONES; z++)
    {
        // A zone without lit area gets black, which also avoids a division by zero.
        Trace->BounceColors[z] = Area[z] > 0.0f ? DividedBy(Sum[z], Area[z]) : FVector();
        Zones += Area[z] > 0.0f ? 1 : 0;
    }
    // Records which level the colours above were computed for.
    Trace->BounceLevel = Trace->Level;
    GLog->Logf(NAME_Init, "%s: bounce light for %s: %i zones, from %i points, %i lights and %i textures",
               BackendName(), Level.GetPathText(), Zones, Points, Sources.Num(), Colors.Num());
}
