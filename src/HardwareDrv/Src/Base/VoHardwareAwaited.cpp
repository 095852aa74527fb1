// The hardware base's operations whose owners have not landed: the traced frame's steps. A
// device runs its frames without them.
#include "VoHardwareRenderDevice.h"

void UHardwareRenderDevice::BeginTracedFrame()
{
}

void UHardwareRenderDevice::FinishTracedFrame()
{
}
