// Menus at 4:3: on a frame wider than 4:3 the menus draw into a centred area of 4:3, and the
// drawing natives shift their X by the margin on either side.
#include "VoClientClasses.h"
#include "VoSceneFrame.h"

int32_t UCanvas::MenuMargin = 0;
int32_t UCanvas::SavedFullWidth = 0;

namespace
{
UClient* ClientOf(UViewport* Viewport)
{
    return Viewport ? Cast<UClient>(Viewport->GetOuter()) : nullptr;
}
}

void UCanvas::ApplyMenusAt4By3(UBOOL bOn)
{
    UClient* Client = ClientOf(Viewport);
    const bool Wider = FramePtr && FramePtr->Y * 4 < FramePtr->X * 3;
    if (bOn && Client && Client->MenusAt4By3 && Wider)
    {
        SavedFullWidth = FramePtr->X;
        const int32_t Width = FramePtr->Y * 4 / 3;
        FullWidth = Width;
        ClipWidth = static_cast<float>(Width);
        MenuMargin = (FramePtr->X - Width) / 2;
    }
    else if (MenuMargin != 0)
    {
        MenuMargin = 0;
        FullWidth = SavedFullWidth;
        ClipWidth = static_cast<float>(SavedFullWidth);
    }
}
