// The flat colours of the debug render modes: surfaces by texture (RendMap 3), by zone
// (RendMap 2) or in their texture's average colour (RendMap 4), shaded by node so that
// neighbouring polygons part, with the model's two marked nodes standing out.
#include <algorithm>

#include "VoDrawList.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoPawnClasses.h"
#include "VoSceneFrame.h"
#include "VoTexture.h"
#include "World/VoWorld.h"

namespace
{
constexpr int32_t REN_Zones = 2;
constexpr int32_t REN_Polys = 3;
constexpr int32_t REN_PolyCuts = 4;

struct FChannels
{
    float c[3];
};

// A number spread over three channels, so that neighbouring numbers look apart.
FChannels Scatter(int32_t n)
{
    return {{static_cast<float>((n * 67) & 255) / 256.0f, static_cast<float>((n * 1371) & 255) / 256.0f,
             static_cast<float>((n * 1991) & 255) / 256.0f}};
}

FChannels AverageColor(const UTexture* Texture)
{
    if (!Texture)
        return {{0.0f, 0.0f, 0.0f}};
    const FColor& Color = Texture->MipZero;
    return {{Color.R / 255.0f, Color.G / 255.0f, Color.B / 255.0f}};
}

FChannels Shaded(FChannels Channels, int32_t Node)
{
    const float Shade = static_cast<float>(Node & 7) / 16.0f + 0.5f;
    for (float& c : Channels.c)
        c *= Shade;
    return Channels;
}

uint8_t ChannelByte(float c)
{
    return static_cast<uint8_t>(std::clamp(appTrunc(c * 256.0f - 0.5f), 0, 255));
}
}

bool IsDebugColorMode(int32_t RendMap)
{
    return RendMap == REN_Zones || RendMap == REN_Polys || RendMap == REN_PolyCuts;
}

FColor DebugSurfaceColor(const FSceneFrame& Frame, const FDrawListEntry& Entry)
{
    const UModel& Model = *Frame.Level->Model;
    const int32_t Q = Entry.NodeIndex;
    const UTexture* Texture = ResolveSurfaceTexture(Frame, Model.Surfs(Model.Nodes(Q).Surf).Texture);
    const int32_t RendMap = Frame.Viewport->Actor->RendMap;
    FChannels Color;
    if (RendMap == REN_Polys)
        Color = Scatter(Texture ? Texture->GetIndex() : 0);
    else if (RendMap == REN_Zones && Model.NumZones > 0)
        Color = Shaded(Entry.ZoneNumber == 0 ? AverageColor(Texture) : Scatter(Entry.ZoneNumber), Q);
    else
        Color = Shaded(AverageColor(Texture), Q);
    if (Q == Model.LastHitNode)
        Color = {{Q == Model.LastRefinedNode ? 1.0f : 0.0f, 0.0f, 1.0f}};
    else if (Q == Model.LastRefinedNode)
        Color = {{1.0f, 0.0f, 0.0f}};
    return FColor(ChannelByte(Color.c[0]), ChannelByte(Color.c[1]), ChannelByte(Color.c[2]), 0);
}
