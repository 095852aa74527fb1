// The renderer's steps whose owners have not landed (VoRenderAwaited.h) and the URender
// operations that belong to them: each does nothing yet. Frames are drawn without dynamic
// items, lights, surfaces, actors or statistics pages until they come.
#include "VoRenderAwaited.h"

#include "VoRender.h"

void SetupDynamics(FSceneFrame&, AActor*)
{
}

void DescendDynamicItems(FDynamicItem*, UViewport*, FSceneFrame&, int32_t, int32_t)
{
}

void CollectDynamicItems(FDynamicItem*, UViewport*, FSceneFrame&, FSpanBuffer&, int32_t, FVolumetricLink*)
{
}

void InitLightManager()
{
}

void ExitLightManager()
{
}

void LightFrame(FSceneFrame&)
{
}

void TickRandoms(float)
{
}

void DrawWorldSurfaces(FSceneFrame&)
{
}

void DrawStatPages(FSceneFrame&)
{
}

void URender::DrawActor(FSceneFrame*, AActor*)
{
}

void URender::DrawPaths(FSceneFrame*)
{
}

float URender::LightTypeBrightness(AActor*)
{
    return 0.0f;
}

void URender::Precache(UViewport*)
{
}

void URender::DrawCircle(FSceneFrame*, FPlane, uint32_t, const FVector&, float)
{
}

void URender::DrawBox(FSceneFrame*, FPlane, uint32_t, const FVector&, const FVector&)
{
}
