// Constant tokens, the casts and the structure comparisons.
#include "VoNativeTable.h"
#include "VoScriptPrivate.h"

// Natives here write one value into Result: a fixed one, one decoded from the bytes at the frame's
// code position, or one computed from operand expressions. Inline operands must be consumed to
// their exact encoded length, because the next token is decoded from wherever Stack.Code is left.
// The casts read a class from the code and then evaluate an object, while both structure
// comparisons go through one helper that evaluates its operands into temporaries.
VO_OBJECT_NATIVE(IntConst)
{
    *static_cast<int32_t*>(Result) = Stack.ReadInt();
}

VO_OBJECT_NATIVE(FloatConst)
{
    *static_cast<float*>(Result) = Stack.ReadFloat();
}

VO_OBJECT_NATIVE(StringConst)
{
    const char* Text = reinterpret_cast<const char*>(Stack.Code);
    *static_cast<FString*>(Result) = Text;
    // The terminator is consumed too: "ab" moves Code by 3 bytes.
    Stack.Code += appStrlen(Text) + 1;
}

// 16-bit characters, unaligned; those above 255 become 127.
VO_OBJECT_NATIVE(UnicodeStringConst)
{
    int32_t Length = 0;
    // Unit starts nonzero so that the first character gets read. The count includes the
    // terminator, hence the decrement after the loop: "Hi" stops at 3 and leaves 2.
    for (uint16_t Unit = 1; Unit; Length++)
        appMemcpy(&Unit, Stack.Code + Length * 2, sizeof(Unit));
    Length--;
    FString& Text = *static_cast<FString*>(Result);
    Text.Empty();
    if (Length > 0)
    {
        Text.Add(Length + 1);
        char* Chars = Text.GetData();
        for (int32_t i = 0; i < Length; i++)
        {
            uint16_t Unit;
            appMemcpy(&Unit, Stack.Code + i * 2, sizeof(Unit));
            Chars[i] = Unit < 256 ? static_cast<char>(Unit) : 127;
        }
        Chars[Length] = 0;
    }
    // Two bytes a character, terminator included: "Hi" moves Code by 6, and an empty constant by
    // 2.
    Stack.Code += (Length + 1) * 2;
}

VO_OBJECT_NATIVE(ObjectConst)
{
    *static_cast<UObject**>(Result) = Stack.ReadObject();
}

VO_OBJECT_NATIVE(NameConst)
{
    *static_cast<FName*>(Result) = Stack.ReadName();
}

VO_OBJECT_NATIVE(RotationConst)
{
    FRotator& Rotator = *static_cast<FRotator*>(Result);
    Rotator.Pitch = Stack.ReadInt();
    Rotator.Yaw = Stack.ReadInt();
    Rotator.Roll = Stack.ReadInt();
}

VO_OBJECT_NATIVE(VectorConst)
{
    FVector& Vector = *static_cast<FVector*>(Result);
    Vector.X = Stack.ReadFloat();
    Vector.Y = Stack.ReadFloat();
    Vector.Z = Stack.ReadFloat();
}

VO_OBJECT_NATIVE(ByteConst)
{
    *static_cast<uint8_t*>(Result) = Stack.ReadByte();
}

VO_OBJECT_NATIVE(IntConstByte)
{
    *static_cast<int32_t*>(Result) = Stack.ReadByte();
}

VO_OBJECT_NATIVE(IntZero)
{
    *static_cast<int32_t*>(Result) = 0;
}

VO_OBJECT_NATIVE(IntOne)
{
    *static_cast<int32_t*>(Result) = 1;
}

VO_OBJECT_NATIVE(True)
{
    *static_cast<UBOOL*>(Result) = 1;
}

VO_OBJECT_NATIVE(False)
{
    *static_cast<UBOOL*>(Result) = 0;
}

VO_OBJECT_NATIVE(NoObject)
{
    *static_cast<UObject**>(Result) = nullptr;
}

// A class value that is the given class or derives from it (a null class accepts any).
VO_OBJECT_NATIVE(MetaCast)
{
    // The class precedes the value in the code, so it has to be read before the value is
    // evaluated.
    UClass* MetaClass = Cast<UClass>(Stack.ReadObject());
    P_GET_OBJECT(UObject, Value);
    UClass* ValueClass = Cast<UClass>(Value);
    *static_cast<UObject**>(Result) = ValueClass && ValueClass->IsChildOf(MetaClass) ? ValueClass : nullptr;
}

// An object whose class is the given class or derives from it (a null class accepts any).
VO_OBJECT_NATIVE(DynamicCast)
{
    UClass* TargetClass = Cast<UClass>(Stack.ReadObject());
    P_GET_OBJECT(UObject, Value);
    *static_cast<UObject**>(Result) = Value && Value->IsA(TargetClass) ? Value : nullptr;
}

namespace
{
// Evaluates two values of the structure into zeroed temporaries and compares them.
bool CompareStructValues(UObject* Context, FFrame& Stack)
{
    UStruct* Struct = RequireOperand<UStruct>(Stack, Stack.ReadObject(), "structure");
    const int32_t Size = StackBlockSize(Struct->GetPropertiesSize());
    uint8_t* A = VO_STACK_BLOCK(Size);
    uint8_t* B = VO_STACK_BLOCK(Size);
    // Natives assign through Result as to a live value (StringConst does so with an FString), so
    // stack garbage here could be taken for old contents.
    appMemset(A, 0, Size);
    appMemset(B, 0, Size);
    Stack.Step(Context, A);
    Stack.Step(Context, B);
    const bool Equal = StructCompare(Struct, A, B);
    // The values may own memory, such as a string's characters, so they are destroyed, but only
    // once the comparison has read them.
    Struct->DestroyValues(A);
    Struct->DestroyValues(B);
    return Equal;
}
}

VO_OBJECT_NATIVE(StructCmpEq)
{
    *static_cast<UBOOL*>(Result) = CompareStructValues(Context, Stack);
}

VO_OBJECT_NATIVE(StructCmpNe)
{
    *static_cast<UBOOL*>(Result) = !CompareStructValues(Context, Stack);
}
