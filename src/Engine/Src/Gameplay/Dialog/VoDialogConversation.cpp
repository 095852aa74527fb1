// Scripted conversations: a conversation actor's script asks for one entry of a section of its
// conversation file at a time, and the entry's command becomes script events on the actor (a
// speaker, a text, a sound, a pause, a jump to another section, a test that branches). Pacing
// and which entry comes next are the script's.
//
// An entry is "key=value" read as one command line. Parameters ("GOTO=", "PAUSE=", ...) are
// found anywhere a word begins, ignoring case; a leading command word must open the entry.
#include <cctype>

#include "CoreGlobals.h"
#include "VoConfig.h"
#include "VoDialogEvents.h"
#include "VoDialogPrivate.h"
#include "VoEngineNatives.h"
#include "VoGameplayClasses.h"
#include "VoLevel.h"
#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoText.h"
#include "Actor/Life/VoActorLocalize.h"
#include "Actor/Natives/VoNativeTrace.h"

namespace
{
constexpr const char DEFAULT_CONVERSATIONS[] = "VX3_Conversations.int";
// The file's path is built in 64 characters: the package "..\int\<base name>", ".int" and its end.
constexpr int32_t MAX_CONVERSATION_PACKAGE = 59;
constexpr int32_t SECTION_BUFFER_SIZE = 32767;
constexpr const char* SPEAKER_KEYWORDS[] = {"PLAYER", "DORVEK", "SELKA", "GRUNN", "TOLVAN", "MERREK"};

// The path of the actor's conversation file, or empty when its base name is too long to have
// one.
FString ConversationPath(const FString& FileName)
{
    FString Base = FileName.Len() ? FileName : FString(DEFAULT_CONVERSATIONS);
    const int32_t Dot = Base.InStr(".");
    if (Dot >= 0)
        Base = Base.Left(Dot);
    const FString Package = IntFolderPackage(*Base, MAX_CONVERSATION_PACKAGE);
    return Package.Len() ? Package + ".int" : FString();
}

// The text after a leading command word (blanks before it allowed, no letter or digit right
// after it) and the one character that follows the word; null when the entry does not begin
// with the word.
const char* AfterLeadingWord(const char* Text, const char* Word)
{
    while (*Text == ' ' || *Text == '\t')
        Text++;
    const int32_t Length = appStrlen(Word);
    if (appStrnicmp(Text, Word, Length) != 0 || std::isalnum(static_cast<unsigned char>(Text[Length])))
        return nullptr;
    const char* Rest = Text + Length;
    return *Rest ? Rest + 1 : Rest;
}

class FConversationLine
{
public:
    FConversationLine(AZETH_Dialog* InActor, const char* InText) : Actor(InActor), Text(InText) {}

    void RunCheck() const
    {
        int32_t Test = -1;
        float Seconds = 0.0f;
        if (Parse(Text, "TIMEPASSED=", Seconds))
        {
            FDialogAskSecondsParms Parms{};
            Parms.Seconds = Seconds;
            SendDialogEvent(Actor, "TimePassed", Parms);
            Test = Parms.ReturnValue;
        }
        FName Class;
        if (Parse(Text, "TOUCHINGCLASS=", Class))
        {
            FDialogAskNameParms Parms{};
            Parms.Item = Class;
            SendDialogEvent(Actor, "TouchingClass", Parms);
            Test = Parms.ReturnValue;
        }
        FName Item;
        if (Parse(Text, "ITEM=", Item))
            Branch(HasItem(Item));
        else if (Test >= 0)
            Branch(Test != 0);
    }

    void RunCommands() const
    {
        SendText("GOTO=", "SwitchSection");
        SendText("BEAMIN=", "BeamDown");
        SendName("SPEAKER=", "SetSpeaker");
        for (const char* Keyword : SPEAKER_KEYWORDS)
        {
            if (const char* Rest = AfterLeadingWord(Text, Keyword))
            {
                SetSpeaker(FName(Keyword));
                DisplayText(Rest);
                break;
            }
        }
        SendSeconds("PAUSE=", "Pause");
        SendSeconds("WAITAFTERSPEAKING=", "SetPauseDelay");
        SendName("EVENT=", "SendEvent");
        if (const char* Rest = AfterLeadingWord(Text, "PRINT"))
            DisplayText(Rest);
        FString Sound;
        if (Parse(Text, "PLAYNODELAY=", Sound))
            TalkSound(Sound, false);
        else if (Parse(Text, "PLAY=", Sound))
            TalkSound(Sound, true);
    }

private:
    AZETH_Dialog* Actor;
    const char* Text;

    bool HasItem(FName Item) const
    {
        float Amount = 0.0f;
        if (Parse(Text, "HASAMMO=", Amount))
        {
            FDialogHasAmmoParms Parms{};
            Parms.Amount = Amount;
            Parms.Item = Item;
            SendDialogEvent(Actor, "HasAmmo", Parms);
            return Parms.ReturnValue;
        }
        FDialogAskNameParms Parms{};
        Parms.Item = Item;
        SendDialogEvent(Actor, "HasItem", Parms);
        return Parms.ReturnValue;
    }

    void Branch(bool bTrue) const { SendText(bTrue ? "GOTO=" : "ELSE=", "SwitchSection"); }

    void SendText(const char* Parameter, const char* Event) const
    {
        FDialogDoSpecialEventParms Parms{};
        if (Parse(Text, Parameter, Parms.Text))
            SendDialogEvent(Actor, Event, Parms);
    }

    void SendName(const char* Parameter, const char* Event) const
    {
        FDialogDoEventParms Parms{};
        if (Parse(Text, Parameter, Parms.EventName))
            SendDialogEvent(Actor, Event, Parms);
    }

    void SendSeconds(const char* Parameter, const char* Event) const
    {
        FDialogSecondsParms Parms{};
        if (Parse(Text, Parameter, Parms.Seconds))
            SendDialogEvent(Actor, Event, Parms);
    }

    void SetSpeaker(FName Speaker) const
    {
        FDialogDoEventParms Parms{};
        Parms.EventName = Speaker;
        SendDialogEvent(Actor, "SetSpeaker", Parms);
    }

    void DisplayText(const char* Line) const
    {
        FDialogDoSpecialEventParms Parms{};
        Parms.Text = Line;
        SendDialogEvent(Actor, "DisplayText", Parms);
    }

    void TalkSound(const FString& Sound, bool bDelay) const
    {
        FDialogTalkSoundParms Parms{};
        Parms.Sound = Sound;
        Parms.bDelay = bDelay;
        SendDialogEvent(Actor, "TalkSound", Parms);
    }
};
}

void AZETH_Dialog::DialogSection(const char* Section, int32_t LineNumber)
{
    const FString Path = ConversationPath(FileName);
    TArray<char> Entries;
    Entries.AddZeroed(SECTION_BUFFER_SIZE);
    if (!Path.Len() || !GConfig->GetSection(Section, &Entries(0), SECTION_BUFFER_SIZE, *Path))
    {
        GLog->Logf("ERROR: AZETH_Dialog::DialogSection() - Failed to find section.");
        if (XLevel)
            XLevel->DestroyActor(this);
        return;
    }
    int32_t Count = 1;
    for (const char* Entry = &Entries(0); *Entry; Entry += appStrlen(Entry) + 1, Count++)
    {
        if (Count == LineNumber)
        {
            DialogLine(Entry);
            return;
        }
    }
    FNoEventParms Parms;
    SendDialogEvent(this, "DialogCompleted", Parms);
}

void AZETH_Dialog::DialogLine(const char* Text)
{
    if (!Text)
    {
        GLog->Logf("ERROR: AZETH_Dialog::DialogLine() - Empty Line.");
        return;
    }
    const FConversationLine Line(this, Text);
    if (AfterLeadingWord(Text, "CHECKIF"))
        Line.RunCheck();
    else
        Line.RunCommands();
}

VO_ENGINE_NATIVE(AZETH_Dialog, PlayDialogLine)
{
    auto* Dialog = static_cast<AZETH_Dialog*>(Context);
    const FNativeTrace Trace(Dialog);
    P_GET_STR(Section);
    P_GET_INT(LineNumber);
    P_FINISH;
    Dialog->DialogSection(*Section, LineNumber);
    Trace.Finish("execPlayDialogLine", "0");
}
