// Text and number natives of the actor family: the names put into a kill message, and a power.
#include <cmath>

#include "VoActor.h"
#include "VoEngineNatives.h"
#include "VoInfoClasses.h"
#include "VoText.h"

namespace
{
// Text with its first Marker replaced by Name; unchanged when it holds none.
FString ReplaceFirst(const FString& Text, const char* Marker, const FString& Name)
{
    const int32_t At = Text.InStr(Marker);
    if (At < 0)
        return Text;
    const int32_t After = At + appStrlen(Marker);
    return Text.Left(At) + Name + Text.Right(Text.Len() - After);
}
}

// The first "%k", "%o" and "%w" become the killer's, the victim's and the weapon's names. A
// message without one of the markers keeps its text, so the others are still filled in.
VO_ENGINE_NATIVE(AGameInfo, ParseKillMessage)
{
    P_GET_STR(KillerName);
    P_GET_STR(VictimName);
    P_GET_STR(WeaponName);
    P_GET_STR(DeathMessage);
    P_FINISH;
    FString Message = ReplaceFirst(DeathMessage, "%k", KillerName);
    Message = ReplaceFirst(Message, "%o", VictimName);
    *static_cast<FString*>(Result) = ReplaceFirst(Message, "%w", WeaponName);
}

// A raised to the power B, computed in double precision.
VO_ENGINE_NATIVE(AActor, Power)
{
    P_GET_FLOAT(A);
    P_GET_FLOAT(B);
    P_FINISH;
    *static_cast<float*>(Result) = static_cast<float>(std::pow(static_cast<double>(A), static_cast<double>(B)));
}
