/*
 * Reads the name that follows Match in a text and finds that object; Value changes only on
 * success, and NONE succeeds with null.
 */
#include "VoObjBas.h"
#include "VoParse.h"
#include "VoText.h"

UBOOL ParseObject(const char* Stream, const char* Match, UClass* Class, UObject*& Value, UObject* Outer)
{
    char Temp[NAME_SIZE];
    if (!Parse(Stream, Match, Temp, NAME_SIZE))
        return 0;
    if (!appStricmp(Temp, "NONE"))
    {
        Value = nullptr;
        return 1;
    }
    UObject* Found = UObject::FindObject(Class, Outer, Temp, 0);
    if (!Found)
        return 0;
    Value = Found;
    return 1;
}
