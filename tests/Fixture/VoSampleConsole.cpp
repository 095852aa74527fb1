// SampleConsole: the sample game's console. Tab or the tilde key opens its line, typed
// characters go into it (TypedStr), Backspace takes the last one off, Enter runs the line as a
// console command, Escape, Tab or the tilde key close it; while the line is open it takes
// every key from the bindings. What commands print to it and the player's messages reach the
// log and its message lines, the newest of which show at the view's bottom left.
#include "VoSampleGame.h"
#include "VoSampleScript.h"

#include "VoClientClasses.h"
#include "VoGameEngineEvents.h"
#include "VoEngineNatives.h"
#include "VoNativeTable.h"

namespace
{
constexpr int32_t KEY_BACKSPACE = 0x08, KEY_TAB = 0x09, KEY_ENTER = 0x0D, KEY_ESCAPE = 0x1B, KEY_TILDE = 0xC0;
// The characters the line takes: printable ASCII but the grave and the tilde (0x7E, the last),
// which open and close it.
constexpr int32_t FIRST_TAKEN = 0x20, LAST_TAKEN = 0x7D, GRAVE = 0x60;
// Where the open line shows: under the HUD line.
constexpr float LINE_X = 8.0f, LINE_Y = 20.0f;
// The newest message lines show the newest lowest, its bottom this far above the view's bottom
// (clear of the renderer's frame-time line, a glyph cell above it), each message as many glyph
// rows above the next as it wraps into. They wrap inside this margin on either side.
constexpr float NEWEST_MESSAGE_BOTTOM_RISE = 16.0f, MESSAGE_MARGIN = 8.0f;
// The message lines are a ring: an index masked by this wraps around it.
constexpr int32_t MESSAGE_RING_MASK = UConsole::MESSAGE_LINES - 1;
static_assert((UConsole::MESSAGE_LINES & MESSAGE_RING_MASK) == 0, "the ring's size is a power of two");

// The console's script-only switch that says the line is open.
UProperty* OpenSwitch(UClass* Console)
{
    return Console->FindPropertyByName("bScriptSwitch0");
}

// if (<Key byte> == Value) goto Target; as a jump past the test when it fails.
void JumpUnlessKey(FScriptAssembler& Code, UProperty* Key, int32_t Value, FScriptAssembler::FLabel Next)
{
    Code.JumpIfNot(Next).Native(OBJECT_NATIVE_EqualEqual_IntInt).Op(EX_ByteToInt).Local(Key).IntConst(Value);
    Code.EndParms();
}

// Either of two keys: if (!(Key == A || Key == B)) goto Next.
void JumpUnlessEitherKey(FScriptAssembler& Code, UProperty* Key, int32_t A, int32_t B, FScriptAssembler::FLabel Next)
{
    Code.JumpIfNot(Next).Native(OBJECT_NATIVE_OrOr_BoolBool);
    Code.Native(OBJECT_NATIVE_EqualEqual_IntInt).Op(EX_ByteToInt).Local(Key).IntConst(A).EndParms();
    // The second operand of || is skipped when the first holds: its length, with the
    // operator's end token, comes first.
    Code.Op(EX_Skip);
    const FScriptAssembler::FSkip Second = Code.SkipWord();
    Code.Native(OBJECT_NATIVE_EqualEqual_IntInt).Op(EX_ByteToInt).Local(Key).IntConst(B).EndParms();
    Code.EndParms().EndSkip(Second);
}

// bScriptSwitch0 = Open; TypedStr = "";
void SetLine(FScriptAssembler& Code, UClass* Console, bool Open)
{
    Code.LetBool().Instance(OpenSwitch(Console));
    Open ? Code.True() : Code.False();
    Code.Let().Instance(Console->FindPropertyByName("TypedStr")).StringConst("");
}

// event bool KeyEvent(byte Key, byte Action, float Delta)
// {
//     local string Line;
//     if (bScriptSwitch0)
//     {
//         if (Action != IST_Press) return true;
//         if (Key == Enter) { Line = TypedStr; close; Log("> " $ Line); ConsoleCommand(Line); return true; }
//         if (Key == Escape || Key == Tab) { close; return true; }
//         if (Key == Tilde) { close; return true; }
//         if (Key == Backspace) TypedStr = Left(TypedStr, Len(TypedStr) - 1);
//         return true;
//     }
//     if (Action == IST_Press && (Key == Tab || Key == Tilde)) { open; return true; }
//     return false;
// }
void BuildKeyEvent(FFixtureScript& Script, UClass* Console)
{
    UFunction* Event = Script.Builder.Function(Console, "KeyEvent");
    Script.Properties(Event, MakeStructSchema<FConsoleKeyEventParms>());
    UProperty* Line = Script.Builder.Property<UStrProperty>(Event, "Line");
    UProperty *Key = PropertyNamed(Event, "Key"), *Action = PropertyNamed(Event, "Action");
    UProperty* Typed = Console->FindPropertyByName("TypedStr");
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Closed = Code.NewLabel(), Pressed = Code.NewLabel(), NotEnter = Code.NewLabel(),
                                   NotClosing = Code.NewLabel(), NotTilde = Code.NewLabel(), Done = Code.NewLabel(),
                                   NotOpening = Code.NewLabel(), NotOpeningKey = Code.NewLabel();
    Code.JumpIfNot(Closed).Instance(OpenSwitch(Console));
    Code.JumpIfNot(Pressed).Native(OBJECT_NATIVE_NotEqual_IntInt).Op(EX_ByteToInt).Local(Action);
    Code.IntConst(IST_Press).EndParms();
    Code.Return().True();
    Code.Mark(Pressed);
    JumpUnlessKey(Code, Key, KEY_ENTER, NotEnter);
    Code.Let().Local(Line).Instance(Typed);
    SetLine(Code, Console, false);
    Code.Native(OBJECT_NATIVE_Log).Native(OBJECT_NATIVE_Concat_StringString).StringConst("> ").Local(Line);
    Code.EndParms().EndParms();
    Code.VirtualFunction(FName("ConsoleCommand")).Local(Line).EndParms();
    Code.Return().True();
    Code.Mark(NotEnter);
    JumpUnlessEitherKey(Code, Key, KEY_ESCAPE, KEY_TAB, NotClosing);
    SetLine(Code, Console, false);
    Code.Return().True();
    Code.Mark(NotClosing);
    JumpUnlessKey(Code, Key, KEY_TILDE, NotTilde);
    SetLine(Code, Console, false);
    Code.Return().True();
    Code.Mark(NotTilde);
    JumpUnlessKey(Code, Key, KEY_BACKSPACE, Done);
    Code.Let().Instance(Typed).Native(OBJECT_NATIVE_Left).Instance(Typed);
    Code.Native(OBJECT_NATIVE_Subtract_IntInt).Native(OBJECT_NATIVE_Len).Instance(Typed).EndParms().IntOne();
    Code.EndParms().EndParms();
    Code.Mark(Done).Return().True();
    Code.Mark(Closed);
    Code.JumpIfNot(NotOpening).Native(OBJECT_NATIVE_EqualEqual_IntInt).Op(EX_ByteToInt).Local(Action);
    Code.IntConst(IST_Press).EndParms();
    JumpUnlessEitherKey(Code, Key, KEY_TAB, KEY_TILDE, NotOpeningKey);
    SetLine(Code, Console, true);
    Code.Return().True();
    Code.Mark(NotOpening).Mark(NotOpeningKey);
    Code.Return().False();
    Script.Builder.Finish(Event, Code);
}

// event bool KeyType(byte Key)
// {
//     if (!bScriptSwitch0) return false;
//     if (Key >= 0x20 && Key <= 0x7D && Key != 0x60) TypedStr = TypedStr $ Chr(Key);
//     return true;
// }
// The character of the key that opened the line arrives after it and is left out.
void BuildKeyType(FFixtureScript& Script, UClass* Console)
{
    UFunction* Event = Script.Builder.Function(Console, "KeyType");
    Script.Properties(Event, MakeStructSchema<FConsoleKeyTypeParms>());
    UProperty* Key = PropertyNamed(Event, "Key");
    UProperty* Typed = Console->FindPropertyByName("TypedStr");
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Open = Code.NewLabel(), Taken = Code.NewLabel();
    Code.JumpIfNot(Open).Instance(OpenSwitch(Console));
    const auto Test = [&](int32_t Native, int32_t Value) {
        Code.JumpIfNot(Taken).Native(Native).Op(EX_ByteToInt).Local(Key).IntConst(Value).EndParms();
    };
    Test(OBJECT_NATIVE_GreaterEqual_IntInt, FIRST_TAKEN);
    Test(OBJECT_NATIVE_LessEqual_IntInt, LAST_TAKEN);
    Test(OBJECT_NATIVE_NotEqual_IntInt, GRAVE);
    Code.Let().Instance(Typed).Native(OBJECT_NATIVE_Concat_StringString).Instance(Typed);
    Code.Native(OBJECT_NATIVE_Chr).Op(EX_ByteToInt).Local(Key).EndParms().EndParms();
    Code.Mark(Taken).Return().True();
    Code.Mark(Open).Return().False();
    Script.Builder.Finish(Event, Code);
}

// MsgText[(NewestLine - Back) & MESSAGE_RING_MASK], as an expression or a place to write.
void MessageLine(FScriptAssembler& Code, UClass* Console, int32_t Back)
{
    Code.Op(EX_ArrayElement).Native(OBJECT_NATIVE_And_IntInt).Native(OBJECT_NATIVE_Subtract_IntInt);
    Code.Instance(Console->FindPropertyByName("NewestLine")).IntConst(Back).EndParms();
    Code.IntConst(MESSAGE_RING_MASK).EndParms();
    Code.Instance(Console->FindPropertyByName("MsgText"));
}

// event Message(Object Sender, string Msg, Object Related, name Type)
// {
//     Log(Msg);
//     NewestLine = (NewestLine + 1) & MESSAGE_RING_MASK;
//     MsgText[NewestLine] = Msg;
// }
void BuildMessage(FFixtureScript& Script, UClass* Console)
{
    UFunction* Event = Script.Builder.Function(Console, "Message");
    Script.Properties(Event, MakeStructSchema<FConsoleMessageParms>());
    UProperty* Msg = PropertyNamed(Event, "Msg");
    UProperty* Newest = Console->FindPropertyByName("NewestLine");
    FScriptAssembler Code;
    Code.Native(OBJECT_NATIVE_Log).Local(Msg).EndParms();
    Code.Let().Instance(Newest).Native(OBJECT_NATIVE_And_IntInt).Native(OBJECT_NATIVE_Add_IntInt).Instance(Newest);
    Code.IntOne().EndParms().IntConst(MESSAGE_RING_MASK).EndParms();
    Code.Let();
    MessageLine(Code, Console, 0);
    Code.Local(Msg);
    Code.Return().Nothing();
    Script.Builder.Finish(Event, Code);
}

// Canvas.<Member> = Canvas.<Member> + Change: the clip's edges, moved for the message lines.
void MoveCanvasEdge(FScriptAssembler& Code, UProperty* Canvas, const char* Member, float Change)
{
    const auto EmitMember = [&] {
        Code.Context().Local(Canvas);
        const FScriptAssembler::FSkip Skip = Code.ContextMember(sizeof(float));
        Code.Instance(UCanvas::StaticClass()->FindPropertyByName(Member)).EndSkip(Skip);
    };
    Code.Let();
    EmitMember();
    Code.Native(OBJECT_NATIVE_Add_FloatFloat);
    EmitMember();
    Code.FloatConst(Change).EndParms();
}

// event PostRender(Canvas Canvas)
// {
//     local float Bottom, XL, YL;
//     <the clip narrowed by MESSAGE_MARGIN on either side>;
//     Bottom = Canvas.ClipHeight - NEWEST_MESSAGE_BOTTOM_RISE;
//     for each of the newest SAMPLE_CONSOLE_SHOWN_MESSAGES message lines, newest first:
//         Canvas.StrLen(Line, XL, YL); Bottom -= YL; <Line at 0, Bottom>;
//     <the clip back as it was>;
//     if (bScriptSwitch0) <"> " $ TypedStr under the HUD line>;
// }
// A line that wraps takes the rows it needs, so no line prints over another; the clip keeps the
// margin on every row of a line, where the pen's X holds only for its first, so that each line
// is measured as it is drawn.
void BuildLine(FFixtureScript& Script, UClass* Console, UFont* Font)
{
    UFunction* Render = Script.Builder.Function(Console, "PostRender");
    Script.Properties(Render, MakeStructSchema<FCanvasEventParms>());
    UProperty* Canvas = PropertyNamed(Render, "Canvas");
    auto* Bottom = Script.Builder.Property<UFloatProperty>(Render, "Bottom");
    auto* XL = Script.Builder.Property<UFloatProperty>(Render, "XL");
    auto* YL = Script.Builder.Property<UFloatProperty>(Render, "YL");
    FScriptAssembler Code;
    MoveCanvasEdge(Code, Canvas, "ClipOriginX", MESSAGE_MARGIN);
    MoveCanvasEdge(Code, Canvas, "ClipWidth", -2.0f * MESSAGE_MARGIN);
    EmitCanvasFont(Code, Canvas, Font);
    Code.Let().Local(Bottom).Native(OBJECT_NATIVE_Subtract_FloatFloat);
    EmitCanvasHeight(Code, Canvas);
    Code.FloatConst(NEWEST_MESSAGE_BOTTOM_RISE).EndParms();
    for (int32_t Back = 0; Back < SAMPLE_CONSOLE_SHOWN_MESSAGES; Back++)
    {
        Code.Context().Local(Canvas);
        const FScriptAssembler::FSkip Call = Code.ContextMember(0);
        Code.Native(ENGINE_NATIVE_UCanvas_StrLen);
        MessageLine(Code, Console, Back);
        Code.Local(XL).Local(YL).EndParms().EndSkip(Call);
        Code.Let().Local(Bottom).Native(OBJECT_NATIVE_Subtract_FloatFloat).Local(Bottom).Local(YL).EndParms();
        EmitCanvasTextAt(Code, Canvas, Font, 0.0f, [&] { Code.Local(Bottom); },
                         [&] { MessageLine(Code, Console, Back); });
    }
    MoveCanvasEdge(Code, Canvas, "ClipWidth", 2.0f * MESSAGE_MARGIN);
    MoveCanvasEdge(Code, Canvas, "ClipOriginX", -MESSAGE_MARGIN);
    const FScriptAssembler::FLabel Closed = Code.NewLabel();
    Code.JumpIfNot(Closed).Instance(OpenSwitch(Console));
    EmitCanvasText(Code, Canvas, Font, LINE_X, LINE_Y, [&] {
        Code.Native(OBJECT_NATIVE_Concat_StringString).StringConst("> ");
        Code.Instance(Console->FindPropertyByName("TypedStr")).EndParms();
    });
    Code.Mark(Closed).Return().Nothing();
    Script.Builder.Finish(Render, Code);
}
}

UClass* BuildSampleConsole(FFixtureScript& Script, UFont* Font)
{
    UClass* Console = Script.Builder.Class("SampleConsole", UConsole::StaticClass());
    BuildLine(Script, Console, Font);
    // What commands print reaches the log too, where a run without a window shows it.
    BuildMessage(Script, Console);
    BuildKeyEvent(Script, Console);
    BuildKeyType(Script, Console);
    Script.Link(Console);
    return Console;
}
