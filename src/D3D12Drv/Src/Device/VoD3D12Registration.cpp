// The D3D12Drv package's class registration and its built-in class caption.
#include "VoClassRegistration.h"
#include "VoD3D12RenderDevice.h"
#include "VoLocalizeFallback.h"

// Writable, as every record points at this one text.
char GD3D12DrvPackage[] = "D3D12Drv";

#define VO_IMPLEMENT_D3D12DRV_CLASS(...) VO_IMPLEMENT_CLASS(GD3D12DrvPackage, __VA_ARGS__)
VO_D3D12DRV_CLASSES(VO_IMPLEMENT_D3D12DRV_CLASS)

namespace
{
// The caption the render device choice shows when no localisation file names the class.
TLocalizeFallbackTable D3D12DrvTexts(GD3D12DrvPackage, {{"D3D12RenderDevice", "ClassCaption", "Direct3D 12"}});
}
