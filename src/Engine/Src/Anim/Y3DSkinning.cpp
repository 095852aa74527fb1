// The animation library's side of skeletal meshes: its mesh state does not carry posed
// vertices and bounds for the engine yet, so a skeletal mesh stops here.
#include "Y3DSkinning.h"

#include "VoOutputDevice.h"

void Y3DBuildSkinnedVerts(UMesh*, AActor*, FCoords&, FVector*, int32_t, UY3DMESHSTATE*, int32_t, int32_t*)
{
    appErrorf("Y3DBuildSkinnedVerts is not built yet");
}

void Y3DMeshStateBounds(const UY3DMESHSTATE*, float (&)[6])
{
    appErrorf("Y3DMeshStateBounds is not built yet");
}
