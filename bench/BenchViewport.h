// A viewport for the renderer's benchmarks: no window, canvas or input, its device whatever the
// benchmark gives it. Its class registers in the package "RenderBench"; one source file of a
// program includes this header.
#pragma once

#include "VoClassRegistration.h"
#include "VoClientClasses.h"

class UBenchViewport : public UViewport
{
    DECLARE_CLASS(UBenchViewport, UViewport)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // Stands for the viewport's own, which makes the canvas and the input of the configuration.
    void ConstructFields() {}

    UBOOL IsFullscreen() override { return 0; }
    UBOOL ResizeViewport(uint32_t, int32_t, int32_t, int32_t) override { return 0; }
    void SetMouseCursor() override {}
    void UpdateWindowTitle() override {}
    void OpenWindow(void*, UBOOL, int32_t, int32_t, int32_t, int32_t) override {}
    void CloseWindow() override {}
    void UpdateInput(UBOOL) override {}
    void* GetWindow() override { return nullptr; }
    void SetMouseCapture(UBOOL, UBOOL, UBOOL) override {}
    void Repaint(UBOOL) override {}
};
VO_CLASS_SCHEMA_OF(UBenchViewport, VO_NO_PROPERTIES)

inline char GRenderBenchPackage[] = "RenderBench";
VO_IMPLEMENT_CLASS(GRenderBenchPackage, UBenchViewport, UViewport, CLASS_NeverSaved, UObject, System, Own)

// A viewport of the given size, its package and the renderer's bound first.
inline UBenchViewport* MakeBenchViewport(int32_t SizeX, int32_t SizeY)
{
    UObject::FindOrCreatePackage(nullptr, GRenderBenchPackage);
    UObject::FindOrCreatePackage(nullptr, "Render");
    auto* Viewport = static_cast<UBenchViewport*>(UObject::ConstructObject(
        UBenchViewport::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
    Viewport->SizeX = SizeX;
    Viewport->SizeY = SizeY;
    return Viewport;
}
