// The natives of class ScriptedTexture: what the "RenderTexture" event of script draws with.
// A missing font or texture is a script warning, and the native then draws nothing.
#include "VoEngineNatives.h"
#include "VoFont.h"
#include "VoScriptedTexture.h"

// Each native reads its arguments in script order and ends them with P_FINISH before testing the
// object, so an early return leaves no argument unread. Drawing then lands in mip 0 as palette
// indices, while measuring needs no texture.
VO_ENGINE_NATIVE(UScriptedTexture, DrawText)
{
    P_GET_FLOAT(X);
    P_GET_FLOAT(Y);
    P_GET_STR(Text);
    P_GET_OBJECT(UFont, Font);
    P_FINISH;
    if (!Font)
        return Stack.Logf("DrawText: No font");
    // With Solid false, glyph texels go through the remap table and the colour 0 is never read.
    static_cast<UScriptedTexture*>(Context)->DrawText(X, Y, *Text, Font, false, 0);
}

VO_ENGINE_NATIVE(UScriptedTexture, DrawTile)
{
    P_GET_FLOAT(X);
    P_GET_FLOAT(Y);
    P_GET_FLOAT(XL);
    P_GET_FLOAT(YL);
    P_GET_FLOAT(U);
    P_GET_FLOAT(V);
    P_GET_FLOAT(UL);
    P_GET_FLOAT(VL);
    P_GET_OBJECT(UTexture, Tex);
    P_GET_UBOOL(bMasked);
    P_FINISH;
    if (!Tex)
        return Stack.Logf("DrawTile: Missing Texture");
    // UL over XL sets the step: UL 64 across XL 32 reads every second texel.
    static_cast<UScriptedTexture*>(Context)->DrawTile(X, Y, XL, YL, U, V, UL, VL, Tex, bMasked);
}

VO_ENGINE_NATIVE(UScriptedTexture, DrawColoredText)
{
    P_GET_FLOAT(X);
    P_GET_FLOAT(Y);
    P_GET_STR(Text);
    P_GET_OBJECT(UFont, Font);
    FColor FontColor;
    // Evaluated straight into FontColor, after Font to keep the argument order.
    Stack.Step(Stack.Object, &FontColor);
    P_FINISH;
    if (!Font)
        return Stack.Logf("DrawText: No font");
    auto* Texture = static_cast<UScriptedTexture*>(Context);
    // Texels are palette indices, so the colour is matched once here; without a palette index 0 is
    // drawn.
    const uint8_t Color = Texture->Palette ? static_cast<uint8_t>(Texture->Palette->BestMatch(FontColor, 0)) : 0;
    Texture->DrawText(X, Y, *Text, Font, true, Color);
}

VO_ENGINE_NATIVE(UScriptedTexture, ReplaceTexture)
{
    P_GET_OBJECT(UTexture, Tex);
    P_FINISH;
    if (!Tex)
        return Stack.Logf("ReplaceTexture: Missing Texture");
    // False means the current animation frame's sizes differ and nothing was copied.
    if (!static_cast<UScriptedTexture*>(Context)->ReplaceTexture(Tex))
        Stack.Logf("ReplaceTexture: Dimensions are different");
}

VO_ENGINE_NATIVE(UScriptedTexture, TextSize)
{
    P_GET_STR(Text);
    P_GET_FLOAT_REF(XL);
    P_GET_FLOAT_REF(YL);
    P_GET_OBJECT(UFont, Font);
    P_FINISH;
    if (!Font)
        return Stack.Logf("TextSize: No font");
    // Widths add up and the tallest glyph counts: 8x10 then 6x12 gives 14 by 12.
    UScriptedTexture::TextSize(*Text, Font, *XL, *YL);
}
