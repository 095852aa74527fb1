// The renderer's console commands: statistics pages (listed by a bare STAT, all switched off
// by STAT NONE), two rendering options and the mesh level-of-detail settings.
#include "VoParse.h"
#include "VoRender.h"
#include "VoSceneFrame.h"
#include "VoText.h"

namespace
{
// The STAT words in the order they are tried, each against the words left.
struct FStatSwitch
{
    const char* Word;
    int32_t URender::*Switch;
};
constexpr FStatSwitch STAT_SWITCHES[] = {
    {"Net", &URender::StatNet},         {"Fps", &URender::StatFps},         {"Global", &URender::StatGlobal},
    {"Mesh", &URender::StatMesh},       {"Actor", &URender::StatActor},     {"Filter", &URender::StatFilter},
    {"Reject", &URender::StatReject},   {"Span", &URender::StatSpan},       {"Zone", &URender::StatZone},
    {"Light", &URender::StatLight},     {"Occlusion", &URender::StatOcclusion}, {"Game", &URender::StatGame},
    {"Soft", &URender::StatSoft},       {"Cache", &URender::StatCache},     {"PolyV", &URender::StatPolyV},
    {"PolyC", &URender::StatPolyC},     {"Illum", &URender::StatIllum},     {"Hardware", &URender::StatHardware},
    {"Shadow", &URender::StatShadow},   {"Fog", &URender::StatFog},
};

// The pages' words, each after a blank; only those switched on with OnOnly.
FString StatPageWords(const URender& Render, bool OnOnly)
{
    FString Pages;
    for (const FStatSwitch& Stat : STAT_SWITCHES)
    {
        if (OnOnly && !(Render.*Stat.Switch))
            continue;
        Pages += " ";
        Pages += Stat.Word;
    }
    return Pages;
}

// Words a STAT command left: no page by that name, or one named out of the order the words
// are read in ("stat global fps" shows the global page alone).
void ReplyUnknownStatPage(const URender& Render, const char* Left, FOutputDevice& Ar)
{
    Ar.Logf(NAME_ExecWarning, "STAT %s: no such page, or not in the order the pages are read:%s", Left,
            *StatPageWords(Render, false));
}

// A bare STAT changes nothing: it says which pages there are and which are on.
void ListStatPages(const URender& Render, FOutputDevice& Ar)
{
    const FString On = StatPageWords(Render, true);
    Ar.Logf("STAT pages:%s (STAT NONE turns them all off); on:%s", *StatPageWords(Render, false),
            On.Len() ? *On : " none");
}

// A float setting that only a value above 0 changes.
void PositiveSetting(const char* Rest, float& Setting, const char* What, FOutputDevice& Ar)
{
    if (!*Rest)
    {
        Ar.Logf("%f", Setting);
        return;
    }
    const float Value = appAtof(Rest);
    if (Value > 0.0f)
        Setting = Value;
    Ar.Logf("%s %f", What, Setting);
}
}

UBOOL URender::Exec(const char* Cmd, FOutputDevice& Ar)
{
    const char* Str = Cmd;
    if (ParseCommand(Str, "STAT"))
    {
        if (!*Str)
        {
            ListStatPages(*this, Ar);
            return 1;
        }
        // What players of such games type to clear the view: every page off, the frame line too.
        if (ParseCommand(Str, "NONE"))
        {
            for (const FStatSwitch& Stat : STAT_SWITCHES)
                this->*Stat.Switch = 0;
        }
        for (const FStatSwitch& Stat : STAT_SWITCHES)
        {
            if (ParseCommand(Str, Stat.Word))
                this->*Stat.Switch ^= 1;
        }
        if (*Str)
            ReplyUnknownStatPage(*this, Str, Ar);
        return 1;
    }
    if (ParseCommand(Str, "REND"))
    {
        int32_t* Option = ParseCommand(Str, "LEAK") ? &LeakOption : ParseCommand(Str, "T") ? &TrimOption : nullptr;
        if (!Option)
            return 0;
        *Option ^= 1;
        Ar.Log("Rendering option recognized");
        return 1;
    }
    if (ParseCommand(Str, "TLOD"))
    {
        PositiveSetting(Str, TextureLodDistance, "Global mesh texture LOD distance", Ar);
        return 1;
    }
    if (ParseCommand(Str, "MLOD"))
    {
        PositiveSetting(Str, ShapeLodDistance, "Global mesh shape LOD distance", Ar);
        return 1;
    }
    if (ParseCommand(Str, "MLMODE"))
    {
        if (*Str && appAtoi(Str) >= 0)
            ShapeLodMode = appAtoi(Str);
        Ar.Logf(*Str ? "Shape LOD draw mode %i" : "%i", ShapeLodMode);
        return 1;
    }
    if (ParseCommand(Str, "MLFIX"))
    {
        if (*Str && appAtof(Str) >= 0.0f)
            ShapeLodFixed = appAtof(Str);
        Ar.Logf(*Str ? "Shape LOD scaling fixed at %f" : "%f", ShapeLodFixed);
        return 1;
    }
    return 0;
}
