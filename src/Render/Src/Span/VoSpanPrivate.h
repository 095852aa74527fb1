// What the span buffer operations share: taking runs from a stack and building a line's list
// at its tail.
#pragma once

#include <new>

#include "VoSpanBuffer.h"

inline FSpan* NewSpan(FMemoryStack& Memory, int32_t Left, int32_t Right, FSpan* Next)
{
    return new (Memory.PushBytes(sizeof(FSpan), alignof(FSpan)))
        FSpan{static_cast<int16_t>(Left), static_cast<int16_t>(Right), Next};
}

// Appends runs to one line of a buffer, counting them in the buffer.
class FLineAppender
{
public:
    FLineAppender(FSpanBuffer& InBuffer, int32_t Line)
        : Buffer(InBuffer), Tail(&InBuffer.LineHeads[Line - InBuffer.FirstLine])
    {
        *Tail = nullptr;
    }

    void Append(int32_t Left, int32_t Right)
    {
        *Tail = NewSpan(*Buffer.Memory, Left, Right, nullptr);
        Tail = &(*Tail)->Next;
        Buffer.SpanCount++;
    }

private:
    FSpanBuffer& Buffer;
    FSpan** Tail;
};
