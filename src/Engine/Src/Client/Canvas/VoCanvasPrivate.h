// What the canvas's drawing, text and natives share: the poly flags they give the render
// device, and the text shift that the drawing natives hold for their duration.
#pragma once

#include <cstdint>

#include "VoClientClasses.h"

// Poly flags of canvas tiles and glyphs.
inline constexpr uint32_t CANVAS_PF_MeasureOnly = 0x1;    // nothing reaches the device
inline constexpr uint32_t CANVAS_PF_Masked = 0x2;         // kept from the texture's own flags
inline constexpr uint32_t CANVAS_PF_Translucent = 0x4;    // DrawStyle 3
inline constexpr uint32_t CANVAS_PF_Modulated = 0x40;     // DrawStyle 4
inline constexpr uint32_t CANVAS_PF_TwoSided = 0x100;     // every tile of the natives
inline constexpr uint32_t CANVAS_PF_NoSmooth = 0x800;     // CanvasFlags bit 1
inline constexpr uint32_t CANVAS_PF_Glyph = 0x1000802;    // every glyph
inline constexpr uint32_t CANVAS_PF_WholeTexture = 0x2000000; // DrawIcon

// CanvasFlags bits.
inline constexpr int32_t CANVAS_CenterText = 0x1;
inline constexpr int32_t CANVAS_NoSmooth = 0x2;

// The blend flags of a DrawStyle: translucent (3) and modulated (4); none otherwise.
inline uint32_t StyleFlags(int32_t Style)
{
    return Style == 3 ? CANVAS_PF_Translucent : Style == 4 ? CANVAS_PF_Modulated : 0;
}

// The flags every glyph of a text in Style is drawn with; style 0 only measures.
inline uint32_t TextFlags(int32_t Style)
{
    return (Style == 0 ? CANVAS_PF_MeasureOnly : StyleFlags(Style)) | CANVAS_PF_Glyph;
}

// The flags of a tile the natives draw in the canvas's style.
inline uint32_t TileFlags(const UCanvas& Canvas)
{
    return StyleFlags(Canvas.DrawStyle) | (Canvas.CanvasFlags & CANVAS_NoSmooth ? CANVAS_PF_NoSmooth : 0) |
           CANVAS_PF_TwoSided;
}

// Shifts what the canvas draws by the menu margin while it lives, and puts the previous
// shift back however the scope ends (a script warning, or an error raised through it).
class FTextShiftScope
{
public:
    FTextShiftScope() : Saved(UCanvas::TextShift) { UCanvas::TextShift = UCanvas::MenuMargin; }
    ~FTextShiftScope() { UCanvas::TextShift = Saved; }
    FTextShiftScope(const FTextShiftScope&) = delete;
    FTextShiftScope& operator=(const FTextShiftScope&) = delete;

private:
    int32_t Saved;
};
