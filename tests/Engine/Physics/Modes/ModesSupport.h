// Movers for the tests of the flying, swimming, surface-walking, sliding and trailing modes:
// recording pawns placed where the test puts them, in the mode it names, with the speeds of a
// common creature.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "../WalkSupport.h"

// A pawn of T at Location in the mode, with the walkers' speeds; nothing drops it to a floor.
template<class T> T* SpawnModePawn(FPhysicsLevel& Map, const FVector& Location, uint8_t Physics)
{
    T* Pawn = SpawnSolid<T>(Map, Location, Physics);
    GiveWalkerSpeeds(Pawn);
    Pawn->WaterSpeed = 200.0f;
    return Pawn;
}

// How many lines of Text Physics (a call that moves actors) logs.
template<class F> int64_t LogLinesOf(const std::string& Text, F Physics)
{
    const std::vector<std::string> Texts = LogTextsOf(Physics);
    return std::count(Texts.begin(), Texts.end(), Text);
}

inline bool IsFinite(const FVector& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}
