// Scripted conversations: a conversation actor of the test package plays entries of sections of
// its conversation file (written into the game's "int" folder), and each entry's command
// becomes the recording events listed here with their parameters.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../../Actor/ActorNativeScene.h"
#include "DialogTestSupport.h"
#include "VoTestEventLog.h"

namespace
{
std::vector<std::string> Described()
{
    std::vector<std::string> Texts;
    for (const FRecordedEvent& Record : GTestEvents.Records)
        Texts.push_back(DescribeCall(Record));
    return Texts;
}

using FEvents = std::vector<std::string>;

struct FConversation
{
    FDialogTest& T;
    ARecordingConversation* Actor = T.Level().Spawn<ARecordingConversation>(FVector(0.0f, 0.0f, 100.0f));
    FScriptBuilder Builder{UObject::GetTransientPackage()};

    // PlayDialogLine(Section, Line) from the actor's script; the events it caused.
    FEvents Play(const char* Section, int32_t Line)
    {
        GTestEvents.Records.clear();
        FScriptAssembler Code;
        Code.Native(ENGINE_NATIVE_AZETH_Dialog_PlayDialogLine).StringConst(Section).IntConst(Line).EndParms();
        CallAs<int32_t>(Builder, Actor->GetClass(), Actor, Code);
        return Described();
    }
    // One entry dispatched, with the events' answers.
    FEvents Line(const char* Text, const std::map<std::string, int32_t>& Answers = {})
    {
        GTestEvents.Reset();
        for (const auto& [Event, Value] : Answers)
            GTestEvents.Answer(FName(Event.c_str()), FEventAnswer{Value});
        Actor->DialogLine(Text);
        return Described();
    }
};
}

// Entries count from 1; past the end, and below 1, the conversation is completed.
DIALOG_TEST(DialogConversation, LinesOfASection)
{
    T.Write("VX3_Conversations.int", "[Intro]\r\nPRINT=First\r\nPRINT=Second\r\nPRINT=Third\r\n[Other]\r\nPRINT=No\r\n");
    FConversation C{T};
    C.Actor->SetFlags(RF_TraceScript);
    EXPECT_EQ(C.Play("Intro", 3), FEvents{"DisplayText(\"Third\")"});
    EXPECT_EQ(C.Play("Intro", 1), FEvents{"DisplayText(\"First\")"});
    EXPECT_EQ(C.Play("Intro", 4), FEvents{"DialogCompleted()"});
    EXPECT_EQ(C.Play("Intro", 0), FEvents{"DialogCompleted()"});
    EXPECT_EQ(C.Play("Intro", -5), FEvents{"DialogCompleted()"});
    int32_t Traces = 0;
    for (const std::string& Text : T.Log.Texts)
        Traces += Text.find("execPlayDialogLine (0)") != std::string::npos;
    EXPECT_EQ(Traces, 5);
}

// The entries' commands, in the order the events go out.
DIALOG_TEST(DialogConversation, EntriesBecomeEvents)
{
    FConversation C{T};
    struct FCase
    {
        const char* Entry;
        FEvents Expected;
    };
    const FCase Cases[] = {
        {"PLAYER=Hello there, you.", {"SetSpeaker(PLAYER)", "DisplayText(\"Hello there, you.\")"}},
        {"  selka=Quiet", {"SetSpeaker(SELKA)", "DisplayText(\"Quiet\")"}},
        {"DORVEK=Go now GOTO=Away", {"SwitchSection(\"Away\")", "SetSpeaker(DORVEK)", "DisplayText(\"Go now GOTO=Away\")"}},
        {"PLAYERS=not a speaker", {}},
        {"PRINT=Some text", {"DisplayText(\"Some text\")"}},
        {"PAUSE=2.5", {"Pause(2.5)"}},
        {"Wait=1 waitafterspeaking=1.5 EVENT=Boom", {"SetPauseDelay(1.5)", "SendEvent(BOOM)"}},
        {"BEAMIN=\"Two words\",SPEAKER=Bob", {"BeamDown(\"Two words\")", "SetSpeaker(BOB)"}},
        {"Say=PLAYNODELAY=Snd1 PLAY=Snd2", {"TalkSound(\"Snd1\", false)"}},
        {"Say=PLAY=Snd2", {"TalkSound(\"Snd2\", true)"}},
        {"Say=XGOTO=A", {}},
        {"Unknown=stuff", {}},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(C.Line(Case.Entry), Case.Expected) << Case.Entry;
}

// "CHECKIF": the test events and the branch they choose.
DIALOG_TEST(DialogConversation, ChecksBranch)
{
    FConversation C{T};
    struct FCase
    {
        const char* Entry;
        std::map<std::string, int32_t> Answers;
        FEvents Expected;
    };
    const FCase Cases[] = {
        {"CHECKIF=TIMEPASSED=3 GOTO=A ELSE=B", {{"TimePassed", 1}}, {"TimePassed(3)", "SwitchSection(\"A\")"}},
        {"CHECKIF=TIMEPASSED=3 GOTO=A ELSE=B", {{"TimePassed", 0}}, {"TimePassed(3)", "SwitchSection(\"B\")"}},
        {"checkif=TIMEPASSED=3 TOUCHINGCLASS=Pawn GOTO=A ELSE=B",
         {{"TimePassed", 1}, {"TouchingClass", 0}},
         {"TimePassed(3)", "TouchingClass(PAWN)", "SwitchSection(\"B\")"}},
        {"CHECKIF=ITEM=Key GOTO=A", {{"HasItem", 0}}, {"HasItem(KEY)"}},
        {"CHECKIF=ITEM=Ammo HASAMMO=5 GOTO=A ELSE=B", {{"HasAmmo", 1}}, {"HasAmmo(5, AMMO)", "SwitchSection(\"A\")"}},
        {"CHECKIF=HASAMMO=5 GOTO=A ELSE=B", {}, {}},
        {"CHECKIFX=TIMEPASSED=3 GOTO=A", {{"TimePassed", 1}}, {"SwitchSection(\"A\")"}},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(C.Line(Case.Entry, Case.Answers), Case.Expected) << Case.Entry;
}

// The file is the actor's FileName with ".int" in the "int" folder; no file, no section, or a
// base name longer than the path's buffer allows, is the error line and the actor destroyed.
DIALOG_TEST(DialogConversation, TheFileAndMissingSections)
{
    T.Write("Chat.int", "[Talk]\r\nPRINT=From chat\r\n");
    struct FCase
    {
        std::string FileName;
        const char* Section;
        bool bFound;
    };
    const std::string Long52(52, 'c');
    const std::string Long53(53, 'c');
    T.Write((Long52 + ".int").c_str(), "[Talk]\r\nPRINT=From the long one\r\n");
    T.Write((Long53 + ".int").c_str(), "[Talk]\r\nPRINT=Never read\r\n");
    const FCase Cases[] = {
        {"Chat.txt", "Talk", true},
        {"Chat", "Talk", true},
        {"Chat.int", "Missing", false},
        {"Absent.int", "Talk", false},
        {Long52 + ".txt", "Talk", true},
        {Long53 + ".txt", "Talk", false},
    };
    for (const FCase& Case : Cases)
    {
        FConversation C{T};
        C.Actor->FileName = Case.FileName.c_str();
        T.Log.Texts.clear();
        const FEvents Events = C.Play(Case.Section, 1);
        EXPECT_EQ(Events.size(), Case.bFound ? 1u : 0u) << Case.FileName;
        EXPECT_EQ(C.Actor->bDeleteMe != 0, !Case.bFound) << Case.FileName;
        bool bError = false;
        for (const std::string& Text : T.Log.Texts)
            bError |= Text == "ERROR: AZETH_Dialog::DialogSection() - Failed to find section.";
        EXPECT_EQ(bError, !Case.bFound) << Case.FileName;
    }
}
