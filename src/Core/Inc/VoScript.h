// The script virtual machine: the table of native handlers, the tokens of compiled script,
// the addressing state that variable tokens leave behind, the limits against runaway script,
// and the conventions every native handler follows.
//
// Rules of the interpreter:
// - Every byte read as a token indexes `GNatives`: a handler reads its operands at the frame's
//   Code, steps its sub-expressions through `FFrame::Step` and writes its value through Result
//   (null when no value is wanted). Functions usually run from a translation of their code
//   (Script/VoScriptCode.h), whose own operations stand in for the commonest tokens and
//   natives of this class; every other expression is stepped from the stored code as here.
// - `GNatives` is complete before main: static initialisers register handlers by number
//   (`VO_IMPLEMENT_NATIVE`, or `RegisterNativeNumber` directly). The first registration fills
//   the whole table with `UndefinedNative`, so the order of static initialisation does not
//   matter. A number registered twice or out of range is kept in `GNativeDuplicate`; the
//   object subsystem's tick reports it.
// - Operands lie in Code unaligned and little-endian; the frame's readers advance past them.
// - Fatal script errors go through the running frame (`Stack.Fatalf`), which raises them
//   through appError with the object, node and code offset, and never returns; warnings go
//   through the frame's Logf.
// - A call allocates nothing on the heap: frames, locals and scratch blocks live on the stack.
// Main thread only: the table, the addressing state and the counters take no locks.
//
// The handlers of the expression tokens and conversions, SetFlags and ClearFlags live in
// VoBytecode*.cpp; New, ClassContext, NativeParm, Iterator and HighNative0..15 are object
// natives and live with the other natives of the base object class (VoNative*.cpp).
#pragma once

#include "VoClass.h"
#include "VoMath.h"
#include "VoObjBas.h"
#include "VoRegistration.h"
#include "VoStack.h"

class UProperty;

// Token bytes of compiled script and the ranges of native numbers.
enum EExprToken : int32_t
{
    EX_LocalVariable = 0x00,
    EX_InstanceVariable = 0x01,
    EX_DefaultVariable = 0x02,
    EX_Return = 0x04,
    EX_Switch = 0x05,
    EX_Jump = 0x06,
    EX_JumpIfNot = 0x07,
    EX_Stop = 0x08,
    EX_Assert = 0x09,
    EX_Case = 0x0A,
    EX_Nothing = 0x0B,
    EX_LabelTable = 0x0C,
    EX_GotoLabel = 0x0D,
    EX_EatString = 0x0E,
    EX_Let = 0x0F,
    EX_DynArrayElement = 0x10,
    EX_New = 0x11,
    EX_ClassContext = 0x12,
    EX_MetaCast = 0x13,
    EX_LetBool = 0x14,
    EX_EndFunctionParms = 0x16,
    EX_Self = 0x17,
    EX_Skip = 0x18,
    EX_Context = 0x19,
    EX_ArrayElement = 0x1A,
    EX_VirtualFunction = 0x1B,
    EX_FinalFunction = 0x1C,
    EX_IntConst = 0x1D,
    EX_FloatConst = 0x1E,
    EX_StringConst = 0x1F,
    EX_ObjectConst = 0x20,
    EX_NameConst = 0x21,
    EX_RotationConst = 0x22,
    EX_VectorConst = 0x23,
    EX_ByteConst = 0x24,
    EX_IntZero = 0x25,
    EX_IntOne = 0x26,
    EX_True = 0x27,
    EX_False = 0x28,
    EX_NativeParm = 0x29,
    EX_NoObject = 0x2A,
    EX_IntConstByte = 0x2C,
    EX_BoolVariable = 0x2D,
    EX_DynamicCast = 0x2E,
    EX_Iterator = 0x2F,
    // The ends of a ForEach pass: no handler runs them, the iterator native reads them itself.
    EX_ForEachExit = 0x30,
    EX_ForEachNext = 0x31,
    EX_StructCmpEq = 0x32,
    EX_StructCmpNe = 0x33,
    EX_UnicodeStringConst = 0x34,
    EX_StructMember = 0x36,
    EX_GlobalFunction = 0x38,

    // Conversions: one operand of the source type.
    EX_MinConversion = 0x39,
    EX_RotatorToVector = 0x39,
    EX_ByteToInt = 0x3A,
    EX_ByteToBool = 0x3B,
    EX_ByteToFloat = 0x3C,
    EX_IntToByte = 0x3D,
    EX_IntToBool = 0x3E,
    EX_IntToFloat = 0x3F,
    EX_BoolToByte = 0x40,
    EX_BoolToInt = 0x41,
    EX_BoolToFloat = 0x42,
    EX_FloatToByte = 0x43,
    EX_FloatToInt = 0x44,
    EX_FloatToBool = 0x45,
    EX_ObjectToBool = 0x47,
    EX_NameToBool = 0x48,
    EX_StringToByte = 0x49,
    EX_StringToInt = 0x4A,
    EX_StringToBool = 0x4B,
    EX_StringToFloat = 0x4C,
    EX_StringToVector = 0x4D,
    EX_StringToRotator = 0x4E,
    EX_VectorToBool = 0x4F,
    EX_VectorToRotator = 0x50,
    EX_RotatorToBool = 0x51,
    EX_ByteToString = 0x52,
    EX_IntToString = 0x53,
    EX_BoolToString = 0x54,
    EX_FloatToString = 0x55,
    EX_ObjectToString = 0x56,
    EX_NameToString = 0x57,
    EX_VectorToString = 0x58,
    EX_RotatorToString = 0x59,
    EX_MaxConversion = 0x60,

    // Token 0x60 + n and a byte b call native n x 256 + b.
    EX_ExtendedNative = 0x60,
    EX_HighNative0 = 0x60,
    // Natives called by one byte start here.
    EX_FirstNative = 0x70,
    // Size of the native table.
    EX_Max = 0x1000,
};

// Limits against runaway script and the sizes of the interpreter's stack blocks.
inline constexpr int32_t SCRIPT_MAX_CALL_DEPTH = 250;     // nested script function bodies
inline constexpr int32_t SCRIPT_MAX_JUMPS = 10000000;     // jumps between two ResetScriptLimits
inline constexpr int32_t SCRIPT_SCRATCH_SIZE = 1024;      // statement results, switch operands
inline constexpr int32_t SCRIPT_MAX_OUT_PARMS = 16;       // out parameters recorded by a call
// Package data is outside input; both bounds are checked when a package is read.
// Expressions nested inside one another: compiled script stays far below (a long chain of
// string concatenations is the deepest), and each level recurses on the machine stack when
// it is loaded and again when it runs (a switch level takes over 2 KB there).
inline constexpr int32_t SCRIPT_MAX_TOKEN_DEPTH = 1000;
// A function's block of parameters and locals, reserved on the machine stack per call, and
// a structure, copied there whole by a member expression: compiled functions take a few
// hundred bytes, and SCRIPT_MAX_CALL_DEPTH nested calls of this size (4 MB) still fit the
// usual 8 MB main-thread stack.
inline constexpr int32_t SCRIPT_MAX_LOCALS_SIZE = 16 * 1024;
// The probe events: hard-coded names 300 to 363, bit (name - 300) of a probe mask.
inline constexpr int32_t PROBE_NAME_FIRST = 300;
inline constexpr int32_t PROBE_NAME_LAST = 363;

extern FNativeHandler GNatives[EX_Max];
extern int32_t GNativeDuplicate;    // the last number registered twice or out of range; 0 = none

// Addressing state: what the last variable token addressed.
extern UProperty* GProperty;        // its property
extern uint8_t* GPropertyAddress;   // its value, null when the last expression addressed none

extern int32_t GScriptCallDepth;    // nesting of running script bodies
extern int32_t GScriptJumpCount;    // jumps since the last ResetScriptLimits
extern int32_t GScriptEntryDepth;   // nesting of entries into script from native code
extern int32_t GScriptTimeCycles;   // cycles spent in script entered from native code, while gathered
extern bool GScriptTimeGathered;    // whether entries into script count their cycles (statistics on)

// Stores Handler at Number; -1 only fills the table. Returns 0, to initialise a static byte.
uint8_t RegisterNativeNumber(int32_t Number, FNativeHandler Handler);
// The handler of every unregistered number: "Unknown code token %02X", fatal.
void UndefinedNative(UObject* Context, FFrame& Stack, void* Result);

// Whether a name is one of the probe events.
inline bool IsProbeName(FName Name)
{
    return Name.GetIndex() >= PROBE_NAME_FIRST && Name.GetIndex() <= PROBE_NAME_LAST;
}

// Dispatch: one byte read and one indexed call.
inline void FFrame::Step(UObject* Context, void* Result)
{
    const int32_t Token = *Code++;
    GNatives[Token](Context, *this, Result);
}

inline uint8_t FFrame::ReadByte()
{
    return *Code++;
}

// Code operands are packed without alignment.
template<class T> inline T ReadCodeOperand(uint8_t*& Code)
{
    T Value;
    appMemcpy(&Value, Code, sizeof(Value));
    Code += sizeof(Value);
    return Value;
}

inline uint16_t FFrame::ReadWord()
{
    return ReadCodeOperand<uint16_t>(Code);
}

inline int32_t FFrame::ReadInt()
{
    return ReadCodeOperand<int32_t>(Code);
}

inline float FFrame::ReadFloat()
{
    return ReadCodeOperand<float>(Code);
}

// A name index that names no entry of the table (damaged code) reads as None.
inline FName FFrame::ReadName()
{
    const int32_t Index = ReadInt();
    return Index > 0 && Index < FName::GetMaxNames() && FName::GetEntry(Index) ? FName(static_cast<EName>(Index))
                                                                                 : FName(NAME_None);
}

inline UObject* FFrame::ReadObject()
{
    const int32_t Index = ReadInt();
    return Index >= 0 && Index < GObjObjects.Num() ? GObjObjects(Index) : nullptr;
}

inline void FFrame::JumpTo(int32_t Offset)
{
    if (static_cast<uint32_t>(Offset) >= static_cast<uint32_t>(Node->Script.Num()))
        return ReportCodeOutOfRange(Offset);
    Code = Node->Script.GetData() + Offset;
}

// A skip may end exactly at the end of the code, behind the last expression.
inline void FFrame::SkipCode(int32_t Count)
{
    const int32_t Offset = static_cast<int32_t>(Code - Node->Script.GetData()) + Count;
    if (static_cast<uint32_t>(Offset) > static_cast<uint32_t>(Node->Script.Num()))
        return ReportCodeOutOfRange(Offset);
    Code = Node->Script.GetData() + Offset;
}

// Defines the native CppClass##Natives::exec##Name, registers it under Number (-1 for none)
// and pushes its export record "int<CppClass>exec<Name>" of the package; the handler's body
// follows the macro. Handlers read their parameters with the P_ macros below.
#define VO_IMPLEMENT_NATIVE(PackageText, CppClass, Name, Number)                                               \
    namespace CppClass##Natives                                                                                \
    {                                                                                                          \
    void exec##Name(UObject* Context, FFrame& Stack, void* Result);                                            \
    }                                                                                                          \
    namespace                                                                                                  \
    {                                                                                                          \
    constinit FNativeHandler CppClass##Name##NativeCell = &CppClass##Natives::exec##Name;                      \
    FNativeExportEntry CppClass##Name##NativeEntry;                                                            \
    const uint8_t CppClass##Name##NativeNumber = RegisterNativeNumber(Number, &CppClass##Natives::exec##Name); \
    const FNativeExportEntry* const CppClass##Name##NativeExport = RegisterNativeExport(                      \
        &CppClass##Name##NativeEntry, PackageText, "int" #CppClass "exec" #Name, &CppClass##Name##NativeCell); \
    }                                                                                                          \
    void CppClass##Natives::exec##Name([[maybe_unused]] UObject* Context, [[maybe_unused]] FFrame& Stack,      \
                                       [[maybe_unused]] void* Result)

// Parameters, read in declaration order in the context of the frame's object. A local is
// preset to zero (or the _OPTX default) and left alone by an omitted optional argument.
#define P_GET_BYTE(Var) P_GET_BYTE_OPTX(Var, 0)
#define P_GET_BYTE_OPTX(Var, Def)                                                                              \
    uint8_t Var = (Def);                                                                                       \
    Stack.Step(Stack.Object, &Var)
#define P_GET_INT(Var) P_GET_INT_OPTX(Var, 0)
#define P_GET_INT_OPTX(Var, Def)                                                                               \
    int32_t Var = (Def);                                                                                       \
    Stack.Step(Stack.Object, &Var)
#define P_GET_UBOOL(Var) P_GET_UBOOL_OPTX(Var, 0)
#define P_GET_UBOOL_OPTX(Var, Def)                                                                             \
    UBOOL Var = (Def);                                                                                         \
    Stack.Step(Stack.Object, &Var)
#define P_GET_FLOAT(Var) P_GET_FLOAT_OPTX(Var, 0.f)
#define P_GET_FLOAT_OPTX(Var, Def)                                                                             \
    float Var = (Def);                                                                                         \
    Stack.Step(Stack.Object, &Var)
#define P_GET_NAME(Var) P_GET_NAME_OPTX(Var, NAME_None)
#define P_GET_NAME_OPTX(Var, Def)                                                                              \
    FName Var = (Def);                                                                                         \
    Stack.Step(Stack.Object, &Var)
#define P_GET_STR(Var) P_GET_STR_OPTX(Var, "")
#define P_GET_STR_OPTX(Var, Def)                                                                               \
    FString Var(Def);                                                                                          \
    Stack.Step(Stack.Object, &Var)
#define P_GET_OBJECT(Class, Var) P_GET_OBJECT_OPTX(Class, Var, nullptr)
#define P_GET_OBJECT_OPTX(Class, Var, Def)                                                                     \
    Class* Var = (Def);                                                                                        \
    Stack.Step(Stack.Object, &Var)
#define P_GET_VECTOR(Var) P_GET_VECTOR_OPTX(Var, FVector(0.f, 0.f, 0.f))
#define P_GET_VECTOR_OPTX(Var, Def)                                                                            \
    FVector Var = (Def);                                                                                       \
    Stack.Step(Stack.Object, &Var)
#define P_GET_ROTATOR(Var) P_GET_ROTATOR_OPTX(Var, FRotator(0, 0, 0))
#define P_GET_ROTATOR_OPTX(Var, Def)                                                                           \
    FRotator Var = (Def);                                                                                      \
    Stack.Step(Stack.Object, &Var)

// Out parameters: Var points at the caller's variable, or at a local when the argument
// addressed none (a constant), so writing through it is always safe.
#define P_GET_REF(Type, Var)                                                                                   \
    Type Var##Local{};                                                                                         \
    GPropertyAddress = nullptr;                                                                                \
    Stack.Step(Stack.Object, &Var##Local);                                                                     \
    Type* Var = GPropertyAddress ? reinterpret_cast<Type*>(GPropertyAddress) : &Var##Local
#define P_GET_BYTE_REF(Var) P_GET_REF(uint8_t, Var)
#define P_GET_INT_REF(Var) P_GET_REF(int32_t, Var)
#define P_GET_UBOOL_REF(Var) P_GET_REF(UBOOL, Var)
#define P_GET_FLOAT_REF(Var) P_GET_REF(float, Var)
#define P_GET_NAME_REF(Var) P_GET_REF(FName, Var)
#define P_GET_STR_REF(Var) P_GET_REF(FString, Var)
#define P_GET_OBJECT_REF(Class, Var) P_GET_REF(Class*, Var)
#define P_GET_VECTOR_REF(Var) P_GET_REF(FVector, Var)
#define P_GET_ROTATOR_REF(Var) P_GET_REF(FRotator, Var)

// The skip word after an EX_Skip marker (short-circuit operators): the bytes of the
// expression that follows, its end token included. Skip them with Stack.SkipCode(Var),
// which refuses a count that would leave the code.
#define P_GET_SKIP_OFFSET(Var)                                                                                 \
    Stack.Code++;                                                                                              \
    const uint16_t Var = Stack.ReadWord()

// After the last parameter: skips the end-of-arguments token.
#define P_FINISH Stack.Code++
