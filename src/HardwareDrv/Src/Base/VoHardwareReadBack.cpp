// Statistics and the read-back of the last frame.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CoreGlobals.h"
#include "VoClientClasses.h"
#include "VoHardwareRenderDevice.h"
#include "VoGammaTable.h"
#include "VoTestHarness.h"

void UHardwareRenderDevice::GetStats(char* Result)
{
    std::snprintf(Result, STATS_TEXT_BYTES, "surf=%03i poly=%03i tile=%03i batches=%03i uploads=%03i textures=%i",
                  Stats.Surfaces, Stats.Polygons, Stats.Tiles, Stats.Batches, Stats.Uploads, TextureCache.Num());
    if (!TracedActive)
        return;
    const size_t Length = std::strlen(Result);
    std::snprintf(Result + Length, STATS_TEXT_BYTES - Length, " traced: lights=%i meshes=%i meshtris=%i",
                  Trace->Lights.Num(), Trace->Meshes.Num(), Trace->MeshGeometry.NumOpaque());
}

// The screenshot shows colours as the present pass bends them: raised to 1 / gamma, with the
// gamma of the last Flush (brightness x 2.5).
void BuildGammaTable(float Gamma, uint8_t* Table)
{
    for (int32_t i = 0; i < 256; i++)
    {
        const double Value = std::floor(255.0 * std::pow(i / 255.0, 1.0 / double(Gamma)) + 0.5);
        Table[i] = static_cast<uint8_t>(std::fmin(std::fmax(Value, 0.0), 255.0));
    }
}

// Black wherever there is nothing to read: during a frame, before the first presented one, and
// beyond the frame image.
void UHardwareRenderDevice::ReadPixels(FColor* Pixels)
{
    const int32_t Width = Viewport->SizeX, Height = Viewport->SizeY;
    auto* Out = reinterpret_cast<uint8_t*>(Pixels);
    std::memset(Out, 0, size_t(Width) * size_t(Height) * 4);
    if (!BackendIsReady() || Locked || !FramePresented)
        return;
    TArray<uint32_t> Frame;
    if (!BackendReadPixels(Frame) || Frame.Num() < FrameWidth * FrameHeight)
        return;
    const bool Bend = !GTestHarness.bActive;
    uint8_t Table[256];
    BuildGammaTable(Gamma, Table);
    const int32_t Rows = std::min(FrameHeight, Height), Columns = std::min(FrameWidth, Width);
    for (int32_t y = 0; y < Rows; y++)
    {
        const auto* Source = reinterpret_cast<const uint8_t*>(&Frame(y * FrameWidth));
        uint8_t* Dest = Out + (size_t(y) * size_t(Width)) * 4;
        for (int32_t x = 0; x < Columns; x++)
        {
            for (int32_t Channel = 0; Channel < 3; Channel++)
                Dest[x * 4 + Channel] = Bend ? Table[Source[x * 4 + Channel]] : Source[x * 4 + Channel];
            Dest[x * 4 + 3] = 0;
        }
    }
}
