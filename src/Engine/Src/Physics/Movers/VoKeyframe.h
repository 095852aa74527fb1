// What the keyframe modes (interpolation along points, mover keys) and the mover's key
// operations share.
#pragma once

#include "CoreTypes.h"
#include "VoMath.h"

// Each pass of a keyframe mode spends what is left of the tick on the next segment; a huge
// rate, or a mover refused at the end of its move, leaves time that never shrinks. A call
// stops after this many passes and keeps the state it reached.
inline constexpr int32_t MAX_KEYFRAME_PASSES = 1000;

// A mover's key byte: keys above the last count as the last.
inline constexpr uint8_t LAST_MOVER_KEY = 7;
inline uint8_t ClampedKey(uint8_t Key)
{
    return Key > LAST_MOVER_KEY ? LAST_MOVER_KEY : Key;
}

// Angles add and subtract wrapping in 32 bits, as the keys' sums do.
inline int32_t WrappedSum(int32_t A, int32_t B)
{
    return static_cast<int32_t>(static_cast<uint32_t>(A) + static_cast<uint32_t>(B));
}
inline int32_t WrappedDifference(int32_t A, int32_t B)
{
    return static_cast<int32_t>(static_cast<uint32_t>(A) - static_cast<uint32_t>(B));
}
inline FRotator RotatorSum(const FRotator& A, const FRotator& B)
{
    return FRotator(WrappedSum(A.Pitch, B.Pitch), WrappedSum(A.Yaw, B.Yaw), WrappedSum(A.Roll, B.Roll));
}
inline FRotator RotatorDifference(const FRotator& A, const FRotator& B)
{
    return FRotator(WrappedDifference(A.Pitch, B.Pitch), WrappedDifference(A.Yaw, B.Yaw),
                    WrappedDifference(A.Roll, B.Roll));
}
