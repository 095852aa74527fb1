// The expression tokens that are object natives: New, ClassContext, NativeParm, Iterator
// and the sixteen extended-call tokens that reach native numbers 256 to 4095.
//
// They read their own operand layout and skip no end token.
#include "VoNative.h"

#include "Script/VoScriptPrivate.h"
#include "VoPackage.h"

namespace
{
// The object flags that script may give a new object: RF_Transactional, RF_Public,
// RF_NeverSaved and RF_SkipClient, RF_SkipServer, RF_SkipEdit.
constexpr uint32_t SCRIPT_NEW_FLAGS = 0x00704005;

// Token 0x60 + N followed by a byte b calls native N x 256 + b, passing context and result on.
template<int32_t N> void CallHighNative(UObject* Context, FFrame& Stack, void* Result)
{
    const int32_t Low = Stack.ReadByte();
    GNatives[N * 256 + Low](Context, Stack, Result);
}
}

// Outer, name, flags and class. The outer defaults to the context object, or to the
// transient package when that is a class's default object (which is in no table).
VO_OBJECT_NATIVE(New)
{
    P_GET_OBJECT_OPTX(UObject, Outer, Context->GetIndex() == INDEX_NONE ? nullptr : Context);
    P_GET_NAME(Name);
    P_GET_INT(Flags);
    P_GET_OBJECT(UClass, Class);
    const uint32_t Refused = static_cast<uint32_t>(Flags) & ~SCRIPT_NEW_FLAGS;
    if (Refused)
        Stack.Logf("new: Flags %08X not allowed", Refused);
    if (!Outer)
        Outer = UObject::GetTransientPackage();
    *static_cast<UObject**>(Result) =
        UObject::ConstructObject(Class, Outer, Name, static_cast<uint32_t>(Flags) & SCRIPT_NEW_FLAGS, nullptr, &Stack);
}

// The class expression, a skip word and a size byte, then the member expression, which runs
// in the class's default object. A None class skips the member and zeroes the result.
VO_OBJECT_NATIVE(ClassContext)
{
    P_GET_OBJECT(UClass, Class);
    if (Class)
    {
        Stack.Code += 3;
        Stack.Step(CheckedDefaultObject(Class), Result);
        return;
    }
    Stack.Logf("Accessed null class context");
    const uint16_t Skip = Stack.ReadWord();
    const uint8_t Size = Stack.ReadByte();
    Stack.SkipCode(Skip);
    GProperty = nullptr;
    GPropertyAddress = nullptr;
    if (Result)
        appMemset(Result, 0, Size);
}

// A parameter of the running function, addressed in the frame's locals and copied whole.
// Compiled code names only parameters of the function it belongs to; anything else would
// address memory outside the locals and is a fatal script error.
VO_OBJECT_NATIVE(NativeParm)
{
    UProperty* Property = Cast<UProperty>(Stack.ReadObject());
    if (!Result)
        return;
    if (!Property || Property->GetOuter() != Stack.Node || !Stack.Locals)
    {
        Stack.Logf(NAME_Critical, "NativeParm names no parameter of %s", UObject::QualifiedNameOf(Stack.Node));
        return;
    }
    GPropertyAddress = Stack.Locals + Property->Offset;
    CopyCompleteToResult(Stack, Result, Property, GPropertyAddress);
}

// The iterator native whose call follows runs the loop; the token itself does nothing.
VO_OBJECT_NATIVE(Iterator)
{
}

VO_OBJECT_NATIVE(HighNative0) { CallHighNative<0>(Context, Stack, Result); }
VO_OBJECT_NATIVE(HighNative1) { CallHighNative<1>(Context, Stack, Result); }
VO_OBJECT_NATIVE(HighNative2) { CallHighNative<2>(Context, Stack, Result); }
VO_OBJECT_NATIVE(HighNative3) { CallHighNative<3>(Context, Stack, Result); }
VO_OBJECT_NATIVE(HighNative4) { CallHighNative<4>(Context, Stack, Result); }
VO_OBJECT_NATIVE(HighNative5) { CallHighNative<5>(Context, Stack, Result); }
VO_OBJECT_NATIVE(HighNative6) { CallHighNative<6>(Context, Stack, Result); }
VO_OBJECT_NATIVE(HighNative7) { CallHighNative<7>(Context, Stack, Result); }
VO_OBJECT_NATIVE(HighNative8) { CallHighNative<8>(Context, Stack, Result); }
VO_OBJECT_NATIVE(HighNative9) { CallHighNative<9>(Context, Stack, Result); }
VO_OBJECT_NATIVE(HighNative10) { CallHighNative<10>(Context, Stack, Result); }
VO_OBJECT_NATIVE(HighNative11) { CallHighNative<11>(Context, Stack, Result); }
VO_OBJECT_NATIVE(HighNative12) { CallHighNative<12>(Context, Stack, Result); }
VO_OBJECT_NATIVE(HighNative13) { CallHighNative<13>(Context, Stack, Result); }
VO_OBJECT_NATIVE(HighNative14) { CallHighNative<14>(Context, Stack, Result); }
VO_OBJECT_NATIVE(HighNative15) { CallHighNative<15>(Context, Stack, Result); }
