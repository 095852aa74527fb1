// The native numbers of the base object class: one list, from which the numbers, the
// declarations of the handlers and the registration checks are all made.
//
// The numbers are part of the package format: a package compiled against this table finds
// the same handler under the same number, directly (0x00 to 0x5F the expression tokens, 0x70
// to 0xFF one-byte calls) or through the extended-call tokens (0x60 + n, then a byte b, for
// n x 256 + b). Every handler is `UObjectNatives::exec<Name>`, registered by
// `VO_IMPLEMENT_NATIVE` under its number (-1 for the eight reachable only by name) and
// exported as "intUObjectexec<Name>" of package "Core". Natives of other packages must not
// reuse a number of this list. The expression tokens, their conversions and SetFlags and
// ClearFlags are defined with the bytecode (VoBytecode*.cpp); the rest in VoNative*.cpp,
// through `VO_OBJECT_NATIVE`, which takes the number from here.
#pragma once

#include "VoScript.h"

// X(Name, Number) for each of the 254 natives of the base object class.
#define VO_OBJECT_NATIVES(X)                                                                                   \
    X(LocalVariable, 0) X(InstanceVariable, 1) X(DefaultVariable, 2) X(Switch, 5) X(Jump, 6) X(JumpIfNot, 7)   \
    X(Stop, 8) X(Assert, 9) X(Case, 10) X(Nothing, 11) X(GotoLabel, 13) X(EatString, 14) X(Let, 15)            \
    X(DynArrayElement, 16) X(New, 17) X(ClassContext, 18) X(MetaCast, 19) X(LetBool, 20)                       \
    X(EndFunctionParms, 22) X(Self, 23) X(Context, 25) X(ArrayElement, 26) X(VirtualFunction, 27)              \
    X(FinalFunction, 28) X(IntConst, 29) X(FloatConst, 30) X(StringConst, 31) X(ObjectConst, 32)               \
    X(NameConst, 33) X(RotationConst, 34) X(VectorConst, 35) X(ByteConst, 36) X(IntZero, 37) X(IntOne, 38)     \
    X(True, 39) X(False, 40) X(NativeParm, 41) X(NoObject, 42) X(IntConstByte, 44) X(BoolVariable, 45)         \
    X(DynamicCast, 46) X(Iterator, 47) X(StructCmpEq, 50) X(StructCmpNe, 51) X(UnicodeStringConst, 52)         \
    X(StructMember, 54) X(GlobalFunction, 56) X(RotatorToVector, 57) X(ByteToInt, 58) X(ByteToBool, 59)        \
    X(ByteToFloat, 60) X(IntToByte, 61) X(IntToBool, 62) X(IntToFloat, 63) X(BoolToByte, 64) X(BoolToInt, 65)  \
    X(BoolToFloat, 66) X(FloatToByte, 67) X(FloatToInt, 68) X(FloatToBool, 69) X(ObjectToBool, 71)             \
    X(NameToBool, 72) X(StringToByte, 73) X(StringToInt, 74) X(StringToBool, 75) X(StringToFloat, 76)          \
    X(StringToVector, 77) X(StringToRotator, 78) X(VectorToBool, 79) X(VectorToRotator, 80)                    \
    X(RotatorToBool, 81) X(ByteToString, 82) X(IntToString, 83) X(BoolToString, 84) X(FloatToString, 85)       \
    X(ObjectToString, 86) X(NameToString, 87) X(VectorToString, 88) X(RotatorToString, 89)                     \
    X(HighNative0, 96) X(HighNative1, 97) X(HighNative2, 98) X(HighNative3, 99) X(HighNative4, 100)            \
    X(HighNative5, 101) X(HighNative6, 102) X(HighNative7, 103) X(HighNative8, 104) X(HighNative9, 105)        \
    X(HighNative10, 106) X(HighNative11, 107) X(HighNative12, 108) X(HighNative13, 109) X(HighNative14, 110)   \
    X(HighNative15, 111)                                                                                       \
    X(Concat_StringString, 112) X(GotoState, 113) X(EqualEqual_ObjectObject, 114) X(Less_StringString, 115)    \
    X(Greater_StringString, 116) X(Enable, 117) X(Disable, 118) X(NotEqual_ObjectObject, 119)                  \
    X(LessEqual_StringString, 120) X(GreaterEqual_StringString, 121) X(EqualEqual_StringString, 122)           \
    X(NotEqual_StringString, 123) X(ComplementEqual_StringString, 124) X(Len, 125) X(InStr, 126) X(Mid, 127)   \
    X(Left, 128) X(Not_PreBool, 129) X(AndAnd_BoolBool, 130) X(XorXor_BoolBool, 131) X(OrOr_BoolBool, 132)     \
    X(MultiplyEqual_ByteByte, 133) X(DivideEqual_ByteByte, 134) X(AddEqual_ByteByte, 135)                      \
    X(SubtractEqual_ByteByte, 136) X(AddAdd_PreByte, 137) X(SubtractSubtract_PreByte, 138) X(AddAdd_Byte, 139) \
    X(SubtractSubtract_Byte, 140) X(Complement_PreInt, 141) X(EqualEqual_RotatorRotator, 142)                  \
    X(Subtract_PreInt, 143) X(Multiply_IntInt, 144) X(Divide_IntInt, 145) X(Add_IntInt, 146)                   \
    X(Subtract_IntInt, 147) X(LessLess_IntInt, 148) X(GreaterGreater_IntInt, 149) X(Less_IntInt, 150)          \
    X(Greater_IntInt, 151) X(LessEqual_IntInt, 152) X(GreaterEqual_IntInt, 153) X(EqualEqual_IntInt, 154)      \
    X(NotEqual_IntInt, 155) X(And_IntInt, 156) X(Xor_IntInt, 157) X(Or_IntInt, 158)                            \
    X(MultiplyEqual_IntFloat, 159) X(DivideEqual_IntFloat, 160) X(AddEqual_IntInt, 161)                        \
    X(SubtractEqual_IntInt, 162) X(AddAdd_PreInt, 163) X(SubtractSubtract_PreInt, 164) X(AddAdd_Int, 165)      \
    X(SubtractSubtract_Int, 166) X(Rand, 167) X(At_StringString, 168) X(Subtract_PreFloat, 169)                \
    X(MultiplyMultiply_FloatFloat, 170) X(Multiply_FloatFloat, 171) X(Divide_FloatFloat, 172)                  \
    X(Percent_FloatFloat, 173) X(Add_FloatFloat, 174) X(Subtract_FloatFloat, 175) X(Less_FloatFloat, 176)      \
    X(Greater_FloatFloat, 177) X(LessEqual_FloatFloat, 178) X(GreaterEqual_FloatFloat, 179)                    \
    X(EqualEqual_FloatFloat, 180) X(NotEqual_FloatFloat, 181) X(MultiplyEqual_FloatFloat, 182)                 \
    X(DivideEqual_FloatFloat, 183) X(AddEqual_FloatFloat, 184) X(SubtractEqual_FloatFloat, 185) X(Abs, 186)    \
    X(Sin, 187) X(Cos, 188) X(Tan, 189) X(Atan, 190) X(Exp, 191) X(Loge, 192) X(Sqrt, 193) X(Square, 194)      \
    X(FRand, 195) X(GreaterGreaterGreater_IntInt, 196) X(NotEqual_RotatorRotator, 203)                         \
    X(ComplementEqual_FloatFloat, 210) X(Subtract_PreVector, 211) X(Multiply_VectorFloat, 212)                 \
    X(Multiply_FloatVector, 213) X(Divide_VectorFloat, 214) X(Add_VectorVector, 215)                           \
    X(Subtract_VectorVector, 216) X(EqualEqual_VectorVector, 217) X(NotEqual_VectorVector, 218)                \
    X(Dot_VectorVector, 219) X(Cross_VectorVector, 220) X(MultiplyEqual_VectorFloat, 221)                      \
    X(DivideEqual_VectorFloat, 222) X(AddEqual_VectorVector, 223) X(SubtractEqual_VectorVector, 224)           \
    X(VSize, 225) X(Normal, 226) X(Invert, 227) X(VSize2D, 228) X(GetAxes, 229) X(GetUnAxes, 230) X(Log, 231)  \
    X(Warn, 232) X(Right, 234) X(Caps, 235) X(Chr, 236) X(Asc, 237) X(EqualEqual_BoolBool, 242)                \
    X(NotEqual_BoolBool, 243) X(FMin, 244) X(FMax, 245) X(FClamp, 246) X(Lerp, 247) X(Smerp, 248) X(Min, 249)  \
    X(Max, 250) X(Clamp, 251) X(VRand, 252) X(EqualEqual_NameName, 254) X(NotEqual_NameName, 255)              \
    X(ClassIsChildOf, 258) X(LessLess_VectorRotator, 275) X(GreaterGreater_VectorRotator, 276)                 \
    X(IsInState, 281) X(GetStateName, 284) X(Multiply_RotatorFloat, 287) X(Multiply_FloatRotator, 288)         \
    X(Divide_RotatorFloat, 289) X(MultiplyEqual_RotatorFloat, 290) X(DivideEqual_RotatorFloat, 291)            \
    X(Multiply_RotatorRotator, 292) X(Multiply_VectorVector, 296) X(MultiplyEqual_VectorVector, 297)           \
    X(MirrorVectorByNormal, 300) X(IsA, 303) X(Add_RotatorRotator, 316) X(Subtract_RotatorRotator, 317)        \
    X(AddEqual_RotatorRotator, 318) X(SubtractEqual_RotatorRotator, 319) X(RotRand, 320) X(VSizeSquared, 446)  \
    X(SaveConfig, 536) X(ResetConfig, 543) X(SetFlags, 550) X(ClearFlags, 551)                                 \
    X(DynamicLoadObject, -1) X(GetEnum, -1) X(GetPropertyText, -1) X(Localize, -1) X(Normalize, -1)            \
    X(OrthoRotation, -1) X(SetPropertyText, -1) X(StaticSaveConfig, -1)

// OBJECT_NATIVE_<Name>: the native's number, -1 when it has none.
enum EObjectNative : int32_t
{
#define VO_OBJECT_NATIVE_NUMBER(Name, Number) OBJECT_NATIVE_##Name = (Number),
    VO_OBJECT_NATIVES(VO_OBJECT_NATIVE_NUMBER)
#undef VO_OBJECT_NATIVE_NUMBER
};

// The handlers, wherever they are defined.
namespace UObjectNatives
{
#define VO_OBJECT_NATIVE_DECLARE(Name, Number) void exec##Name(UObject* Context, FFrame& Stack, void* Result);
VO_OBJECT_NATIVES(VO_OBJECT_NATIVE_DECLARE)
#undef VO_OBJECT_NATIVE_DECLARE
}

#define VO_OBJECT_NATIVE_ONE(Name, Number) +1
inline constexpr int32_t OBJECT_NATIVE_COUNT = 0 VO_OBJECT_NATIVES(VO_OBJECT_NATIVE_ONE);
#undef VO_OBJECT_NATIVE_ONE
static_assert(OBJECT_NATIVE_COUNT == 254, "the base object class has 254 natives");

// Defines the native Name of the base object class under its number from the list above;
// a name missing from the list does not compile. The handler's body follows.
#define VO_OBJECT_NATIVE(Name) VO_IMPLEMENT_NATIVE("Core", UObject, Name, OBJECT_NATIVE_##Name)
