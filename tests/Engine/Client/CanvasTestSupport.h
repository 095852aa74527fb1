// A canvas on a viewport of the test client, drawing into a frame of its own through the
// recording render device, with a font whose glyph rectangles tell which character they are,
// and a caller that runs the canvas natives from assembled argument code.
#pragma once

#include <string>
#include <vector>

#include "ScriptAssembler.h"
#include "ViewportTestSupport.h"
#include "VoFont.h"
#include "VoSceneFrame.h"
#include "VoTexture.h"

// The glyph of code c lies at texel (16 (c % 16), 16 (c / 16)) of the font's one page: 8
// wide ('W' 12, a blank 4, 'i' 3) and 10 high ('g' 13).
inline int32_t GlyphWidth(char C)
{
    return C == 'W' ? 12 : C == ' ' ? 4 : C == 'i' ? 3 : 8;
}
inline int32_t GlyphHeight(char C)
{
    return C == 'g' ? 13 : 10;
}

// One glyph or tile as the device received it.
struct FDrawnTile
{
    char Code; // the glyph's character, from its texel start
    float X, Y, XL, YL, U, V, UL, VL;
    uint32_t Flags;
};

// The canvas's text shift and menu margin are process-wide; a scene starts them at 0.
struct FCanvasScene : FViewportScene
{
    UCanvas* Canvas = Viewport->Canvas;
    FSceneFrame Frame;
    UFont* Font = MakeFont("Small");
    FKeepingDevice Warnings;

    explicit FCanvasScene(int32_t X = 640, int32_t Y = 480)
    {
        UCanvas::MenuMargin = 0;
        UCanvas::TextShift = 0;
        Frame.Viewport = Viewport;
        SetFrame(X, Y);
        Canvas->Init(Viewport);
        Canvas->FramePtr = &Frame;
        Canvas->Font = Font;
        Canvas->DrawStyle = 1;
        Canvas->TintColor = FColor(255, 128, 0, 255);
    }

    void SetFrame(int32_t X, int32_t Y)
    {
        Frame.X = X;
        Frame.Y = Y;
        Frame.FloatX = float(X);
        Frame.FloatY = float(Y);
        Canvas->FullWidth = X;
        Canvas->FullHeight = Y;
        Canvas->ClipWidth = float(X);
        Canvas->ClipHeight = float(Y);
    }

    // A texture of one 8-bit mip, 2^Bits square.
    static UTexture* MakeTexture(const char* Name, int32_t Bits)
    {
        UTexture* Texture = MakeFixtureObject<UTexture>(Name);
        Texture->USize = Texture->UClamp = Texture->VSize = Texture->VClamp = 1 << Bits;
        Texture->UBits = Texture->VBits = static_cast<uint8_t>(Bits);
        new (Texture->Mips) FTextureMip(static_cast<uint8_t>(Bits), static_cast<uint8_t>(Bits), 1 << (2 * Bits));
        return Texture;
    }

    // Every code of the font's one page has a glyph (see GlyphWidth).
    static UFont* MakeFont(const char* Name)
    {
        UFont* Made = MakeFixtureObject<UFont>(Name);
        Made->CharactersPerPage = 256;
        FFontPage& Page = *new (Made->Pages) FFontPage();
        Page.Texture = MakeTexture((std::string(Name) + "Page").c_str(), 8);
        for (int32_t c = 0; c < 256; c++)
            Page.Characters.AddItem(
                FFontCharacter{16 * (c % 16), 16 * (c / 16), GlyphWidth(char(c)), GlyphHeight(char(c))});
        return Made;
    }

    std::vector<FDrawnTile> Drawn() const
    {
        std::vector<FDrawnTile> Tiles;
        for (const UTestRenderDevice::FRecord& Record : Device->RecordsOf("DrawTile"))
        {
            const std::vector<double>& A = Record.Args;
            const int32_t Code = int32_t(A[5]) / 16 * 16 + int32_t(A[4]) / 16;
            Tiles.push_back({char(Code), float(A[0]), float(A[1]), float(A[2]), float(A[3]), float(A[4]),
                             float(A[5]), float(A[6]), float(A[7]), uint32_t(A[17])});
        }
        return Tiles;
    }

    // The characters of the glyphs drawn so far, in order.
    std::string DrawnText() const
    {
        std::string Text;
        for (const FDrawnTile& Tile : Drawn())
            Text += Tile.Code;
        return Text;
    }

    void ClearDrawn() { Device->Records.clear(); }
};

// Runs canvas natives as script calls them: the argument code in a frame of Caller (the
// canvas itself unless a test names another), whose locals XL, YL (floats) and IX, IY (ints)
// out parameters can address. Warnings go to Scene.Warnings (or the device given).
class FCanvasNativeCaller
{
public:
    explicit FCanvasNativeCaller(FCanvasScene& InScene) : FCanvasNativeCaller(InScene.Canvas, InScene.Warnings) {}
    FCanvasNativeCaller(UCanvas* InCanvas, FKeepingDevice& InWarnings) : Canvas(InCanvas), Warnings(InWarnings)
    {
        B.Finish(Host, FScriptAssembler());
        Locals.assign(Host->PropertiesSize + 16, 0);
    }

    // The native's return value (as an int).
    int32_t Call(int32_t Number, FScriptAssembler Arguments, UObject* Caller = nullptr)
    {
        Arguments.EndParms();
        const std::vector<uint8_t> Code = Arguments.Bytes();
        FFrame Stack(Caller ? Caller : Canvas, Host, const_cast<uint8_t*>(Code.data()), Locals.data());
        int32_t Result = 0;
        FOutputDevice* SavedLog = GLog;
        GLog = &Warnings;
        GNatives[Number](Canvas, Stack, &Result);
        GLog = SavedLog;
        EXPECT_EQ(Stack.Code, Code.data() + Code.size());
        return Result;
    }

    // The warnings written so far, without their object and position; forgets them.
    std::vector<std::string> TakeWarnings()
    {
        std::vector<std::string> Texts;
        for (const std::string& Line : Warnings.Texts)
            Texts.push_back(Line.find(") ") == std::string::npos ? Line : Line.substr(Line.find(") ") + 2));
        Warnings.Texts.clear();
        Warnings.Events.clear();
        return Texts;
    }

    template<class T> T& Local(UProperty* Property) { return *reinterpret_cast<T*>(Locals.data() + Property->Offset); }

    FScriptBuilder B{UObject::GetTransientPackage()};
    UClass* Class = B.Class("CanvasCaller");
    UFunction* Host = B.Function(Class, "Host");
    UFloatProperty* XL = B.Property<UFloatProperty>(Host, "XL");
    UFloatProperty* YL = B.Property<UFloatProperty>(Host, "YL");
    UIntProperty* IX = B.Property<UIntProperty>(Host, "IX");
    UIntProperty* IY = B.Property<UIntProperty>(Host, "IY");

private:
    UCanvas* Canvas;
    FKeepingDevice& Warnings;
    std::vector<uint8_t> Locals;
};

// The script window classes: a window with its Root and OldClipX, and a root window with its
// GUIScale.
struct FWindowClasses
{
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    UClass* Window = Builder.Class("UWindowWindow");
    UObjectProperty* Root = Builder.Property<UObjectProperty>(Window, "Root");
    UFloatProperty* OldClipX = Builder.Property<UFloatProperty>(Window, "OldClipX");
    UClass* RootWindow = Builder.Class("UWindowRootWindow", Window);
    UFloatProperty* GUIScale = Builder.Property<UFloatProperty>(RootWindow, "GUIScale");

    FWindowClasses()
    {
        Root->PropertyClass = Window;
        Builder.LinkClass(Window);
        Builder.LinkClass(RootWindow);
    }
    template<class T> static T& Value(UObject* Object, UProperty* Property)
    {
        return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(Object) + Property->Offset);
    }
};
