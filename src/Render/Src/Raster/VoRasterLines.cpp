// The occlusion raster's storage.
#include "VoRaster.h"

#include "VoMalloc.h"

FRasterLine* GRasterLines = nullptr;
int32_t GRasterLineCount = 0;
int32_t GRasterStartY = 0;
int32_t GRasterEndY = 0;
int32_t GRasterMinX = 0;
int32_t GRasterMaxX = 0;

// A fixed table of lines would be overrun by a taller window; the table follows the tallest
// frame instead.
void ReserveRasterLines(int32_t FrameY)
{
    if (FrameY <= GRasterLineCount)
        return;
    const uint32_t Bytes = static_cast<uint32_t>(FrameY) * sizeof(FRasterLine);
    GRasterLines = static_cast<FRasterLine*>(GMalloc->Realloc(GRasterLines, Bytes, "RasterLines"));
    GRasterLineCount = FrameY;
}

void FreeRasterLines()
{
    if (GRasterLines)
        GMalloc->Free(GRasterLines);
    GRasterLines = nullptr;
    GRasterLineCount = 0;
}
