// Camera shots of the database: "CAM(" and items, each a letter, ":" and its numbers, such as
// "CAM(A:10,20,30,0,90,0 F:60)".
//
// A number is a run of '-' and digits; a run longer than 31 characters counts with its first
// 31, saturated to the int range, and the one character that ends a run is skipped unless the
// text has ended. Numbers an item lacks are 0.
#include <climits>
#include <cstring>

#include "VoDialogPrivate.h"

namespace
{
constexpr int32_t MAX_NUMBER_CHARACTERS = 31;

bool IsNumberCharacter(char C)
{
    return C == '-' || (C >= '0' && C <= '9');
}

// The number of the run at Cursor, moving past it and its ending character; false (and no
// move) when no run begins there.
bool ReadNumber(const char*& Cursor, float& Value)
{
    if (!IsNumberCharacter(*Cursor))
        return false;
    const char* Run = Cursor;
    while (IsNumberCharacter(*Cursor))
        Cursor++;
    const char* End = Cursor - Run > MAX_NUMBER_CHARACTERS ? Run + MAX_NUMBER_CHARACTERS : Cursor;
    const char* Digit = Run;
    const bool bNegative = *Digit == '-';
    if (bNegative)
        Digit++;
    int64_t Number = 0;
    for (; Digit < End && *Digit >= '0' && *Digit <= '9'; Digit++)
    {
        Number = Number * 10 + (*Digit - '0');
        if (Number > int64_t(INT_MAX) + 1)
            Number = int64_t(INT_MAX) + 1;
    }
    if (bNegative)
        Number = -Number;
    if (Number > INT_MAX)
        Number = INT_MAX;
    Value = static_cast<float>(static_cast<int32_t>(Number));
    if (*Cursor)
        Cursor++;
    return true;
}

// Reads up to Count numbers into Values; the rest are 0.
void ReadNumbers(const char* Cursor, float* Values, int32_t Count)
{
    bool bMore = true;
    for (int32_t i = 0; i < Count; i++)
    {
        Values[i] = 0.0f;
        bMore = bMore && ReadNumber(Cursor, Values[i]);
    }
}

void ReadItem(char Letter, const char* Numbers, FDialogCamera& Shot)
{
    float Values[6];
    switch (Letter)
    {
    case 'A':
    case 'R':
        ReadNumbers(Numbers, Values, 6);
        std::memcpy(Shot.Location, Values, sizeof(Shot.Location));
        std::memcpy(Shot.Rotation, Values + 3, sizeof(Shot.Rotation));
        Shot.Flags |= Letter == 'A' ? CAMF_Absolute : CAMF_Relative;
        break;
    case 'C':
        ReadNumbers(Numbers, Shot.Location, 1);
        Shot.Flags |= CAMF_Cut;
        break;
    case 'D':
        ReadNumbers(Numbers, &Shot.DollyRate, 1);
        Shot.Flags |= CAMF_Move;
        break;
    case 'T':
        ReadNumbers(Numbers, Shot.TurnRate, 3);
        Shot.Flags |= CAMF_Move;
        break;
    case 'F':
        ReadNumbers(Numbers, &Shot.FOV, 1);
        break;
    case 'Z':
        ReadNumbers(Numbers, &Shot.ZoomRate, 1);
        break;
    case 'V':
    case 'H':
        ReadNumbers(Numbers, Values, 1);
        if (Values[0] != 0.0f)
            Shot.Flags |= Letter == 'V' ? CAMF_V : CAMF_H;
        break;
    default:
        break; // other letters name nothing
    }
}
}

FDialogCamera FDialogEngine::ParseCameraShot(const char* Text)
{
    FDialogCamera Shot;
    for (const char* Colon = std::strchr(Text, ':'); Colon; Colon = std::strchr(Colon + 1, ':'))
    {
        if (Colon > Text)
            ReadItem(Colon[-1], Colon + 1, Shot);
    }
    return Shot;
}
