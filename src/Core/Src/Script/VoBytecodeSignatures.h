// What each native of the base object class reads and yields, as its handler reads it.
//
// Compiled script calls these natives by number, with no function object to describe them,
// so the bytecode verifier types their operands from this list, registered as every module
// registers its natives' signatures. Each entry is the native's name (as in
// VO_OBJECT_NATIVES), its value and its operands in the letters of VoNativeSignature.h; '^'
// is the skip marker of the short-circuit operators (EX_Skip, its byte count, then B). The
// expression tokens and conversions are typed by the verifier itself; the natives bound by
// name are registered beside this list (VoBytecodeVerifySignatures.cpp).
#pragma once

// The includer passes its own X, which is expanded once per entry. Operand letters stand in the
// order the handler reads them, and '&' marks the next one as an out operand, so "&if" takes an
// int variable, then a float value. The verifier types a registered native by its entry alone, so
// a letter that differs from the handler's read lets a wrongly typed operand reach it. For "z^z"
// the verifier wants a skip count covering the second operand plus the end token: a one-byte
// operand such as EX_True needs 2. Trailing operands may be omitted in a call, but none up to the
// skip.
#define VO_OBJECT_NATIVE_SIGNATURES(X)                                                                         \
    X(Concat_StringString, "s", "ss") X(GotoState, "-", "nn") X(EqualEqual_ObjectObject, "z", "oo")            \
    X(Less_StringString, "z", "ss") X(Greater_StringString, "z", "ss") X(Enable, "-", "n") X(Disable, "-", "n") \
    X(NotEqual_ObjectObject, "z", "oo") X(LessEqual_StringString, "z", "ss")                                   \
    X(GreaterEqual_StringString, "z", "ss") X(EqualEqual_StringString, "z", "ss")                              \
    X(NotEqual_StringString, "z", "ss") X(ComplementEqual_StringString, "z", "ss") X(Len, "i", "s")            \
    X(InStr, "i", "ss") X(Mid, "s", "sii") X(Left, "s", "si") X(Not_PreBool, "z", "z")                         \
    X(AndAnd_BoolBool, "z", "z^z") X(XorXor_BoolBool, "z", "zz") X(OrOr_BoolBool, "z", "z^z")                  \
    X(MultiplyEqual_ByteByte, "b", "&bb") X(DivideEqual_ByteByte, "b", "&bb") X(AddEqual_ByteByte, "b", "&bb") \
    X(SubtractEqual_ByteByte, "b", "&bb") X(AddAdd_PreByte, "b", "&b") X(SubtractSubtract_PreByte, "b", "&b")  \
    X(AddAdd_Byte, "b", "&b") X(SubtractSubtract_Byte, "b", "&b") X(Complement_PreInt, "i", "i")               \
    X(EqualEqual_RotatorRotator, "z", "rr") X(Subtract_PreInt, "i", "i") X(Multiply_IntInt, "i", "ii")         \
    X(Divide_IntInt, "i", "ii") X(Add_IntInt, "i", "ii") X(Subtract_IntInt, "i", "ii")                         \
    X(LessLess_IntInt, "i", "ii") X(GreaterGreater_IntInt, "i", "ii") X(Less_IntInt, "z", "ii")                \
    X(Greater_IntInt, "z", "ii") X(LessEqual_IntInt, "z", "ii") X(GreaterEqual_IntInt, "z", "ii")              \
    X(EqualEqual_IntInt, "z", "ii") X(NotEqual_IntInt, "z", "ii") X(And_IntInt, "i", "ii")                     \
    X(Xor_IntInt, "i", "ii") X(Or_IntInt, "i", "ii") X(MultiplyEqual_IntFloat, "i", "&if")                     \
    X(DivideEqual_IntFloat, "i", "&if") X(AddEqual_IntInt, "i", "&ii") X(SubtractEqual_IntInt, "i", "&ii")     \
    X(AddAdd_PreInt, "i", "&i") X(SubtractSubtract_PreInt, "i", "&i") X(AddAdd_Int, "i", "&i")                 \
    X(SubtractSubtract_Int, "i", "&i") X(Rand, "i", "i") X(At_StringString, "s", "ss")                         \
    X(Subtract_PreFloat, "f", "f") X(MultiplyMultiply_FloatFloat, "f", "ff") X(Multiply_FloatFloat, "f", "ff") \
    X(Divide_FloatFloat, "f", "ff") X(Percent_FloatFloat, "f", "ff") X(Add_FloatFloat, "f", "ff")              \
    X(Subtract_FloatFloat, "f", "ff") X(Less_FloatFloat, "z", "ff") X(Greater_FloatFloat, "z", "ff")           \
    X(LessEqual_FloatFloat, "z", "ff") X(GreaterEqual_FloatFloat, "z", "ff") X(EqualEqual_FloatFloat, "z", "ff") \
    X(NotEqual_FloatFloat, "z", "ff") X(MultiplyEqual_FloatFloat, "f", "&ff")                                  \
    X(DivideEqual_FloatFloat, "f", "&ff") X(AddEqual_FloatFloat, "f", "&ff")                                   \
    X(SubtractEqual_FloatFloat, "f", "&ff") X(Abs, "f", "f") X(Sin, "f", "f") X(Cos, "f", "f")                 \
    X(Tan, "f", "f") X(Atan, "f", "f") X(Exp, "f", "f") X(Loge, "f", "f") X(Sqrt, "f", "f")                    \
    X(Square, "f", "f") X(FRand, "f", "") X(GreaterGreaterGreater_IntInt, "i", "ii")                           \
    X(NotEqual_RotatorRotator, "z", "rr") X(ComplementEqual_FloatFloat, "z", "ff")                             \
    X(Subtract_PreVector, "v", "v") X(Multiply_VectorFloat, "v", "vf") X(Multiply_FloatVector, "v", "fv")      \
    X(Divide_VectorFloat, "v", "vf") X(Add_VectorVector, "v", "vv") X(Subtract_VectorVector, "v", "vv")        \
    X(EqualEqual_VectorVector, "z", "vv") X(NotEqual_VectorVector, "z", "vv") X(Dot_VectorVector, "f", "vv")   \
    X(Cross_VectorVector, "v", "vv") X(MultiplyEqual_VectorFloat, "v", "&vf")                                  \
    X(DivideEqual_VectorFloat, "v", "&vf") X(AddEqual_VectorVector, "v", "&vv")                                \
    X(SubtractEqual_VectorVector, "v", "&vv") X(VSize, "f", "v") X(Normal, "v", "v")                           \
    X(Invert, "-", "&v&v&v") X(VSize2D, "f", "v") X(GetAxes, "-", "r&v&v&v") X(GetUnAxes, "-", "r&v&v&v")     \
    X(Log, "-", "sn") X(Warn, "-", "s") X(Right, "s", "si") X(Caps, "s", "s") X(Chr, "s", "i")                 \
    X(Asc, "i", "s") X(EqualEqual_BoolBool, "z", "zz") X(NotEqual_BoolBool, "z", "zz") X(FMin, "f", "ff")      \
    X(FMax, "f", "ff") X(FClamp, "f", "fff") X(Lerp, "f", "fff") X(Smerp, "f", "fff") X(Min, "i", "ii")        \
    X(Max, "i", "ii") X(Clamp, "i", "iii") X(VRand, "v", "") X(EqualEqual_NameName, "z", "nn")                 \
    X(NotEqual_NameName, "z", "nn") X(ClassIsChildOf, "z", "cc") X(LessLess_VectorRotator, "v", "vr")          \
    X(GreaterGreater_VectorRotator, "v", "vr") X(IsInState, "z", "n") X(GetStateName, "n", "")                 \
    X(Multiply_RotatorFloat, "r", "rf") X(Multiply_FloatRotator, "r", "fr") X(Divide_RotatorFloat, "r", "rf")  \
    X(MultiplyEqual_RotatorFloat, "r", "&rf") X(DivideEqual_RotatorFloat, "r", "&rf")                          \
    X(Multiply_RotatorRotator, "r", "rr") X(Multiply_VectorVector, "v", "vv")                                  \
    X(MultiplyEqual_VectorVector, "v", "&vv") X(MirrorVectorByNormal, "v", "vv") X(IsA, "z", "n")              \
    X(Add_RotatorRotator, "r", "rr") X(Subtract_RotatorRotator, "r", "rr") X(AddEqual_RotatorRotator, "r", "&rr") \
    X(SubtractEqual_RotatorRotator, "r", "&rr") X(RotRand, "r", "z") X(VSizeSquared, "f", "v")                 \
    X(SaveConfig, "-", "") X(ResetConfig, "-", "") X(SetFlags, "-", "i") X(ClearFlags, "-", "i")
