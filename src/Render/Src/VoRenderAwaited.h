// Steps of the renderer whose owners have not landed: each is one named call point that does
// nothing yet (VoRenderAwaited.cpp), so that the frame calls them where they belong.
#pragma once

#include <cstdint>

struct FSceneFrame;

// The statistics pages of PostRender.
void DrawStatPages(FSceneFrame& Frame);
