// Structure values on the network: vectors, rotators and planes in their compact forms,
// any other structure member by member.
#include <cmath>
#include <cstring>

#include "VoPackageMap.h"
#include "VoProp.h"

namespace
{
// Nearest integer, halves to even; NaN or a value beyond 32 bits gives 0.
int32_t RoundComponent(float Value)
{
    const float Rounded = std::nearbyint(Value);
    // The test is written so that NaN fails it too, and the upper bound is exclusive because
    // 2147483648 is one more than int32_t holds. The cast below is undefined for such values.
    if (!(Rounded >= -2147483648.0f && Rounded < 2147483648.0f))
        return 0;
    return static_cast<int32_t>(Rounded);
}

uint32_t Magnitude(int32_t Value)
{
    // Negating in unsigned arithmetic gives the lowest int32_t its magnitude of 2147483648, where
    // a signed negation would overflow.
    return Value < 0 ? 0u - static_cast<uint32_t>(Value) : static_cast<uint32_t>(Value);
}

// Bits, then each component biased into 2^(Bits + 2).
void SerializeCompressedVector(FArchive& Ar, float* Components)
{
    int32_t Whole[3];
    uint32_t Largest = 0;
    for (int32_t i = 0; i < 3; i++)
    {
        Whole[i] = RoundComponent(Components[i]);
        Largest = Magnitude(Whole[i]) > Largest ? Magnitude(Whole[i]) : Largest;
    }
    // The widest component sets the width for all three. For 5, -3 and 0 Largest is 5, the
    // logarithm of 6 rounds up to 3 and Bits becomes 2. Bias is then 8 and Max 16, so 13, 5 and 8
    // are sent.
    uint32_t Bits = appCeilLogTwo(Largest == 0xFFFFFFFFu ? Largest : Largest + 1);
    Bits = (Bits < 1 ? 1 : Bits > 16 ? 16 : Bits) - 1;
    // Loading replaces Bits with the sender's number, so Bias and Max have to be worked out after
    // this call.
    Ar.SerializeInt(Bits, 16);
    const int32_t Bias = 1 << (Bits + 1);
    const uint32_t Max = 1u << (Bits + 2);
    for (int32_t i = 0; i < 3; i++)
    {
        uint32_t Biased = static_cast<uint32_t>(Whole[i] + Bias);
        Ar.SerializeInt(Biased, Max);
        if (Ar.IsLoading())
            Components[i] = static_cast<float>(static_cast<int32_t>(Biased) - Bias);
    }
}

// Only the second byte of each of Pitch, Yaw and Roll travels, behind a bit saying it is not 0.
void SerializeCompressedRotator(FArchive& Ar, int32_t* Components)
{
    for (int32_t i = 0; i < 3; i++)
    {
        // The low byte is dropped: 0x1234 travels as 0x12 and arrives as 0x1200.
        uint8_t Byte = static_cast<uint8_t>((Components[i] >> 8) & 0xFF);
        uint8_t Present = Byte != 0;
        Ar.SerializeBits(&Present, 1);
        if (Present)
            Ar << Byte;
        if (Ar.IsLoading())
            Components[i] = Present ? Byte << 8 : 0;
    }
}

void SerializeCompressedPlane(FArchive& Ar, float* Components)
{
    for (int32_t i = 0; i < 4; i++)
    {
        // Fractions are lost: 100.4 arrives as 100.
        int16_t Whole = static_cast<int16_t>(RoundComponent(Components[i]));
        Ar << Whole;
        if (Ar.IsLoading())
            Components[i] = Whole;
    }
}
}

UBOOL UStructProperty::NetSerializeItem(FArchive& Ar, UPackageMap* Map, void* Value)
{
    const FName StructName = Struct->GetFName();
    if (StructName == NAME_Vector)
    {
        float Components[3];
        // One path serves both directions: the helper changes Components when loading, and writing
        // them back after a save stores the same bytes.
        std::memcpy(Components, Value, sizeof(Components));
        SerializeCompressedVector(Ar, Components);
        std::memcpy(Value, Components, sizeof(Components));
        return 1;
    }
    if (StructName == NAME_Rotator)
    {
        int32_t Components[3];
        std::memcpy(Components, Value, sizeof(Components));
        SerializeCompressedRotator(Ar, Components);
        std::memcpy(Value, Components, sizeof(Components));
        return 1;
    }
    if (StructName == NAME_Plane)
    {
        float Components[4];
        std::memcpy(Components, Value, sizeof(Components));
        SerializeCompressedPlane(Ar, Components);
        std::memcpy(Value, Components, sizeof(Components));
        return 1;
    }
    // Members carry no tag, so both ends must walk them in the same order: the structure's own
    // first, then those of its parents.
    for (UStruct* Level = Struct; Level; Level = Level->GetSuperStruct())
    {
        for (UField* Field = Level->Children; Field; Field = Field->Next)
        {
            UProperty* Member = Cast<UProperty>(Field);
            // A member the package map has no index for is left out, and its memory stays
            // untouched on loading.
            if (!Member || Map->ObjectToIndex(Member) == -1)
                continue;
            for (int32_t i = 0; i < Member->ArrayDim; i++)
                Member->NetSerializeItem(Ar, Map, static_cast<uint8_t*>(Value) + Member->Offset + i * Member->ElementSize);
        }
    }
    return 1;
}
