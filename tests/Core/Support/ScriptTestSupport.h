// What the interpreter's tests share: a script class Thing with an object of it, script
// switched on, the runaway limits reset, and helpers that run assembled code.
#pragma once

#include <string>
#include <vector>

#include "CoreGlobals.h"
#include "ObjectTestSupport.h"
#include "ScriptAssembler.h"
#include "VoCmdLine.h"

class FScriptTest : public FObjectTest
{
protected:
    void SetUp() override
    {
        FObjectTest::SetUp();
        GIsScriptable = 1;
        UObject::ResetScriptLimits();
        GScriptEntryDepth = 0;
        GProperty = nullptr;
        GPropertyAddress = nullptr;
        appStrcpy(SavedCmdLine, GCmdLine);
        B = new FScriptBuilder(TestPackage);
        Thing = B->Class("Thing");
    }

    void TearDown() override
    {
        delete B;
        appStrcpy(GCmdLine, SavedCmdLine);
        GIsScriptable = SavedScriptable;
        GIsStrict = 0;
        UObject::ResetScriptLimits();
        GScriptEntryDepth = 0;
        FObjectTest::TearDown();
    }

    // Links the class and makes the object Subject (with a state frame) of it.
    UObject* Instantiate()
    {
        B->LinkClass(Thing);
        Subject = B->Object(Thing, "Subject");
        return Subject;
    }

    // Instantiate for code that no load lets through: the verifier refuses it (checked here),
    // and the test sees what the interpreter does when such code runs all the same.
    UObject* InstantiateRefused()
    {
        B->LinkUnverified(Thing);
        EXPECT_FALSE(FScriptBuilder::Refusals(Thing).empty()) << "the verifier let the code through";
        Subject = B->Object(Thing, "Subject");
        return Subject;
    }

    // The value of a property of the subject.
    template<class T> T& Value(UProperty* Property, int32_t Element = 0)
    {
        return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(Subject) + Property->Offset +
                                     Element * Property->ElementSize);
    }

    // Calls a function of the subject from native code with an empty parameter block and
    // returns the 32-bit value at the return value's place (0 without one).
    int32_t Call(UFunction* Function)
    {
        std::vector<uint8_t> Parms(Function->ParmsSize + 16, 0);
        Subject->CallEvent(Function, Parms.data());
        int32_t Result = 0;
        if (Function->ReturnValueOffset != NO_OFFSET16)
            std::memcpy(&Result, Parms.data() + Function->ReturnValueOffset, sizeof(Result));
        return Result;
    }

    // Evaluates one expression in a frame of the subject, into a T.
    template<class T> T Evaluate(const FScriptAssembler& Code)
    {
        UFunction* Node = B->Function(Thing, nullptr);
        Code.InstallInto(Node);
        FFrame Frame(Subject, Node, Node->Script.GetData(), nullptr);
        T Result{};
        Frame.Step(Subject, &Result);
        return Result;
    }

    // Runs the subject's state code from its current position until it stops.
    void RunStateCode()
    {
        FStateFrame* Frame = Subject->GetStateFrame();
        alignas(16) uint8_t Scratch[SCRIPT_SCRATCH_SIZE] = {};
        while (Frame->Code)
            Frame->Step(Subject, Scratch);
    }

    // The texts of the script warnings logged so far, without their object and position.
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> Texts;
        for (size_t i = 0; i < Log.Texts.size(); i++)
        {
            if (Log.Events[i] != NAME_ScriptWarning)
                continue;
            const std::string& Line = Log.Texts[i];
            const size_t End = Line.find(") ");
            Texts.push_back(End == std::string::npos ? Line : Line.substr(End + 2));
        }
        return Texts;
    }

    FScriptBuilder* B = nullptr;
    UClass* Thing = nullptr;
    UObject* Subject = nullptr;

private:
    UBOOL SavedScriptable = GIsScriptable;
    char SavedCmdLine[CMD_LINE_SIZE] = {};
};
