// The renderer's steps whose owners have not landed (VoRenderAwaited.h) and the URender
// operation that belongs to them: each does nothing yet. Frames are drawn without actors or
// statistics pages until they come.
#include "VoRenderAwaited.h"

#include "VoRender.h"

void DrawFrameSprites(FSceneFrame&, int32_t)
{
}

void DrawStatPages(FSceneFrame&)
{
}

void URender::DrawActor(FSceneFrame*, AActor*)
{
}
