// Text on the canvas in the sample game's font, as its HUD and console script write it.
#include "VoSampleGame.h"
#include "VoSampleScript.h"

#include <utility>

#include "VoClientClasses.h"
#include "VoEngineNatives.h"
#include "VoFont.h"

namespace
{
// Masked glyphs: the page's background lets the view through.
constexpr uint8_t STYLE_MASKED = 2;
// In front of the world: a tile at depth 0 would be drawn nowhere.
constexpr float TEXT_DEPTH = 1.0f;

// Canvas.<Member> (or Canvas.<Member>.<Part> of its colour) as a place to write.
void CanvasMember(FScriptAssembler& Code, UProperty* Canvas, const char* Member, const char* Part = nullptr)
{
    UProperty* Property = UCanvas::StaticClass()->FindPropertyByName(Member);
    Code.Let().Context().Local(Canvas);
    const FScriptAssembler::FSkip Skip = Code.ContextMember(static_cast<uint8_t>(Property->ElementSize));
    if (Part)
        Code.Op(EX_StructMember).Object(StructMemberNamed("Color", Part));
    Code.Instance(Property).EndSkip(Skip);
}
}

void EmitCanvasText(FScriptAssembler& Code, UProperty* Canvas, UFont* Font, float X, float Y,
                    const std::function<void()>& Text)
{
    EmitCanvasTextAt(Code, Canvas, Font, X, [&] { Code.FloatConst(Y); }, Text);
}

void EmitCanvasHeight(FScriptAssembler& Code, UProperty* Canvas)
{
    Code.Context().Local(Canvas);
    const FScriptAssembler::FSkip Skip = Code.ContextMember(sizeof(float));
    Code.Instance(UCanvas::StaticClass()->FindPropertyByName("ClipHeight")).EndSkip(Skip);
}

void EmitCanvasFont(FScriptAssembler& Code, UProperty* Canvas, UFont* Font)
{
    CanvasMember(Code, Canvas, "Font");
    Code.ObjectConst(Font);
}

void EmitCanvasTextAt(FScriptAssembler& Code, UProperty* Canvas, UFont* Font, float X,
                      const std::function<void()>& Y, const std::function<void()>& Text)
{
    EmitCanvasFont(Code, Canvas, Font);
    CanvasMember(Code, Canvas, "DrawStyle");
    Code.ByteConst(STYLE_MASKED);
    const uint8_t Colour[] = {SAMPLE_HUD_COLOR[0], SAMPLE_HUD_COLOR[1], SAMPLE_HUD_COLOR[2], 255};
    const char* Parts[] = {"R", "G", "B", "A"};
    for (int32_t i = 0; i < 4; i++)
    {
        CanvasMember(Code, Canvas, "TintColor", Parts[i]);
        Code.ByteConst(Colour[i]);
    }
    for (const auto& [Name, Value] : {std::pair{"PenX", X}, std::pair{"Depth", TEXT_DEPTH}})
    {
        CanvasMember(Code, Canvas, Name);
        Code.FloatConst(Value);
    }
    CanvasMember(Code, Canvas, "PenY");
    Y();
    Code.Context().Local(Canvas);
    const FScriptAssembler::FSkip Call = Code.ContextMember(0);
    Code.Native(ENGINE_NATIVE_UCanvas_DrawText);
    Text();
    Code.False().EndParms().EndSkip(Call);
}
