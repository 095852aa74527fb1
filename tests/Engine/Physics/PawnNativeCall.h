// Calls engine natives of pawns and actors from hand-assembled argument code, as a script
// function would: its locals (two floats, two strings) take the out parameters, and the
// native's value comes back typed. Natives without a number are found by their exported name.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "ScriptAssembler.h"
#include "VoActor.h"
#include "VoEngineNatives.h"
#include "VoRegistration.h"

class FPawnNativeCall
{
public:
    FPawnNativeCall()
    {
        UClass* Host = Builder.Class("PawnNativeHost");
        Function = Builder.Function(Host, "Run");
        Aim = Builder.Property<UFloatProperty>(Function, "Aim");
        Distance = Builder.Property<UFloatProperty>(Function, "Distance");
        Entry = Builder.Property<UStrProperty>(Function, "Entry");
        Description = Builder.Property<UStrProperty>(Function, "Description");
        Builder.Finish(Function, FScriptAssembler());
        Builder.LinkClass(Host);
        Locals.assign(Function->GetPropertiesSize(), 0);
    }
    ~FPawnNativeCall()
    {
        String(Entry).Empty();
        String(Description).Empty();
    }
    FPawnNativeCall(const FPawnNativeCall&) = delete;
    FPawnNativeCall& operator=(const FPawnNativeCall&) = delete;

    // The handler of a numbered native.
    static FNativeHandler Numbered(int32_t Number) { return GNatives[Number]; }
    // The handler bound by the name "int<Class>exec<Name>".
    static FNativeHandler Named(const char* Symbol)
    {
        auto* Handler = static_cast<FNativeHandler*>(
            FindNativeExport(static_cast<UPackage*>(AActor::StaticClass()->GetOuter()), Symbol, 1));
        return Handler ? *Handler : nullptr;
    }

    // Runs the handler on Object with the arguments; its value.
    template<class T = UBOOL> T Call(UObject* Object, FNativeHandler Handler, FScriptAssembler Arguments)
    {
        Arguments.EndParms();
        std::vector<uint8_t> Code = Arguments.Bytes();
        FFrame Stack(Object, Function, Code.data(), Locals.data());
        T Result{};
        Handler(Object, Stack, &Result);
        EXPECT_EQ(Stack.Code, Code.data() + Code.size()) << "the native reads all its arguments";
        return Result;
    }

    float& Float(const UProperty* Local) { return *reinterpret_cast<float*>(Locals.data() + Local->Offset); }
    FString& String(const UProperty* Local) { return *reinterpret_cast<FString*>(Locals.data() + Local->Offset); }

    UProperty* Aim = nullptr;
    UProperty* Distance = nullptr;
    UProperty* Entry = nullptr;
    UProperty* Description = nullptr;

private:
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    UFunction* Function = nullptr;
    std::vector<uint8_t> Locals;
};
