// Upload memory's arithmetic: where an allocation lands in a chunk and how large a new chunk is.
// A frame's vertices, indices and texture uploads are bumped into persistently mapped chunks;
// chunks are kept for later frames and emptied by every frame wait.
#pragma once

#include <cstdint>

// Chunks are made in multiples of this.
inline constexpr uint64_t UPLOAD_CHUNK_BYTES = 4u << 20;

// Used rounded up to a multiple of Alignment (a power of two).
inline uint64_t UploadOffset(uint64_t Used, uint32_t Alignment)
{
    return (Used + Alignment - 1) & ~uint64_t(Alignment - 1);
}

// A new chunk for a request of Size bytes: 4 MiB, or Size rounded up to a multiple of 4 MiB.
inline uint64_t UploadChunkBytes(uint64_t Size)
{
    const uint64_t Rounded = (Size + UPLOAD_CHUNK_BYTES - 1) / UPLOAD_CHUNK_BYTES * UPLOAD_CHUNK_BYTES;
    return Rounded > UPLOAD_CHUNK_BYTES ? Rounded : UPLOAD_CHUNK_BYTES;
}
