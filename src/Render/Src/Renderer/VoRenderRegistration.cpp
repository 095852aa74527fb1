// The Render package's class: the renderer, whose native members script covers with one int
// array of their size, so the compiled and the script class must agree on it.
#include "VoClassRegistration.h"
#include "VoOutputDevice.h"
#include "VoRender.h"

// Writable, as every record points at this one text.
char GRenderPackage[] = "Render";

URender* GRender = nullptr;

static_assert(sizeof(URender) == URender::NATIVE_SIZE, "the script class Render.Render lays out 344 bytes");

VO_IMPLEMENT_CLASS(GRenderPackage, URender, URenderBase, CLASS_Config, UObject, System, Empty)

void URender::ConstructFields()
{
    const int32_t ScriptSize = GetClass()->GetPropertiesSize();
    if (ScriptSize != static_cast<int32_t>(sizeof(URender)))
        GError->Logf("Render size mismatch: C=%i U=%i", static_cast<int32_t>(sizeof(URender)), ScriptSize);
}
