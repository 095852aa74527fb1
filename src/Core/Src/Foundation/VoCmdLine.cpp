#include "VoCmdLine.h"

#include "VoText.h"

char GCmdLine[CMD_LINE_SIZE] = "";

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
    appStrncpy(GCmdLine, Rest, CMD_LINE_SIZE);
}
