#include <gtest/gtest.h>

#include <string>

#include "ScriptTestSupport.h"

namespace
{
class ScriptLimits : public FScriptTest
{
protected:
    // A function whose locals are one static array of Count ints, laid out and bound.
    UFunction* FunctionWithLocals(const char* Name, int32_t Count)
    {
        UFunction* Function = B->Function(Thing, Name);
        B->Property<UIntProperty>(Function, "Block", 0, Count);
        FScriptAssembler Body;
        Body.Return().Nothing();
        B->Finish(Function, Body);
        return Function;
    }

    // A structure of Thing whose members are one static array of Count ints, laid out.
    UStruct* StructureWithMembers(const char* Name, int32_t Count)
    {
        UStruct* Structure = B->Structure(Thing, Name);
        B->Property<UIntProperty>(Structure, "Block", 0, Count);
        FArchive Plain;
        Structure->Link(Plain, 1);
        return Structure;
    }

    // Saves the function or structure and loads it back in place, as a package reader would;
    // the fatal error on the way, if any.
    static std::string Reload(UStruct* Struct)
    {
        FObjectArchive Ar;
        Struct->Serialize(Ar);
        Ar.StartLoading();
        return FatalErrorOf([&] { Struct->Serialize(Ar); });
    }

    // A package stream of Depth Return tokens nested one inside the next, ending in Nothing.
    static std::string TransferNested(UFunction* Function, int32_t Depth)
    {
        FScriptAssembler Code;
        for (int32_t i = 0; i < Depth; i++)
            Code.Return();
        Code.Nothing();
        Code.InstallInto(Function);
        FObjectArchive Saved;
        int32_t iCode = 0;
        Saved.Serialize(Function->Script.GetData(), Function->Script.Num());
        Saved.StartLoading();
        try
        {
            Function->SerializeScriptToken(iCode, Saved);
        }
        catch (const char* LoadError)
        {
            return LoadError;
        }
        return "";
    }
};

TEST_F(ScriptLimits, LoadedLocalsUpToTheLimitRunBeyondItAreRefused)
{
    UFunction* Largest = FunctionWithLocals("Largest", SCRIPT_MAX_LOCALS_SIZE / 4);
    EXPECT_EQ(Reload(Largest), "");
    EXPECT_EQ(Largest->PropertiesSize, SCRIPT_MAX_LOCALS_SIZE);
    Instantiate();
    Call(Largest);

    UFunction* Oversized = FunctionWithLocals("Oversized", SCRIPT_MAX_LOCALS_SIZE / 4 + 1);
    char Expected[128];
    appSprintf(Expected, "%s: parameters and locals take %i bytes, more than the %i allowed",
               "Function ObjTest.Thing.Oversized", SCRIPT_MAX_LOCALS_SIZE + 4, SCRIPT_MAX_LOCALS_SIZE);
    EXPECT_EQ(Reload(Oversized), Expected);
}

// A structure's member expression copies the whole structure onto the machine stack.
TEST_F(ScriptLimits, LoadedStructuresUpToTheLimitLoadBeyondItAreRefused)
{
    EXPECT_EQ(Reload(StructureWithMembers("Largest", SCRIPT_MAX_LOCALS_SIZE / 4)), "");
    char Expected[128];
    appSprintf(Expected, "%s: members take %i bytes, more than the %i allowed", "Struct ObjTest.Thing.Oversized",
               SCRIPT_MAX_LOCALS_SIZE + 4, SCRIPT_MAX_LOCALS_SIZE);
    EXPECT_EQ(Reload(StructureWithMembers("Oversized", SCRIPT_MAX_LOCALS_SIZE / 4 + 1)), Expected);
}


// Loaded code that nests too deep is a load error: the localised "CorruptPackage", its key
// here, where localisation has not started.
TEST_F(ScriptLimits, NestingBeyondTheLimitIsALoadErrorNotAStackOverflow)
{
    UFunction* Function = B->Function(Thing, "Nested");
    EXPECT_EQ(TransferNested(Function, SCRIPT_MAX_TOKEN_DEPTH - 1), "");
    EXPECT_EQ(TransferNested(Function, SCRIPT_MAX_TOKEN_DEPTH), "CorruptPackage");
    // A damaged package nests far deeper than any stack would hold.
    EXPECT_EQ(TransferNested(Function, 200'000), "CorruptPackage");
}
}
