// The renderer's steps whose owners have not landed (VoRenderAwaited.h), the URender
// operations and the light manager's slots that belong to them: each does nothing yet. Frames
// are drawn without dynamic items or actors until they come.
#include "VoRenderAwaited.h"

#include "Light/VoLight.h"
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

uint32_t FLightManager::SetupForActor(FSceneFrame*, AActor*, FVolumetricLink*, FLightLink*)
{
    return 0;
}

void FLightManager::SetupActorTrace(AActor*)
{
}

float FLightManager::PickShadowLight(const FVector&, AActor*&)
{
    return 0.0f;
}

FPlane FLightManager::LightVertex(FPlane& Out, const FTransVertex&, uint32_t)
{
    return Out = FPlane();
}

FPlane FLightManager::FogVertex(FPlane& Out, const FVector&, uint32_t)
{
    return Out = FPlane();
}

void DrawFrameSprites(FSceneFrame&, int32_t)
{
}

void URender::DrawActor(FSceneFrame*, AActor*)
{
}
