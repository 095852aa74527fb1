// The answer to a master server's challenge: the challenge's first six bytes through a
// stream cipher keyed with the game key, in Base64. The key is a setting ("GameKey" of the
// main ini's section "IpDrv.InternetLink"), six characters; without one the game's own holds.
#include <cstring>
#include <utility>

#include "VoConfig.h"
#include "VoIpDrvClasses.h"

namespace
{
constexpr int32_t BLOCK_SIZE = 6;
constexpr int32_t KEY_SIZE = 6;
constexpr int32_t STATE_SIZE = 256;

// The game's key, in its two pieces.
FString DefaultGameKey()
{
    return FString("Tarv") + "ex";
}

FString GameKey()
{
    FString Key;
    if (GConfig && GConfig->GetString("IpDrv.InternetLink", "GameKey", Key) && Key.Len() == KEY_SIZE)
        return Key;
    return DefaultGameKey();
}

// The RC4 stream, but for the step of i, which advances by the plain byte plus one.
void Encrypt(uint8_t (&Block)[BLOCK_SIZE], const char* Key)
{
    uint8_t State[STATE_SIZE];
    for (int32_t i = 0; i < STATE_SIZE; i++)
        State[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (int32_t i = 0; i < STATE_SIZE; i++)
    {
        j = static_cast<uint8_t>(j + State[i] + static_cast<uint8_t>(Key[i % KEY_SIZE]));
        std::swap(State[i], State[j]);
    }
    uint8_t i = 0;
    j = 0;
    for (uint8_t& Byte : Block)
    {
        i = static_cast<uint8_t>(i + Byte + 1);
        j = static_cast<uint8_t>(j + State[i]);
        std::swap(State[i], State[j]);
        Byte ^= State[static_cast<uint8_t>(State[i] + State[j])];
    }
}

FString Base64(const uint8_t (&Block)[BLOCK_SIZE])
{
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    char Text[BLOCK_SIZE / 3 * 4 + 1] = {};
    for (int32_t In = 0, Out = 0; In < BLOCK_SIZE; In += 3, Out += 4)
    {
        const uint32_t Group = (Block[In] << 16) | (Block[In + 1] << 8) | Block[In + 2];
        for (int32_t k = 0; k < 4; k++)
            Text[Out + k] = ALPHABET[(Group >> (18 - 6 * k)) & 0x3F];
    }
    return FString(Text);
}
} // namespace

// A challenge shorter than the block leaves the rest of it zero.
FString ComputeValidation(const char* Challenge)
{
    uint8_t Block[BLOCK_SIZE] = {};
    std::memcpy(Block, Challenge, strnlen(Challenge, BLOCK_SIZE));
    const FString Key = GameKey();
    Encrypt(Block, *Key);
    return Base64(Block);
}
