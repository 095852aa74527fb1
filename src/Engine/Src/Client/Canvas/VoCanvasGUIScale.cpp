// The GUI scale of the script window system: chosen from the client's options scale or the
// clip size, and stored in the root window, which lays itself out again when it changes.
#include <algorithm>
#include <cmath>

#include "VoClientClasses.h"
#include "VoProp.h"

namespace
{
// The window classes and where their root and scale live, once UpdateGUIScale has found them.
struct FWindowClasses
{
    UClass* Window = nullptr;
    UClass* RootWindow = nullptr;
    int32_t RootOffset = 0;
    int32_t GUIScaleOffset = 0;
};
FWindowClasses GWindowClasses;

template<class TProperty> TProperty* PropertyOf(UClass* Class, const char* Name)
{
    return Class ? Cast<TProperty>(Class->FindPropertyByName(Name)) : nullptr;
}

template<class T> T& ValueAt(UObject* Object, int32_t Offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(Object) + Offset);
}

// The scale that fits the clip region: whole multiples of 640 x 480, rounded down, at least 1.
int32_t ScaleForClip(float ClipWidth, float ClipHeight)
{
    const long ByHeight = std::lrint(ClipHeight / 480.0f - 0.5);
    const long ByWidth = std::lrint(ClipWidth / 640.0f - 0.5);
    return static_cast<int32_t>(std::max(1L, std::min(ByHeight, ByWidth)));
}
}

void UCanvas::UpdateGUIScale(UObject* WindowObject)
{
    GWindowClasses = FWindowClasses();
    if (!WindowObject)
        return;
    auto* Root = PropertyOf<UObjectProperty>(WindowObject->GetClass(), "Root");
    auto* OldClipX = PropertyOf<UFloatProperty>(WindowObject->GetClass(), "OldClipX");
    auto* Window = static_cast<UClass*>(FindObject(UClass::StaticClass(), OUTER_ANY, "UWindowWindow"));
    auto* RootWindow = static_cast<UClass*>(FindObject(UClass::StaticClass(), OUTER_ANY, "UWindowRootWindow"));
    auto* WindowRoot = PropertyOf<UObjectProperty>(Window, "Root");
    auto* GUIScale = PropertyOf<UFloatProperty>(RootWindow, "GUIScale");
    if (!Root || !OldClipX || !WindowRoot || !GUIScale)
        return;
    GWindowClasses = {Window, RootWindow, WindowRoot->Offset, GUIScale->Offset};

    UObject* RootObject = ValueAt<UObject*>(WindowObject, Root->Offset);
    if (!RootObject || !RootObject->IsA(RootWindow))
        return;
    UClient* Client = Viewport ? Cast<UClient>(Viewport->GetOuter()) : nullptr;
    const int32_t OptionsScale = Client ? Client->OptionsScale : 0;
    const int32_t Scale = OptionsScale >= 1 ? OptionsScale : ScaleForClip(ClipWidth, ClipHeight);
    float& RootScale = ValueAt<float>(RootObject, GWindowClasses.GUIScaleOffset);
    if (RootScale != static_cast<float>(Scale))
    {
        RootScale = static_cast<float>(Scale);
        ValueAt<float>(WindowObject, OldClipX->Offset) = -1.0f;
    }
}

float UCanvas::GUIScaleOf(UObject* Caller)
{
    if (!GWindowClasses.Window || !Caller || !Caller->IsA(GWindowClasses.Window))
        return 1.0f;
    UObject* Root = ValueAt<UObject*>(Caller, GWindowClasses.RootOffset);
    if (!Root || !Root->IsA(GWindowClasses.RootWindow))
        return 1.0f;
    return std::max(1.0f, ValueAt<float>(Root, GWindowClasses.GUIScaleOffset));
}
