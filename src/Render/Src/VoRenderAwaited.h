// Steps of the renderer whose owners have not landed: each is one named call point that does
// nothing yet (VoRenderAwaited.cpp), so that the frame calls them where they belong.
#pragma once

#include <cstdint>

struct FSceneFrame;

// The sprite rule of draw pass Pass over the frame's sprites (actors drawn between the surfaces).
void DrawFrameSprites(FSceneFrame& Frame, int32_t Pass);
// The statistics pages of PostRender.
void DrawStatPages(FSceneFrame& Frame);
