// Conversion tokens: one operand of the source type, evaluated in the frame's context,
// converted to the target type in Result.
#include "CoreGlobals.h"
#include "Natives/VoNative.h"
#include "VoScriptPrivate.h"

namespace
{
// Result is untyped, so T must be the type the caller made room for; nothing checks it. For
// FString the assignment replaces an existing value, so Result must already hold a valid string.
template<class T> T& As(void* Result)
{
    return *static_cast<T*>(Result);
}

// "1,2,3": each component read by Parse after the previous comma; missing ones are 0.
template<class T, class TParse> void ParseTriple(const char* Text, T Components[3], TParse Parse)
{
    for (int32_t i = 0; i < 3; i++)
    {
        // Text turns null when no comma follows and stays null for the remaining turns: "4,5"
        // gives 4, 5 and 0. Anything after a third comma is ignored.
        Components[i] = Text ? Parse(Text) : T(0);
        if (Text && (Text = appStrchr(Text, ',')) != nullptr)
            Text++;
    }
}

bool IsTrueText(const char* Text)
{
    // Comparison ignores case. GTrue and GFalse are accepted beside the English words, so text
    // written by BoolToString reads back as the same value.
    if (appStricmp(Text, "True") == 0 || appStricmp(Text, GTrue) == 0)
        return true;
    if (appStricmp(Text, "False") == 0 || appStricmp(Text, GFalse) == 0)
        return false;
    // Other text counts by its leading integer: "2" is true, while "0.5" and "yes" both parse to 0
    // and are false.
    return appAtoi(Text) != 0;
}
}

VO_OBJECT_NATIVE(RotatorToVector)
{
    P_GET_ROTATOR(Rotator);
    // The rotator turns the unit axes, and the turned X axis is the direction it faces.
    As<FVector>(Result) = (GMath.UnitCoords / Rotator).XAxis;
}

VO_OBJECT_NATIVE(ByteToInt)
{
    P_GET_BYTE(Value);
    As<int32_t>(Result) = Value;
}

VO_OBJECT_NATIVE(ByteToBool)
{
    P_GET_BYTE(Value);
    As<UBOOL>(Result) = Value ? 1 : 0;
}

VO_OBJECT_NATIVE(ByteToFloat)
{
    P_GET_BYTE(Value);
    As<float>(Result) = Value;
}

VO_OBJECT_NATIVE(IntToByte)
{
    P_GET_INT(Value);
    // Keeps the low 8 bits: 256 gives 0, 300 gives 44 and -1 gives 255.
    As<uint8_t>(Result) = static_cast<uint8_t>(Value);
}

VO_OBJECT_NATIVE(IntToBool)
{
    P_GET_INT(Value);
    As<UBOOL>(Result) = Value ? 1 : 0;
}

VO_OBJECT_NATIVE(IntToFloat)
{
    P_GET_INT(Value);
    As<float>(Result) = static_cast<float>(Value);
}

VO_OBJECT_NATIVE(BoolToByte)
{
    P_GET_UBOOL(Value);
    // Only the lowest bit counts, as in the other two numeric conversions from bool.
    As<uint8_t>(Result) = Value & 1;
}

VO_OBJECT_NATIVE(BoolToInt)
{
    P_GET_UBOOL(Value);
    As<int32_t>(Result) = Value & 1;
}

VO_OBJECT_NATIVE(BoolToFloat)
{
    P_GET_UBOOL(Value);
    As<float>(Result) = (Value & 1) ? 1.f : 0.f;
}

VO_OBJECT_NATIVE(FloatToByte)
{
    P_GET_FLOAT(Value);
    // Converted to an integer first, since casting an out-of-range float straight to a byte is
    // undefined in C++. The integer then keeps its low 8 bits, so 300 becomes 44.
    As<uint8_t>(Result) = static_cast<uint8_t>(ScriptFloatToInt(Value));
}

VO_OBJECT_NATIVE(FloatToInt)
{
    P_GET_FLOAT(Value);
    As<int32_t>(Result) = ScriptFloatToInt(Value);
}

VO_OBJECT_NATIVE(FloatToBool)
{
    P_GET_FLOAT(Value);
    // No tolerance is applied: 0.001 is true. Negative zero equals zero and is false, while NaN is
    // true.
    As<UBOOL>(Result) = Value != 0.f ? 1 : 0;
}

VO_OBJECT_NATIVE(ObjectToBool)
{
    P_GET_OBJECT(UObject, Value);
    As<UBOOL>(Result) = Value ? 1 : 0;
}

VO_OBJECT_NATIVE(NameToBool)
{
    P_GET_NAME(Value);
    As<UBOOL>(Result) = Value == FName(NAME_None) ? 0 : 1;
}

VO_OBJECT_NATIVE(StringToByte)
{
    P_GET_STR(Value);
    // Wraps as IntToByte does: "300" gives 44. Text without a leading number gives 0.
    As<uint8_t>(Result) = static_cast<uint8_t>(appAtoi(*Value));
}

VO_OBJECT_NATIVE(StringToInt)
{
    P_GET_STR(Value);
    As<int32_t>(Result) = appAtoi(*Value);
}

VO_OBJECT_NATIVE(StringToBool)
{
    P_GET_STR(Value);
    As<UBOOL>(Result) = IsTrueText(*Value) ? 1 : 0;
}

VO_OBJECT_NATIVE(StringToFloat)
{
    P_GET_STR(Value);
    As<float>(Result) = appAtof(*Value);
}

VO_OBJECT_NATIVE(StringToVector)
{
    P_GET_STR(Value);
    float Components[3];
    ParseTriple(*Value, Components, appAtof);
    As<FVector>(Result) = FVector(Components[0], Components[1], Components[2]);
}

VO_OBJECT_NATIVE(StringToRotator)
{
    P_GET_STR(Value);
    int32_t Components[3];
    ParseTriple(*Value, Components, appAtoi);
    As<FRotator>(Result) = FRotator(Components[0], Components[1], Components[2]);
}

VO_OBJECT_NATIVE(VectorToBool)
{
    P_GET_VECTOR(Value);
    // True as soon as one component is not exactly zero; a NaN component also counts, since it
    // compares unequal to 0.
    As<UBOOL>(Result) = !(Value.X == 0.f) || !(Value.Y == 0.f) || !(Value.Z == 0.f) ? 1 : 0;
}

VO_OBJECT_NATIVE(VectorToRotator)
{
    P_GET_VECTOR(Value);
    As<FRotator>(Result) = Value.Rotation();
}

VO_OBJECT_NATIVE(RotatorToBool)
{
    P_GET_ROTATOR(Value);
    // Angles matter only modulo 65536, so a pitch of 65536 with zero yaw and roll is false.
    // Combining the three with OR lets one mask test them all.
    As<UBOOL>(Result) = ((Value.Pitch | Value.Yaw | Value.Roll) & 0xFFFF) ? 1 : 0;
}

VO_OBJECT_NATIVE(ByteToString)
{
    P_GET_BYTE(Value);
    As<FString>(Result) = FString::Printf("%i", Value);
}

VO_OBJECT_NATIVE(IntToString)
{
    P_GET_INT(Value);
    As<FString>(Result) = FString::Printf("%i", Value);
}

VO_OBJECT_NATIVE(BoolToString)
{
    P_GET_UBOOL(Value);
    As<FString>(Result) = Value ? GTrue : GFalse;
}

VO_OBJECT_NATIVE(FloatToString)
{
    P_GET_FLOAT(Value);
    // Rounds to two decimals, so converting the text back can lose precision: 1.239 becomes
    // "1.24".
    As<FString>(Result) = FString::Printf("%0.2f", Value);
}

VO_OBJECT_NATIVE(ObjectToString)
{
    P_GET_OBJECT(UObject, Value);
    As<FString>(Result) = Value ? Value->GetPathText() : "None";
}

VO_OBJECT_NATIVE(NameToString)
{
    P_GET_NAME(Value);
    As<FString>(Result) = *Value;
}

VO_OBJECT_NATIVE(VectorToString)
{
    P_GET_VECTOR(Value);
    // Commas without spaces, the form ParseTriple splits: 1, 2, 3 becomes
    // "1.000000,2.000000,3.000000".
    As<FString>(Result) = FString::Printf("%f,%f,%f", Value.X, Value.Y, Value.Z);
}

VO_OBJECT_NATIVE(RotatorToString)
{
    P_GET_ROTATOR(Value);
    // Each angle is written within 0 to 65535, so -1 appears as 65535. StringToRotator then gives
    // back 65535, which has the same low 16 bits but is a different integer.
    As<FString>(Result) =
        FString::Printf("%i,%i,%i", Value.Pitch & 0xFFFF, Value.Yaw & 0xFFFF, Value.Roll & 0xFFFF);
}
