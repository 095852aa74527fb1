#include "VoCmdLine.h"

#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoTemplate.h"
#include "VoText.h"

char GCmdLine[CMD_LINE_SIZE] = "";
int32_t GCmdLineArgumentsLeftOut = 0;

namespace
{
// A line main rebuilt holds at most 4095 characters.
constexpr int32_t WHOLE_CMD_LINE_SIZE = 4096;
char GWholeCmdLine[WHOLE_CMD_LINE_SIZE] = "";
} // namespace

const char* appWholeCmdLine()
{
    return GWholeCmdLine;
}

namespace
{
// Per character of GCmdLine: whether a reader found what it looked for there.
bool GCmdLineRead[CMD_LINE_SIZE] = {};
const FDeferredOption* GDeferredOptions = nullptr;
// One argument of a command line: a run between blanks, in which a double quote holds blanks
// up to the next one.
struct FArgument
{
    const char* Start = nullptr;
    int32_t Length = 0;
    bool Kept = true;
};

// So at most this many arguments.
constexpr int32_t MAX_ARGUMENTS = WHOLE_CMD_LINE_SIZE / 2;

int32_t SplitArguments(const char* Line, FArgument* Arguments)
{
    int32_t Count = 0;
    for (const char* At = Line; *At && Count < MAX_ARGUMENTS;)
    {
        if (*At == ' ')
        {
            At++;
            continue;
        }
        FArgument& Argument = Arguments[Count++];
        Argument = FArgument();
        Argument.Start = At;
        for (bool Quoted = false; *At && (Quoted || *At != ' '); At++)
            Quoted ^= *At == '"';
        Argument.Length = static_cast<int32_t>(At - Argument.Start);
    }
    return Count;
}

// The longest arguments are left out until the rest, one blank between each two, fits: the
// switches after an overlong argument (a URL with a player name of 10,000 characters) still
// count, where cutting the line would lose them all.
void StoreWholeArguments(const char* Rest)
{
    static FArgument Arguments[MAX_ARGUMENTS];
    const int32_t Count = SplitArguments(Rest, Arguments);
    int32_t Length = Count - 1;
    for (int32_t i = 0; i < Count; i++)
        Length += Arguments[i].Length;
    while (Length >= CMD_LINE_SIZE)
    {
        FArgument* Longest = nullptr;
        for (int32_t i = 0; i < Count; i++)
        {
            if (Arguments[i].Kept && (!Longest || Arguments[i].Length > Longest->Length))
                Longest = &Arguments[i];
        }
        Longest->Kept = false;
        Length -= Longest->Length + 1;
        GCmdLineArgumentsLeftOut++;
    }
    char* Out = GCmdLine;
    for (int32_t i = 0; i < Count; i++)
    {
        if (!Arguments[i].Kept)
            continue;
        if (Out != GCmdLine)
            *Out++ = ' ';
        appMemcpy(Out, Arguments[i].Start, Arguments[i].Length);
        Out += Arguments[i].Length;
    }
    *Out = 0;
}
} // namespace

void appStoreCmdLine(const char* WholeLine)
{
    const char* Rest = WholeLine;
    if (*Rest == '"')
    {
        Rest++;
        while (*Rest && *Rest != '"')
            Rest++;
        if (*Rest == '"')
            Rest++;
    }
    while (*Rest && *Rest != ' ')
        Rest++;
    if (*Rest == ' ')
        Rest++;
    GCmdLineArgumentsLeftOut = 0;
    appStrncpy(GWholeCmdLine, Rest, WHOLE_CMD_LINE_SIZE);
    appMemset(GCmdLineRead, 0, sizeof(GCmdLineRead));
    if (appStrlen(Rest) < CMD_LINE_SIZE)
        appStrncpy(GCmdLine, Rest, CMD_LINE_SIZE);
    else
        StoreWholeArguments(Rest);
}

void appNoteCmdLineRead(const char* At)
{
    if (At >= GCmdLine && At < GCmdLine + CMD_LINE_SIZE)
        GCmdLineRead[At - GCmdLine] = true;
}

FDeferredOption::FDeferredOption(const char* InName)
    : Name(InName), Next(GDeferredOptions)
{
    GDeferredOptions = this;
}

// A reader matches a switch or a setting by its own rules (-STRICTER holds STRICT), so an
// argument counts as read when a reader found anything inside it.
void appWarnUnreadCmdLine()
{
    for (const FDeferredOption* Option = GDeferredOptions; Option; Option = Option->Next)
    {
        if (Option->Name[0] && Option->Name[appStrlen(Option->Name) - 1] == '=')
        {
            FString Ignored;
            Parse(GCmdLine, Option->Name, Ignored);
        }
        else
            ParseParam(GCmdLine, Option->Name);
    }
    static FArgument Arguments[MAX_ARGUMENTS];
    const int32_t Count = SplitArguments(GCmdLine, Arguments);
    for (int32_t i = 0; i < Count; i++)
    {
        const int32_t Start = static_cast<int32_t>(Arguments[i].Start - GCmdLine);
        bool Read = false;
        for (int32_t At = Start; At < Start + Arguments[i].Length && !Read; At++)
            Read = GCmdLineRead[At];
        if (!Read)
            appTerminalWarnf("Command line: nothing read %.*s, so it has no effect",
                             Arguments[i].Length, Arguments[i].Start);
    }
}
