// FLIC data for the player's tests: chunks built field by field, and a player that decodes them
// into buffers the test owns.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "Y3DFlic.h"
#include "Y3DFlicStream.h"

inline FBytes Concat(std::initializer_list<FBytes> Parts)
{
    FBytes All;
    for (const FBytes& Part : Parts)
        All.insert(All.end(), Part.begin(), Part.end());
    return All;
}

// A subchunk: its size (header included), its type, its data.
inline FBytes FlicSubchunk(uint16_t Type, const FBytes& Data)
{
    FBytes Bytes;
    PutInt32(Bytes, static_cast<int32_t>(6 + Data.size()));
    PutInt16(Bytes, static_cast<int16_t>(Type));
    return Concat({Bytes, Data});
}

// A top-level chunk of the given type holding the subchunks, after its 16-byte header.
inline FBytes FlicChunk(std::initializer_list<FBytes> Subchunks, uint16_t Type = 0xF1FA)
{
    const FBytes Body = Concat(Subchunks);
    FBytes Bytes;
    PutInt32(Bytes, static_cast<int32_t>(16 + Body.size()));
    PutInt16(Bytes, static_cast<int16_t>(Type));
    PutInt16(Bytes, static_cast<int16_t>(Subchunks.size()));
    Bytes.resize(16);
    return Concat({Bytes, Body});
}

// A player loaded through its archive form, decoding into a frame buffer of `Height` lines
// `Pitch` bytes apart and a palette of 256 four-byte entries, both owned here and filled with
// Background so that untouched bytes show.
struct FFlicPlayer
{
    static constexpr uint8_t Background = 0xEE;

    FFlicPlayer(const FBytes& Data, uint16_t Width, uint16_t Height, int32_t Pitch = 0, uint16_t FrameCount = 1)
        : Pixels(static_cast<size_t>(Pitch ? Pitch : Width) * Height, Background), Palette(1024, Background)
    {
        FY3DMemoryArchive Reader = LoadBytes(FlicStream(FrameCount, Width, Height, Data), Flic);
        EXPECT_FALSE(Reader.IsError());
        Flic.SetBuffers(2, Pixels.data(), Pitch ? Pitch : Width, 2, Palette.data());
    }

    // The pixels of line Y from the buffer's first byte to the end of its pitch.
    FBytes Line(int32_t Y) const
    {
        const auto First = Pixels.begin() + static_cast<ptrdiff_t>(Y) * Flic.Pitch;
        return FBytes(First, First + Flic.Pitch);
    }

    Y3DFLIC Flic;
    FBytes Pixels;
    FBytes Palette;
};
