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
    // the load error on the way (the key "CorruptPackage" here, where localisation has not
    // started) or the fatal error, if any.
    static std::string Reload(UStruct* Struct)
    {
        FObjectArchive Ar;
        Struct->Serialize(Ar);
        Ar.StartLoading();
        std::string LoadError;
        const std::string Fatal = FatalErrorOf([&] {
            try
            {
                Struct->Serialize(Ar);
            }
            catch (const char* Text)
            {
                LoadError = Text;
            }
        });
        return Fatal.empty() ? LoadError : Fatal;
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

    // A block past the limit in a package is the package's fault: a load error.
    EXPECT_EQ(Reload(FunctionWithLocals("Oversized", SCRIPT_MAX_LOCALS_SIZE / 4 + 1)), "CorruptPackage");
}

// A structure's member expression copies the whole structure onto the machine stack.
TEST_F(ScriptLimits, LoadedStructuresUpToTheLimitLoadBeyondItAreRefused)
{
    EXPECT_EQ(Reload(StructureWithMembers("Largest", SCRIPT_MAX_LOCALS_SIZE / 4)), "");
    EXPECT_EQ(Reload(StructureWithMembers("Oversized", SCRIPT_MAX_LOCALS_SIZE / 4 + 1)), "CorruptPackage");
}

// A package's element count could ask for gigabytes, or wrap the layout's arithmetic round to
// a small size with the elements still counted: both are refused while the layout is made.
TEST_F(ScriptLimits, LoadedStaticArraysPastTheObjectLimitAreLoadErrors)
{
    for (int32_t Count : {0x40000001, 0x01000000, -1})
    {
        UStruct* Structure = StructureWithMembers("Huge", 1);
        static_cast<UProperty*>(Structure->Children)->ArrayDim = Count;
        EXPECT_EQ(Reload(Structure), "CorruptPackage") << Count;
    }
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
