// The choice of keys around a time, shared by every key list of the library.
#pragma once

#include "Y3DArray.h"
#include "Y3DVector.h"

// End modes of an animation.
inline constexpr int32_t Y3DEND_Loop = 1;
inline constexpr int32_t Y3DEND_Hold = 2;

// Keys Prev and Next blended by Fraction; Prev alone when Blend is false.
struct FY3DKeyChoice
{
    int32_t Prev = 0;
    int32_t Next = 0;
    float Fraction = 0.0f;
    bool Blend = false;
};

// The keys of a list of Count keys (Count > 0) at time T. A constant list, a single key and a
// time before the first key give key 0; from the last key's time on, holding gives the last
// key and any other end mode the first. In between, key i - 1 blends toward key i, or toward
// key 0 when looping past the second-to-last key (the last key only marks the loop's end).
template<class TKey> FY3DKeyChoice Y3DChooseKeys(const Y3DTARRAY<TKey>& Keys, bool Constant, int32_t EndMode, float T)
{
    FY3DKeyChoice Choice;
    const int32_t Count = Keys.Count;
    if (Count == 1 || Constant || T < Keys[0].Time)
        return Choice;
    if (T >= Keys[Count - 1].Time)
    {
        Choice.Prev = Choice.Next = EndMode == Y3DEND_Hold ? Count - 1 : 0;
        return Choice;
    }
    int32_t i = 1;
    while (Keys[i].Time <= T)
        i++;
    Choice.Prev = i - 1;
    Choice.Next = EndMode == Y3DEND_Loop && i == Count - 1 ? 0 : i;
    Choice.Fraction = (T - Keys[i - 1].Time) / (Keys[i].Time - Keys[i - 1].Time);
    Choice.Blend = true;
    return Choice;
}

inline Y3DVECT3 Y3DLerp(const Y3DVECT3& A, const Y3DVECT3& B, float F)
{
    return {(1.0f - F) * A.x + F * B.x, (1.0f - F) * A.y + F * B.y, (1.0f - F) * A.z + F * B.z};
}

// The share of the remaining tween that one update covers; a zero span counts as the whole.
inline float Y3DTweenShare(float Done, float Span)
{
    return Span == 0.0f ? 1.0f : Done / Span;
}
