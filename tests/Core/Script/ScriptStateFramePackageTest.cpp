// An object saved in a package with its state frame, as a saved game or a map stores an actor:
// a frame its class could never have reached is dropped to the class's default state with a
// warning naming the object and the fault, and the package loads; a frame in the object's own
// state loads and its code runs. The package is written by the package writer from classes the
// script builder makes (package HostileSource), loaded from the file as a download is.
#include <gtest/gtest.h>

#include <string>

#include "HostilePackageTest.h"
#include "SavedStateFrameCases.h"
#include "ScriptAssembler.h"
#include "VoScriptEntry.h"

namespace
{
// State code "Pad = Value; stop;" with a label Begin at its start: offset 0 starts the one
// statement, offset 1 lies inside it.
UState* StateSettingTo(FScriptBuilder& B, UClass* Class, const char* Name, UProperty* Pad, int32_t Value)
{
    FScriptAssembler Code;
    const FScriptAssembler::FLabel Begin = Code.NewLabel();
    Code.Mark(Begin).Let().Instance(Pad).IntConst(Value);
    Code.Stop();
    const uint16_t Labels = Code.BeginLabelTable();
    Code.LabelEntry(NAME_Begin, Begin).EndLabelTable();
    UState* State = B.State(Class, Name);
    B.Finish(State, Code, Labels);
    return State;
}

class ScriptStateFramePackage : public FHostilePackageTest
{
protected:
    // Hostile.u: HostileThing with its state T and function Run, HostileOther with its state S,
    // and Inst, a HostileThing saved with the frame Case gives.
    void Write(const FSavedFrameCase& Case)
    {
        const std::string Name = "HostileSource" + std::to_string(Written++);
        UPackage* Source = KeepForTest(UObject::FindOrCreatePackage(nullptr, Name.c_str()));
        FScriptBuilder B(Source);
        UClass* Other = B.Class("HostileOther");
        B.Property<UIntProperty>(Other, "Filler", 0, 1000); // Far lies past a HostileThing's end
        auto* Far = B.Property<UIntProperty>(Other, "Far");
        FFrameWorld World;
        World.Foreign = StateSettingTo(B, Other, "S", Far, 7);
        B.LinkClass(Other);
        World.Class = B.Class("HostileThing");
        auto* Pad = B.Property<UIntProperty>(World.Class, "Pad");
        World.Own = StateSettingTo(B, World.Class, "T", Pad, 3);
        World.Function = B.Function(World.Class, "Run");
        FScriptAssembler Run;
        Run.Let().Instance(Pad).IntConst(4).Return().Nothing();
        B.Finish(World.Function, Run);
        B.LinkClass(World.Class);
        UObject* Inst = KeepForTest(UObject::ConstructObject(World.Class, Source, FName("Inst"), 0, nullptr, GError));
        Inst->CreateStateFrame();
        SetSavedFrame(Inst, Case, World);
        MakeSaveable(Source);
        const std::string File = Folder / "Hostile.u";
        ASSERT_TRUE(UObject::SavePackage(Source, nullptr, RF_Public, File.c_str(), GError, nullptr));
        ASSERT_EQ(WriteSavedPosition(File, "Inst", Case), "");
    }

    int32_t Written = 0;
};

TEST_F(ScriptStateFramePackage, AFrameItsClassCouldNotReachIsDroppedAndTheOwnStateRuns)
{
    for (const FSavedFrameCase& Case : SavedFrameCases())
    {
        SCOPED_TRACE(Case.Form);
        Write(Case);
        UObject* Package = nullptr;
        const std::vector<std::string> Log =
            LogTextsOf([&Package] { Package = UObject::LoadPackage(nullptr, "Hostile", LOAD_NoWarnDevice); });
        ASSERT_NE(Package, nullptr);
        UObject* Inst = UObject::FindObject(UObject::StaticClass(), Package, "Inst");
        ASSERT_NE(Inst, nullptr);
        // A stress build collects within the calls: nothing else refers to the object.
        UObject::AddRootObject(Package);
        UObject::AddRootObject(Inst);
        const std::string Warning = FrameWarning(Log, Inst);
        if (*Case.Warning)
        {
            EXPECT_EQ(Warning.rfind(Case.Warning, 0), 0u) << Warning;
            EXPECT_TRUE(InDefaultState(Inst));
        }
        else
        {
            EXPECT_EQ(Warning, "");
            FStateFrame* Frame = Inst->GetStateFrame();
            ASSERT_NE(Frame->Code, nullptr);
            RunStateStatement(*Frame);
            auto* Pad = Cast<UIntProperty>(Inst->GetClass()->FindPropertyByName("Pad"));
            ASSERT_NE(Pad, nullptr);
            EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(Inst) + Pad->Offset), 3);
        }
        // Whatever the frame was, calls by name and state changes find the object's own.
        uint8_t Parms[16] = {};
        Inst->CallEvent(Inst->FindFunctionOrFail(FName("Run")), Parms);
        EXPECT_EQ(Inst->GotoState(FName("T")), 1);
        UObject::RemoveRootObject(Inst);
        UObject::RemoveRootObject(Package);
        CloseReaders();
        UObject::GarbageCollect(RF_Native);
    }
}
}
