// The login challenge's answer: three copies of the challenge (shifted right arithmetically,
// shifted left, multiplied) and a fixed word, combined by exclusive-or.
#include "VoChallengeResponse.h"

namespace
{
// Protocol constants: a peer with other values cannot log in.
constexpr int32_t RIGHT_SHIFT = 7;
constexpr int32_t LEFT_SHIFT = 13;
constexpr uint32_t MULTIPLIER = 0x2C9277B5u;
constexpr uint32_t MIX_WORD = 0x5A17C3E9u;
}

int32_t ChallengeResponse(int32_t Challenge)
{
    // The right shift keeps the sign; the left shift and the product wrap in 32 bits.
    const uint32_t Bits = static_cast<uint32_t>(Challenge);
    const uint32_t Right = static_cast<uint32_t>(Challenge >> RIGHT_SHIFT);
    return static_cast<int32_t>(Right ^ (Bits << LEFT_SHIFT) ^ (Bits * MULTIPLIER) ^ MIX_WORD);
}
