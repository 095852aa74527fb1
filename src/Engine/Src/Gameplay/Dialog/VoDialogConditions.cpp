// Dialog conditions and line events: texts of the database that the engine parses and turns
// into script events on the level's dialog-input actor, which answers from the game's state.
//
// An expression is conditions joined by AND and OR, read left to right without precedence,
// stopping as soon as its result is known. A condition is a keyword with its arguments, or a
// property comparison (a term holding a word that begins with "."). Results are 1 true,
// 0 false and -1 not valid.
#include <cctype>
#include <cstring>

#include "CoreGlobals.h"
#include "VoDialogEvents.h"
#include "VoDialogPrivate.h"
#include "VoGameplayClasses.h"
#include "VoLevel.h"
#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoPawnClasses.h"
#include "VoText.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t TOKEN_SIZE = 256;     // 255 characters of a token are used
constexpr int32_t CONDITION_SIZE = 256; // the joined tokens of one condition

// What a keyword reads after it and how it calls its event.
enum EConditionForm
{
    FORM_None,          // no arguments
    FORM_Int,           // an integer
    FORM_Objective,     // an integer 1 to 9
    FORM_TwoInts,       // two integers
    FORM_Name,          // a name
    FORM_Text,          // a text
    FORM_Actor,         // the actor tested; none answers 0
    FORM_ActorName,     // the actor and a name; none answers 0
    FORM_ActorFloat,    // the actor and a number; none answers 0
    FORM_PlayerFaceEnemy,
    FORM_LowAmmo,       // an amount, or a name and an amount
    FORM_OpsLevel,      // a phase, or a text and a phase
};

struct FConditionKeyword
{
    const char* Keyword;
    const char* Event;
    EConditionForm Form;
};

constexpr FConditionKeyword KEYWORDS[] = {
    {"OBJECTIVECOMPLETED", "ObjectiveCompleted", FORM_Objective},
    {"PLAYERFACEENEMY", "PlayerFaceEnemy", FORM_PlayerFaceEnemy},
    {"ENEMYISA", "EnemyIsA", FORM_ActorName},
    {"ENEMYISINTELLIGENT", "EnemyIsIntelligent", FORM_Actor},
    {"FRIENDCLOSE", "FriendClose", FORM_ActorFloat},
    {"ALARMTRIGGERED", "AlarmTriggered", FORM_None},
    {"TURRETTRIGGERED", "TurretTriggered", FORM_None},
    {"TAGEXISTS", "TagExists", FORM_Name},
    {"PLAYERIS", "IsPlayer", FORM_Text},
    {"LOWAMMO", "LowAmmo", FORM_LowAmmo},
    {"VX3PHASE", "OpsLevel", FORM_OpsLevel},
    {"LOWSHIELD", "LowShield", FORM_Int},
    {"POISONED", "Poisoned", FORM_None},
    {"LOWHEALTH", "LowHealth", FORM_Int},
    {"RESCUEDMORETHAN", "RescuedMoreThan", FORM_Int},
    {"SPECIALCONDITION", "SpecialCondition", FORM_Text},
    {"INPLACE", "PlayerInPlace", FORM_Text},
    {"COMMUNICATIONBLOCKED", "CommunicationBlocked", FORM_None},
    {"CLOSETOVELLANSURVIVOR", "CloseToVellanSurvivor", FORM_None},
    {"HASITEM", "HasItem", FORM_Name},
    {"ITEMREADY", "ItemReady", FORM_Name},
    {"USINGITEM", "UsingItem", FORM_Name},
    {"INBEAMDOWNZONE", "InBeamDownZone", FORM_None},
    {"TIMEPASSED", "TimePassed", FORM_TwoInts},
    {"CANBEAMDOWNITEMS", "CanBeamDownItems", FORM_None},
    {"PLAYERHOLDINGWEAPON", "PlayerHoldingWeapon", FORM_None},
};

// A keyword's outcome: Final results are never negated.
struct FConditionResult
{
    int32_t Value;
    bool bFinal;
};
constexpr FConditionResult NOT_VALID{-1, true};

template<class TParms> int32_t Ask(AZETH_DialogInput* Input, const char* Event, TParms& Parms)
{
    SendDialogEvent(Input, Event, Parms);
    return Parms.ReturnValue ? 1 : 0;
}

void SkipBlanks(const char*& Cursor)
{
    while (*Cursor == ' ' || *Cursor == '\t')
        Cursor++;
}

// The next token (escapes taken), false at the end of the text.
bool NextToken(const char*& Cursor, char (&Token)[TOKEN_SIZE])
{
    SkipBlanks(Cursor);
    if (!*Cursor)
        return false;
    ParseToken(Cursor, Token, TOKEN_SIZE, 1);
    return true;
}

bool IsPropertyTerm(const char* Text)
{
    for (const char* Dot = std::strchr(Text, '.'); Dot; Dot = std::strchr(Dot + 1, '.'))
    {
        if (Dot == Text || !std::isalnum(static_cast<unsigned char>(Dot[-1])))
            return true;
    }
    return false;
}

// "LOWAMMO": a first token that reads as a number other than 0 is the amount; otherwise it is
// the ammunition's name and a second token, an integer, the amount.
FConditionResult AskLowAmmo(AZETH_DialogInput* Input, const char* Event, const char*& Cursor)
{
    char First[TOKEN_SIZE];
    if (!NextToken(Cursor, First))
        return NOT_VALID;
    FDialogLowAmmoParms Parms{};
    Parms.Amount = appAtof(First);
    if (Parms.Amount == 0.0f)
    {
        char Amount[TOKEN_SIZE];
        if (!NextToken(Cursor, Amount))
            return NOT_VALID;
        Parms.AmmoName = DialogName(First);
        Parms.Amount = static_cast<float>(appAtoi(Amount));
    }
    return {Ask(Input, Event, Parms), false};
}

// "VX3PHASE": one token is the phase; two are a text and the phase.
FConditionResult AskOpsLevel(AZETH_DialogInput* Input, const char* Event, const char*& Cursor)
{
    char First[TOKEN_SIZE];
    char Second[TOKEN_SIZE];
    if (!NextToken(Cursor, First))
        return NOT_VALID;
    FDialogOpsLevelParms Parms{};
    if (NextToken(Cursor, Second))
    {
        Parms.Text = First;
        Parms.Phase = appAtoi(Second);
    }
    else
        Parms.Phase = appAtoi(First);
    return {Ask(Input, Event, Parms), false};
}

// The immediate 0 of "PLAYERFACEENEMY": no pawn with an enemy that is not a player.
bool FacesNoEnemy(AActor* Actor)
{
    auto* Pawn = Cast<APawn>(Actor);
    return !Pawn || !Pawn->Enemy || Pawn->Enemy->bIsPlayer;
}

FConditionResult AskKeyword(const FConditionKeyword& Keyword, AZETH_DialogInput* Input, AActor* Actor,
                            const char*& Cursor)
{
    char Argument[TOKEN_SIZE];
    const char* Event = Keyword.Event;
    switch (Keyword.Form)
    {
    case FORM_None:
    {
        FDialogAskParms Parms{};
        return {Ask(Input, Event, Parms), false};
    }
    case FORM_Int:
    case FORM_Objective:
    {
        if (!NextToken(Cursor, Argument))
            return NOT_VALID;
        FDialogAskIntParms Parms{};
        Parms.Number = appAtoi(Argument);
        if (Keyword.Form == FORM_Objective && (Parms.Number < 1 || Parms.Number > 9))
            return NOT_VALID;
        return {Ask(Input, Event, Parms), false};
    }
    case FORM_TwoInts:
    {
        char Second[TOKEN_SIZE];
        if (!NextToken(Cursor, Argument) || !NextToken(Cursor, Second))
            return NOT_VALID;
        FDialogAskTwoIntsParms Parms{};
        Parms.First = appAtoi(Argument);
        Parms.Second = appAtoi(Second);
        return {Ask(Input, Event, Parms), false};
    }
    case FORM_Name:
    {
        if (!NextToken(Cursor, Argument))
            return NOT_VALID;
        FDialogAskNameParms Parms{};
        Parms.Item = DialogName(Argument);
        return {Ask(Input, Event, Parms), false};
    }
    case FORM_Text:
    {
        if (!NextToken(Cursor, Argument))
            return NOT_VALID;
        FDialogAskTextParms Parms{};
        Parms.Text = Argument;
        return {Ask(Input, Event, Parms), false};
    }
    case FORM_Actor:
    {
        FDialogAskActorParms Parms{};
        Parms.Other = Actor;
        return {Actor ? Ask(Input, Event, Parms) : 0, false};
    }
    case FORM_ActorName:
    {
        if (!NextToken(Cursor, Argument))
            return NOT_VALID;
        FDialogAskActorNameParms Parms{};
        Parms.Other = Actor;
        Parms.ClassName = DialogName(Argument);
        return {Actor ? Ask(Input, Event, Parms) : 0, false};
    }
    case FORM_ActorFloat:
    {
        if (!NextToken(Cursor, Argument))
            return NOT_VALID;
        FDialogAskActorFloatParms Parms{};
        Parms.Other = Actor;
        Parms.Distance = appAtof(Argument);
        return {Actor ? Ask(Input, Event, Parms) : 0, false};
    }
    case FORM_PlayerFaceEnemy:
    {
        if (FacesNoEnemy(Actor))
            return {0, true};
        FDialogAskActorParms Parms{};
        Parms.Other = Actor;
        return {Ask(Input, Event, Parms), false};
    }
    case FORM_LowAmmo:
        return AskLowAmmo(Input, Event, Cursor);
    case FORM_OpsLevel:
        return AskOpsLevel(Input, Event, Cursor);
    }
    return NOT_VALID;
}

// Appends Text to the condition while it has room; what does not fit is cut off, so that no
// later token can slip in behind a dropped one.
void AppendCut(char (&Condition)[CONDITION_SIZE], int32_t& Length, const char* Text)
{
    for (; *Text && Length < CONDITION_SIZE - 1; Text++)
        Condition[Length++] = *Text;
    Condition[Length] = 0;
}

// The tokens of one condition, each followed by a blank, up to AND or OR (its word in
// Operator) or the end of the text; the joined text ends after its 255th character.
void ReadCondition(const char*& Cursor, char (&Condition)[CONDITION_SIZE], char (&Operator)[TOKEN_SIZE])
{
    int32_t Length = 0;
    Condition[0] = 0;
    Operator[0] = 0;
    char Token[TOKEN_SIZE];
    while (NextToken(Cursor, Token))
    {
        if (appStricmp(Token, "AND") == 0 || appStricmp(Token, "OR") == 0)
        {
            appStrcpy(Operator, Token);
            return;
        }
        AppendCut(Condition, Length, Token);
        AppendCut(Condition, Length, " ");
    }
}
}

AZETH_DialogInput* FindDialogInput(ULevel* Level)
{
    auto* Info = Level && Level->Actors.Num() ? Cast<ALevelInfo>(Level->Actors(0)) : nullptr;
    if (Info && Info->DialogInput)
        return Info->DialogInput;
    GLog->Logf("FDialogEngine::EventConditional() failed to find Dialog Input Engine.");
    return nullptr;
}

int32_t FDialogEngine::TestConditional(AActor* Actor, FString& Expression)
{
    for (int32_t i = 0; i < Expression.Len(); i++)
    {
        char& Char = Expression(i);
        if (Char == '(' || Char == ')' || Char == ',')
            Char = ' ';
    }
    const char* Cursor = *Expression;
    int32_t Result = -1;
    for (bool bFirst = true;; bFirst = false)
    {
        char Condition[CONDITION_SIZE];
        char Operator[TOKEN_SIZE];
        ReadCondition(Cursor, Condition, Operator);
        // An operator at the end leaves the result of the condition before it.
        if (!bFirst && !Condition[0] && !Operator[0])
            return Result;
        if (IsPropertyTerm(Condition))
        {
            AZETH_DialogInput* Input = FindDialogInput(Level);
            Result = Input ? Input->TestProperty(Actor, Condition) : 0;
        }
        else
            Result = EventConditional(Actor, Condition);
        if (Result < 0)
            return -1;
        if (!Operator[0])
            return Result;
        if ((appStricmp(Operator, "AND") == 0 && Result == 0) || (appStricmp(Operator, "OR") == 0 && Result == 1))
            return Result;
    }
}

int32_t FDialogEngine::EventConditional(AActor* Actor, char* Condition)
{
    bool bNegated = false;
    for (char* Char = Condition; *Char; Char++)
    {
        if (*Char == '!')
        {
            *Char = ' ';
            bNegated = true;
        }
    }
    AZETH_DialogInput* Input = FindDialogInput(Level);
    if (!Input)
        return 0;
    const char* Cursor = Condition;
    char Keyword[TOKEN_SIZE];
    if (!NextToken(Cursor, Keyword))
        return -1;
    for (const FConditionKeyword& Known : KEYWORDS)
    {
        if (appStricmp(Keyword, Known.Keyword) != 0)
            continue;
        const FConditionResult Result = AskKeyword(Known, Input, Actor, Cursor);
        if (Result.bFinal || Result.Value < 0 || !bNegated)
            return Result.Value;
        return 1 - Result.Value;
    }
    return -1;
}

void FDialogEngine::FireLineEvents(const char* Events)
{
    // A copy: the events' script may change what the text came from.
    const FString Text = Events;
    if (!FindDialogInput(Level))
        return;
    const char* Cursor = *Text;
    char Token[TOKEN_SIZE];
    while (NextToken(Cursor, Token))
    {
        // Asked again for each event: the one before may have taken the actor away.
        AZETH_DialogInput* Input = FindDialogInput(Level);
        if (!Input)
            return;
        if (Token[0] == '-')
        {
            FDialogDoSpecialEventParms Parms{};
            char* Blank = std::strchr(Token + 1, ' ');
            if (Blank)
                *Blank = 0;
            Parms.Text = Token + 1;
            SendDialogEvent(Input, "DoSpecialEvent", Parms);
        }
        else
        {
            FDialogDoEventParms Parms{};
            Parms.EventName = DialogName(Token);
            SendDialogEvent(Input, "DoEvent", Parms);
        }
    }
}
