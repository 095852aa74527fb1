// The renderer's start and end, and the bracket of each drawn frame: PreRender clears the
// statistics and starts the frame clock, PostRender draws the statistics overlays over it.
#include "CoreGlobals.h"
#include "Light/VoLight.h"
#include "Occlusion/VoOcclusion.h"
#include "Raster/VoRaster.h"
#include "State/VoRandoms.h"
#include "State/VoRenderMemory.h"
#include "State/VoRenderStats.h"
#include "VoCache.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoSceneFrame.h"
#include "VoZoneClasses.h"
#include "Y3DIK.h"

// Brings the renderer up on top of its base class, which therefore starts first here and is shut
// down last in Destroy. GRender names the latest instance initialized.
void URender::Init(UEngine* InEngine)
{
    URenderBase::Init(InEngine);
    GRender = this;
    TextureLodDistance = ShapeLodDistance = LodPressure = ShapeLodFixed = 1.0f;
    ShapeLodMode = 1;
    InitRenderMemory();
    InitOcclusionTables();
    GCache.Flush(0, 0xFFFFFFFFu);
    ResetRenderStats();
    GLightManager->Init();
    GLog->Logf(NAME_Init, "Rendering initialized");
}

void URender::Destroy()
{
    ExitOcclusionTables();
    GLightManager->Exit();
    ExitRenderMemory();
    FreeRasterLines();
    // A later Init on another renderer may have taken GRender over; the test leaves that pointer
    // alone.
    if (GRender == this)
        GRender = nullptr;
    GLog->Logf(NAME_Exit, "Rendering shut down");
    URenderBase::Destroy();
}

void URender::PreRender(FSceneFrame* Frame)
{
    // Comes before the actor count is stored below, so that count belongs to the new frame.
    ResetRenderStats();
    GenTime1 = GenTime2 = GenTime3 = 0;
    LastStatTime = ThisStatTime;
    RenderStartTime = appClockSeconds();
    NodesDrawn = PolysDrawn = 0;
    // Driven by level time, not by the clock read above.
    GRandoms->Tick(Frame->Level->GetLevelInfo()->TimeSeconds);
    GRenderStats.NumActors = Frame->Level->Actors.Num();
}

void URender::PostRender(FSceneFrame* Frame)
{
    const int32_t RendMap = Frame->Viewport->Actor->RendMap;
    // Maps 3 to 6 get the pages, so 2 and 7 skip them; DrawMetrics is called for every map.
    if (RendMap >= 3 && RendMap <= 6)
        DrawStatPages(Frame);
    DrawMetrics(Frame);
}
