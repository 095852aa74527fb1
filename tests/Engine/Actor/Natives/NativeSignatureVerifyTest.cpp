// Calls of the engine's and IpDrv's natives typed by what their handlers read: an operand of
// another type, on a member or a local, is refused with its offset and reason; well-typed
// calls, skipped optional operands and iterators inside their ForEach pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../../FixtureGameSupport.h"
#include "Script/VoBytecodeVerify.h"
#include "ScriptAssembler.h"
#include "VoActor.h"
#include "VoEngineNatives.h"
#include "VoNativeSignature.h"
#include "VoPawnClasses.h"
#include "VoTexture.h"

namespace
{
// Class Caller extends Actor with one member of each kind a native reads, and function Run
// with the same as locals.
struct FCallerScene
{
    explicit FCallerScene(const std::string& Name)
        : Class(Builder.Class(Name.c_str(), AActor::StaticClass())), Run(Builder.Function(Class, "Run"))
    {
    }

    FScriptBuilder Builder{UObject::GetTransientPackage()};
    UClass* Class;
    UFunction* Run;

    // Run's code is Body; the verifier's reason, empty when it passes, and the offset.
    std::string Verify(const std::function<void(FScriptAssembler&, bool)>& Body, bool OnLocals, int32_t* At = nullptr)
    {
        FScriptAssembler Code;
        Body(Code, OnLocals);
        Code.Return().Nothing();
        Builder.Finish(Run, Code);
        FString Reason;
        int32_t Offset = 0;
        const bool Passed = VerifyBytecode(Run, Reason, Offset);
        if (At)
            *At = Offset;
        return Passed ? std::string() : std::string(*Reason);
    }

    // A variable of Kind in Outer, named apart from the others.
    UProperty* Made(UStruct* Outer, char Kind)
    {
        const std::string Name = std::string("V") + Kind + std::to_string(Variables++);
        return Typed(Outer, Kind, Name.c_str());
    }

    int32_t Variables = 0;

    UProperty* Typed(UStruct* Outer, char Kind, const char* Name)
    {
        switch (Kind)
        {
        case 'i':
            return Builder.Property<UIntProperty>(Outer, Name);
        case 's':
            return Builder.Property<UStrProperty>(Outer, Name);
        case 'n':
            return Builder.Property<UNameProperty>(Outer, Name);
        case 'a':
        {
            auto* Object = Builder.Property<UObjectProperty>(Outer, Name);
            Object->PropertyClass = AActor::StaticClass();
            return Object;
        }
        case 't':
        {
            auto* Object = Builder.Property<UObjectProperty>(Outer, Name);
            Object->PropertyClass = UTexture::StaticClass();
            return Object;
        }
        case 'c':
        {
            auto* Class = Builder.Property<UClassProperty>(Outer, Name);
            Class->PropertyClass = UClass::StaticClass();
            Class->MetaClass = AActor::StaticClass();
            return Class;
        }
        default: // 'v'
        {
            auto* Vector = Builder.Property<UStructProperty>(Outer, Name);
            Vector->Struct = static_cast<UStruct*>(UObject::FindObject(UStruct::StaticClass(), OUTER_ANY, "Vector", 1));
            return Vector;
        }
        }
    }
};

struct FCallCase
{
    const char* What;
    int32_t Native;
    const char* Operands; // one kind letter of FCallerScene::Made per argument, '_' skipped
    const char* Refusal;  // empty: accepted
};

constexpr FCallCase CALLS[] = {
    {"actor given an actor", ENGINE_NATIVE_AActor_SetOwner, "a", ""},
    {"actor given a texture", ENGINE_NATIVE_AActor_SetOwner, "t",
     "operand 1 of native 272 (Actor.SetOwner) is object of Texture, not object of Actor"},
    {"actor given an int", ENGINE_NATIVE_AActor_SetOwner, "i",
     "operand 1 of native 272 (Actor.SetOwner) is int, not object of Actor"},
    {"actor given a string", ENGINE_NATIVE_AActor_SetOwner, "s",
     "operand 1 of native 272 (Actor.SetOwner) is string, not object of Actor"},
    {"class given a class", ENGINE_NATIVE_AActor_Spawn, "c", ""},
    {"class given an actor", ENGINE_NATIVE_AActor_Spawn, "a",
     "operand 1 of native 278 (Actor.Spawn) is object of Actor, not class of Object"},
    {"name given a name, optionals skipped", ENGINE_NATIVE_AActor_PlayAnim, "n", ""},
    {"name given an int", ENGINE_NATIVE_AActor_PlayAnim, "i",
     "operand 1 of native 259 (Actor.PlayAnim) is int, not name"},
    {"out vectors given vectors", ENGINE_NATIVE_AActor_Trace, "vvv", ""},
    {"out vector given an int", ENGINE_NATIVE_AActor_Trace, "iv",
     "out operand 1 of native 277 (Actor.Trace) is int, not a variable of vector"},
    {"bool given a string", ENGINE_NATIVE_AActor_SetCollision, "s",
     "operand 1 of native 262 (Actor.SetCollision) is string, not bool"},
    {"an optional skipped in the middle", ENGINE_NATIVE_AActor_SetCollision, "_s",
     "operand 2 of native 262 (Actor.SetCollision) is string, not bool"},
    {"a latent poll called", ENGINE_NATIVE_AActor_PollSleep, "",
     "native 384 (Actor.PollSleep) is run by the engine only, never called by script"},
    {"an iterator called outside its ForEach", ENGINE_NATIVE_AActor_AllActors, "ca",
     "iterator native 304 (Actor.AllActors) called outside a ForEach statement"},
};

// ForEach <Native>(<Parms>) with an empty body.
template<class FParms> void EmitForEachOver(FScriptAssembler& Code, int32_t Native, FParms Parms)
{
    const FScriptAssembler::FLabel End = Code.NewLabel();
    Code.Op(EX_Iterator).Native(Native);
    Parms();
    Code.EndParms().WordOf(End);
    Code.Op(EX_ForEachNext).Mark(End).Op(EX_ForEachExit);
}

void EmitCall(FCallerScene& Scene, FScriptAssembler& Code, bool OnLocals, const FCallCase& Case)
{
    Code.Native(Case.Native);
    for (const char* Kind = Case.Operands; *Kind; Kind++)
    {
        if (*Kind == '_')
        {
            Code.Nothing();
            continue;
        }
        UProperty* Variable = Scene.Made(OnLocals ? static_cast<UStruct*>(Scene.Run) : Scene.Class, *Kind);
        OnLocals ? Code.Local(Variable) : Code.Instance(Variable);
    }
    Code.EndParms();
}
}

// Each case on members and on locals, in a scene of its own.
FRESH_ENGINE_TEST(NativeSignatureVerify, EngineNativesTakeOnlyTheOperandsTheirHandlersRead)
{
    int32_t Scenes = 0;
    for (const FCallCase& Case : CALLS)
    {
        for (const bool OnLocals : {false, true})
        {
            SCOPED_TRACE(std::string(Case.What) + (OnLocals ? " (locals)" : " (members)"));
            FCallerScene Scene("Caller" + std::to_string(Scenes++));
            int32_t Offset = -1;
            const std::string Reason =
                Scene.Verify([&](FScriptAssembler& Code, bool Locals) { EmitCall(Scene, Code, Locals, Case); }, OnLocals,
                             &Offset);
            EXPECT_EQ(Reason, Case.Refusal);
            if (*Case.Refusal)
            {
                EXPECT_GE(Offset, 0);
            }
        }
    }
}

// ForEach AllActors(class, out actor) passes; a ForEach over another native is refused.
FRESH_ENGINE_TEST(NativeSignatureVerify, OnlyIteratorNativesRunAForEach)
{
    for (const bool OverIterator : {true, false})
    {
        FCallerScene Scene(OverIterator ? "Looper" : "Misuser");
        UProperty* Class = Scene.Made(Scene.Class, 'c');
        UProperty* Found = Scene.Made(Scene.Run, 'a');
        const std::string Reason = Scene.Verify(
            [&](FScriptAssembler& Code, bool) {
                EmitForEachOver(Code, OverIterator ? ENGINE_NATIVE_AActor_AllActors : ENGINE_NATIVE_AActor_SetOwner,
                                [&] {
                                    if (OverIterator)
                                        Code.Instance(Class);
                                    Code.Local(Found);
                                });
            },
            false);
        if (OverIterator)
        {
            EXPECT_EQ(Reason, "");
        }
        else
        {
            EXPECT_NE(Reason.find("which is no iterator native"), std::string::npos) << Reason;
        }
    }
}

// What an iterator finds is of the class it is given: its out variable may be narrower than the
// handler's operand only as far as the class argument's static type bounds it.
FRESH_ENGINE_TEST(NativeSignatureVerify, AnIteratorsOutVariableIsBoundedByItsClassArgument)
{
    struct FCase
    {
        const char* What;
        UClass* Given;    // the class constant, null for None
        UClass* Variable; // the out variable's class
        bool bPasses;
    };
    const FCase Cases[] = {
        {"pawns into a pawn", APawn::StaticClass(), APawn::StaticClass(), true},
        {"pawns into an actor", APawn::StaticClass(), AActor::StaticClass(), true},
        {"player pawns into a pawn", APlayerPawn::StaticClass(), APawn::StaticClass(), true},
        {"actors into a pawn", AActor::StaticClass(), APawn::StaticClass(), false},
        {"None into a pawn", nullptr, APawn::StaticClass(), false},
        {"None into an actor", nullptr, AActor::StaticClass(), true},
    };
    int32_t Scenes = 0;
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FCallerScene Scene("Finder" + std::to_string(Scenes++));
        auto* Found = Scene.Builder.Property<UObjectProperty>(Scene.Run, "Found");
        Found->PropertyClass = Case.Variable;
        const std::string Reason = Scene.Verify(
            [&](FScriptAssembler& Code, bool) {
                EmitForEachOver(Code, ENGINE_NATIVE_AActor_AllActors, [&] {
                    Case.Given ? Code.ObjectConst(Case.Given) : Code.NoObject();
                    Code.Local(Found);
                });
            },
            false);
        if (Case.bPasses)
        {
            EXPECT_EQ(Reason, "");
        }
        else
        {
            EXPECT_NE(Reason.find("out operand 2 of native 304 (Actor.AllActors) is a variable of object of Pawn, which "
                                  "the class argument does not bound"),
                      std::string::npos)
                << Reason;
        }
    }
}

// Every registered entry of the engine and IpDrv reads as a signature whose classes and
// structures the loaded packages hold.
FRESH_ENGINE_TEST(NativeSignatureVerify, EveryRegisteredEntryResolves)
{
#define VO_CHECK_ENGINE_ENTRY(TClass, Name, Number, Value, Operands) {#TClass + 1, #Name},
    const std::pair<const char*, const char*> Entries[] = {VO_ENGINE_NATIVES(VO_CHECK_ENGINE_ENTRY)};
#undef VO_CHECK_ENGINE_ENTRY
    for (const auto& [Class, Name] : Entries)
    {
        const FNativeSignature* Entry = FindNativeSignature(Class, Name);
        ASSERT_NE(Entry, nullptr) << Class << "." << Name;
        FString Reason;
        EXPECT_NE(RegisteredSignature(*Entry, Reason), nullptr) << *Reason;
    }
}

// A package's declaration of a compiled-in native is held against what its handler reads:
// another parameter type, a missing out or another return value is refused.
FRESH_ENGINE_TEST(NativeSignatureVerify, ADeclarationThatDisagreesWithTheHandlerIsRefused)
{
    struct FDeclaration
    {
        const char* Name;
        char Parm;        // a kind letter of FCallerScene::Made
        uint32_t Flags;   // of the parameter
        const char* Refusal;
    };
    constexpr FDeclaration DECLARATIONS[] = {
        {"SetOwner", 'a', 0, ""},
        {"SetOwner", 's', 0, "parameter 1 of native SetOwner is string, its handler reads object of Actor"},
        {"SetOwner", 'a', CPF_OutParm, "parameter 1 of native SetOwner is out object of Actor, its handler reads object of Actor"},
        {"HasAnim", 'n', 0, "native HasAnim returns no value, its handler writes bool"},
    };
    int32_t Scenes = 0;
    for (const FDeclaration& Case : DECLARATIONS)
    {
        SCOPED_TRACE(Case.Refusal);
        FCallerScene Scene("Declarer" + std::to_string(Scenes++));
        UFunction* Native = Scene.Builder.Function(AActor::StaticClass(), Case.Name, FUNC_Native);
        Scene.Made(Native, Case.Parm)->PropertyFlags |= CPF_Parm | Case.Flags;
        Scene.Builder.Finish(Native, FScriptAssembler());
        EXPECT_EQ(std::string(*NativeDeclarationRefusal(Native)), Case.Refusal);
    }
}
