// How urgently a pawn is sent to a connection. A walking player pawn is predicted on the other
// side from its last sent copy: the farther that prediction has strayed from where the pawn
// will be when the update arrives, the sooner it goes out.
#include <cstring>

#include "VoPawnClasses.h"

namespace
{
// The sent copy is a block of the pawn's values at the pawn's own offsets, not a C++ object:
// it is read by offset.
class FSentCopy
{
public:
    FSentCopy(const APawn* InPawn, const uint8_t* InValues) : Pawn(InPawn), Values(InValues) {}

    // The sent value of one of the pawn's own members.
    template<class T> T Of(const T& Member) const
    {
        T Value;
        std::memcpy(&Value, Values + (reinterpret_cast<const uint8_t*>(&Member) - reinterpret_cast<const uint8_t*>(Pawn)),
                    sizeof(T));
        return Value;
    }

    UBOOL Bit(const FBoolBit& Bool) const
    {
        uint32_t Word;
        std::memcpy(&Word, Values + Bool.Offset, sizeof(Word));
        return (Word & Bool.Mask) != 0;
    }

private:
    const APawn* Pawn;
    const uint8_t* Values;
};

// Where the actor keeps the two flags the rule compares, found once.
struct FSentFlags
{
    FBoolBit NetOwner;
    FBoolBit Hidden;
};
const FSentFlags& SentFlags()
{
    static constexpr FClassSchema Actor = MakeClassSchema<AActor>();
    static const FSentFlags Flags = {BoolBitNamed(Actor, "bNetOwner"), BoolBitNamed(Actor, "bHidden")};
    return Flags;
}
}

float APawn::ComputeNetPriority(uint8_t* Sent, float Time, float Lag)
{
    if (!bIsPlayer || !Sent || Physics != PHYS_Walking)
        return Time * NetPriority;
    const FSentCopy Copy(this, Sent);
    const FSentFlags& Flags = SentFlags();
    if (Copy.Bit(Flags.NetOwner) || Copy.Of(Weapon) != Weapon || Copy.Bit(Flags.Hidden) != UBOOL(bHidden))
        return Time * NetPriority;
    // Without a ground speed the stray has no measure in seconds of running.
    if (GroundSpeed <= 0.0f)
        return Time * NetPriority;
    const FVector Here = Location + Velocity * static_cast<float>(0.5 * Lag);
    const FVector Predicted = Copy.Of(Location) + Copy.Of(Velocity) * static_cast<float>(Time + 0.5 * Lag);
    const float Stray = (Predicted - Here).Size();
    return NetPriority * static_cast<float>(0.5 * Time + 2.0f * Stray / GroundSpeed);
}
