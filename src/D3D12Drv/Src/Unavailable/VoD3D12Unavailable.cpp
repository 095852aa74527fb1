// The stand-in for the Direct3D half where Direct3D 12 does not exist (every build but
// Windows'): no backend. Start-up never gets here on such a system, since its windows have no
// handle, but a caller that does hears why.
#include "Seam/VoD3D12Seam.h"

FD3D12Backend* MakeD3D12Backend(FD3D12Base& Base)
{
    Base.Log("Direct3D 12: not available on this system");
    return nullptr;
}
