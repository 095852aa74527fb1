// The renderer's steps whose owners have not landed (VoRenderAwaited.h): each does nothing
// yet. Frames are drawn without statistics pages until they come.
#include "VoRenderAwaited.h"

void DrawStatPages(FSceneFrame&)
{
}
