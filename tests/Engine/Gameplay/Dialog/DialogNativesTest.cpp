// The dialog natives of actors, called from bytecode on a pawn of the dialog hall with script
// tracing on: their answers, out parameters and trace lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../Actor/ActorNativeScene.h"
#include "DialogSceneSupport.h"

namespace
{
// Every type of one priority: a busy speaker's line of another type waits.
const std::string NATIVES_LISTS = "Missions\tM01 G01 L01 O01 N01\n"
                                  "Types\t2 HOP HBO HCL AMB PAN TTP\n"
                                  "Speakers\tDRV SLK JAK BOB\n"
                                  "Faces\tSMILE FROWN\n";

std::string Record(const char* Id, const char* Type, const char* Speaker, const char* Number,
                   const std::string& Tag = "", const std::string& Condition = "", const std::string& Camera = "")
{
    return DialogRecord(Id, "G01", Type, Speaker, "", Number, {"", "", "", "", Tag, "", Condition, Camera});
}

class FNativesScene : public FDialogScene
{
public:
    FNativesScene(FDialogTest& InT, const std::string& Records) : FDialogScene(InT, Records, NATIVES_LISTS)
    {
        Caller = AddPawn("DRV", FVector(200.0f, 0.0f, 100.0f));
        Caller->SetFlags(RF_TraceScript);
        Hall.Level->TimeSeconds = 10.0;
    }

    ARecordingZethPawn* Caller = nullptr;
    FScriptBuilder Builder{UObject::GetTransientPackage()};

    UProperty* Field(const char* Name) const { return Caller->GetClass()->FindPropertyByName(Name); }

    template<class TResult = int32_t> TResult Call(const FScriptAssembler& Code)
    {
        return CallAs<TResult>(Builder, Caller->GetClass(), Caller, Code);
    }

    // The result texts of the natives' trace lines since the last call, "execName (result)".
    std::vector<std::string> Traces()
    {
        std::vector<std::string> Found;
        for (const std::string& Text : T.Log.Texts)
        {
            const size_t At = Text.find(" - exec");
            if (Text.find("EXEC : ") != std::string::npos && At != std::string::npos)
                Found.push_back(Text.substr(At + 3));
        }
        T.Log.Texts.clear();
        return Found;
    }
    // Whether a log line other than a trace line was written since the last call.
    bool Logged(const std::string& Prefix) const
    {
        for (const std::string& Text : T.Log.Texts)
        {
            if (Text.rfind(Prefix, 0) == 0)
                return true;
        }
        return false;
    }

    // FindBestDialogLine(Line, Type, Tag, None, Speaker, "") into the caller's DLG_Flags.
    int32_t FindBest(const char* Type, FName Tag, FName Speaker)
    {
        FScriptAssembler Code;
        Code.Native(ENGINE_NATIVE_AActor_FindBestDialogLine).Instance(Field("DLG_Flags")).StringConst(Type);
        Code.NameConst(Tag).NameConst(NAME_None).NameConst(Speaker).StringConst("").EndParms();
        return Call(Code);
    }
};

using FTexts = std::vector<std::string>;
}

// Without type, speaker or tag nothing is searched: -1 and 0, no message. One candidate is
// chosen untested, its false condition notwithstanding.
DIALOG_TEST(DialogNatives, FindBestDialogLine)
{
    FNativesScene S(T, Record("AAA001", "AMB", "SLK", "001", "", "ALARMTRIGGERED"));
    S.Caller->Speaker_Tag = NAME_None;
    S.T.Log.Texts.clear();
    S.Caller->DLG_Flags = 7;
    EXPECT_EQ(S.FindBest("", NAME_None, NAME_None), 0);
    EXPECT_EQ(S.Caller->DLG_Flags, -1);
    EXPECT_FALSE(S.Logged("ERROR"));
    EXPECT_EQ(S.Traces(), FTexts{"execFindBestDialogLine (0)"});

    GTestEvents.Answer(FName("AlarmTriggered"), FEventAnswer{0});
    EXPECT_EQ(S.FindBest("AMB", NAME_None, FName("SLK")), 1);
    EXPECT_EQ(S.Caller->DLG_Flags, S.Entry("AMBSLK___001G01"));
    EXPECT_EQ(S.Traces(), FTexts{"execFindBestDialogLine (1)"});
    EXPECT_TRUE(S.Engine.Threads.Num() == 0) << "nothing is played";
}

// StartDialog plays the best line on a new thread and answers its id; a thread and a line
// waiting for its busy speaker both count as playing; a type of four letters starts nothing.
DIALOG_TEST(DialogNatives, StartDialogAndThreads)
{
    FNativesScene S(T, Record("AAA001", "AMB", "DRV", "001") + Record("AAA002", "PAN", "DRV", "001") +
                           Record("AAA003", "AMB", "SLK", "001"));
    auto Start = [&](const char* Type) {
        FScriptAssembler Code;
        Code.Native(ENGINE_NATIVE_AActor_StartDialog).StringConst(Type).NameConst(NAME_None).NameConst(NAME_None);
        Code.NameConst(NAME_None).StringConst("").EndParms();
        return S.Call(Code);
    };
    auto Playing = [&](int32_t Id) {
        FScriptAssembler Code;
        Code.Native(ENGINE_NATIVE_AActor_IsDialogThreadPlaying).IntConst(Id).EndParms();
        return S.Call<UBOOL>(Code);
    };
    const int32_t Ambient = Start("AMB");
    ASSERT_NE(Ambient, 0);
    EXPECT_TRUE(Playing(Ambient));
    EXPECT_EQ(S.Traces(), (FTexts{"execStartDialog (AMB)", "execIsDialogThreadPlaying (1)"}));
    const int32_t Waiting = Start("PAN"); // another type of the same priority waits
    ASSERT_NE(Waiting, 0);
    ASSERT_EQ(S.Engine.PendingLines.Num(), 1);
    EXPECT_TRUE(Playing(Waiting)) << "a waiting line's id";
    EXPECT_FALSE(Playing(Waiting + 100));
    S.T.Log.Texts.clear();
    EXPECT_EQ(Start("AMBX"), 0);
    EXPECT_TRUE(S.Logged("ERROR: DIALOG ENGINE - Invalid 'Type' specified ['AMBX']"));
    EXPECT_EQ(S.Traces(), FTexts{"execStartDialog (AMBX)"});
}

// A line under 800 tied to a tag or a condition is special until it is played.
DIALOG_TEST(DialogNatives, IsDialogLineSpecial)
{
    FNativesScene S(T, Record("AAA001", "AMB", "DRV", "001", "Guard1") + Record("AAA002", "AMB", "DRV", "002") +
                           Record("AAA003", "AMB", "DRV", "801", "Guard1"));
    auto Special = [&](int32_t Line) {
        FScriptAssembler Code;
        Code.Native(ENGINE_NATIVE_AActor_IsDialogLineSpecial).IntConst(Line).EndParms();
        return S.Call<UBOOL>(Code) != 0;
    };
    EXPECT_TRUE(Special(S.Entry("AMBDRV___001G01")));
    EXPECT_FALSE(Special(S.Entry("AMBDRV___002G01")));
    EXPECT_FALSE(Special(S.Entry("AMBDRV___801G01")));
    EXPECT_FALSE(Special(-1));
    EXPECT_FALSE(Special(1000));
    EXPECT_EQ(S.Traces(), (FTexts{"execIsDialogLineSpecial (1)", "execIsDialogLineSpecial (0)",
                                   "execIsDialogLineSpecial (0)", "execIsDialogLineSpecial (0)",
                                   "execIsDialogLineSpecial (0)"}));
}

// The out variables go in as the view's inputs; a cut's number comes back in the int, cut
// toward zero; without a shot they stay as they were.
DIALOG_TEST(DialogNatives, GetDialogueCameraData)
{
    FNativesScene S(T, Record("AAA001", "AMB", "DRV", "001", "", "", "CAM(C:-7 F:40)") +
                           Record("AAA002", "PAN", "DRV", "001", "", "", "CAM(A:10,20,30,0,90,0)"));
    auto View = [&]() {
        FScriptAssembler Code;
        Code.Native(ENGINE_NATIVE_AActor_GetDialogueCameraData).Instance(S.Field("Acceleration"));
        Code.Instance(S.Field("ViewRotation")).Instance(S.Field("FOV")).Instance(S.Field("DLG_Flags")).EndParms();
        return S.Call(Code);
    };
    S.Caller->Acceleration = FVector(1.0f, 2.0f, 3.0f);
    S.Caller->FOV = 70.0f;
    S.Caller->DLG_Flags = 12345;
    EXPECT_EQ(View(), 0);
    EXPECT_EQ(Components(S.Caller->Acceleration), Components(FVector(1.0f, 2.0f, 3.0f)));
    EXPECT_EQ(S.Caller->FOV, 70.0f);
    EXPECT_EQ(S.Caller->DLG_Flags, 12345);

    ASSERT_NE(S.Engine.PlayLine(S.Caller, S.Entry("AMBDRV___001G01"), -1, 0), 0);
    EXPECT_EQ(View(), 0);
    EXPECT_EQ(S.Caller->DLG_Flags, -7) << "the cut's number";
    EXPECT_EQ(S.Caller->FOV, 40.0f);
    EXPECT_EQ(Components(S.Caller->Acceleration), Components(FVector(1.0f, 2.0f, 3.0f)));

    S.Engine.StopThread(0);
    S.Engine.Threads.Empty();
    ASSERT_NE(S.Engine.PlayLine(S.Caller, S.Entry("PANDRV___001G01"), -1, 0), 0);
    EXPECT_EQ(View(), CAMF_Absolute);
    EXPECT_EQ(Components(S.Caller->Acceleration), Components(FVector(10.0f, 20.0f, 30.0f)));
    EXPECT_EQ(S.Caller->ViewRotation.Yaw, 16384);
    EXPECT_EQ(S.Caller->DLG_Flags, -7) << "no cut: the int stays";
    EXPECT_EQ(S.Traces(), (FTexts{"execGetDialogueCameraData (0)", "execGetDialogueCameraData (0)",
                                   "execGetDialogueCameraData (1)"}));
}

// A condition that cannot be evaluated is "Test Failed" and false; the trace names the text and
// the evaluation's answer, -1 for a condition that is not valid.
DIALOG_TEST(DialogNatives, TestCondition)
{
    FNativesScene S(T, Record("AAA001", "AMB", "DRV", "001"));
    GTestEvents.Answer(FName("AlarmTriggered"), FEventAnswer{1});
    const struct
    {
        const char* Condition;
        bool bTrue;
        bool bFailed;
        const char* Traced;
    } Cases[] = {
        {"ALARMTRIGGERED", true, false, "execTestCondition (ALARMTRIGGERED - 1)"},
        {"POISONED", false, false, "execTestCondition (POISONED - 0)"},
        {"LOWHEALTH", false, true, "execTestCondition (LOWHEALTH - -1)"},
    };
    for (const auto& Case : Cases)
    {
        FScriptAssembler Code;
        Code.Native(ENGINE_NATIVE_AActor_TestCondition).StringConst(Case.Condition).EndParms();
        EXPECT_EQ(S.Call<UBOOL>(Code) != 0, Case.bTrue) << Case.Condition;
        EXPECT_EQ(S.Logged("Test Failed"), Case.bFailed) << Case.Condition;
        EXPECT_EQ(S.Traces(), FTexts{Case.Traced});
    }
}
