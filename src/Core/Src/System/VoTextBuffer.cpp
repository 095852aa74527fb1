/*
 * Collects text by appending whatever is logged to it, and archives that text with two position
 * fields.
 */
#include "VoTextBuffer.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
VO_ASSERT_OFFSET(UTextBuffer, Pos, 80);
VO_ASSERT_OFFSET(UTextBuffer, TopPos, 84);
VO_ASSERT_OFFSET(UTextBuffer, Text, 88);
#pragma GCC diagnostic pop

void UTextBuffer::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    // This order is the archived layout, following the base object's data.
    Ar << Pos << TopPos << Text;
}

void UTextBuffer::Serialize(const char* V, FName)
{
    Text += V;
}
