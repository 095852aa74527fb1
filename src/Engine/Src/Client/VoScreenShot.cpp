// Screenshots: the viewport's drawn frame read back through its render device and written as
// an uncompressed BMP file, rows bottom-up, each padded to whole 4-byte words.
#include "VoClientClasses.h"

#include <cstring>

#include "CoreGlobals.h"
#include "VoFile.h"
#include "VoMem.h"

namespace
{
constexpr int32_t FILE_HEADER_SIZE = 14;
constexpr int32_t INFO_HEADER_SIZE = 40;
constexpr int32_t PIXELS_OFFSET = FILE_HEADER_SIZE + INFO_HEADER_SIZE;
// Devices read back 32-bit pixels (blue, green, red, one more) whatever the depth, so the
// buffer always holds 4 bytes a pixel and a 16-bit file is packed from them here.
constexpr int32_t READ_BYTES_PER_PIXEL = 4;

void PutWord(uint8_t*& At, uint16_t Value)
{
    *At++ = static_cast<uint8_t>(Value);
    *At++ = static_cast<uint8_t>(Value >> 8);
}

void PutLong(uint8_t*& At, uint32_t Value)
{
    PutWord(At, static_cast<uint16_t>(Value));
    PutWord(At, static_cast<uint16_t>(Value >> 16));
}

// The file and info headers of a picture whose rows hold RowBytes each on file.
void WriteHeaders(FArchive& Ar, int32_t SizeX, int32_t SizeY, int32_t BitCount, int32_t RowBytes)
{
    uint8_t Header[PIXELS_OFFSET] = {};
    uint8_t* At = Header;
    PutWord(At, 0x4D42); // "BM"
    PutLong(At, static_cast<uint32_t>(PIXELS_OFFSET + RowBytes * SizeY));
    PutLong(At, 0);
    PutLong(At, PIXELS_OFFSET);
    PutLong(At, INFO_HEADER_SIZE);
    PutLong(At, static_cast<uint32_t>(SizeX));
    PutLong(At, static_cast<uint32_t>(SizeY)); // positive: bottom-up rows
    PutWord(At, 1);
    PutWord(At, static_cast<uint16_t>(BitCount));
    Ar.Serialize(Header, sizeof(Header));
}

// A pixel read back (blue, green, red, one more) as a 16-bit file holds it: five bits each of
// red, green and blue from the top down, the top bit clear, the low byte first.
void PutFivesPixel(uint8_t* At, const uint8_t* Bgrx)
{
    const uint16_t Word = static_cast<uint16_t>((Bgrx[2] >> 3) << 10 | (Bgrx[1] >> 3) << 5 | Bgrx[0] >> 3);
    PutWord(At, Word);
}

// The file of pixels read back, rows bottom-up: 24 bits a pixel when Full, else 16.
void WriteScreenShot(FArchive& Ar, const uint8_t* Pixels, int32_t SizeX, int32_t SizeY, bool Full)
{
    const int32_t FileBytesPerPixel = Full ? 3 : 2;
    const int32_t RowBytes = (SizeX * FileBytesPerPixel + 3) & ~3;
    WriteHeaders(Ar, SizeX, SizeY, Full ? 24 : 16, RowBytes);
    uint8_t* Row = GMem.PushBytes(RowBytes, 4);
    for (int32_t Y = SizeY - 1; Y >= 0; Y--)
    {
        std::memset(Row, 0, RowBytes);
        const uint8_t* Source = Pixels + Y * SizeX * READ_BYTES_PER_PIXEL;
        for (int32_t X = 0; X < SizeX; X++)
        {
            const uint8_t* Pixel = Source + X * READ_BYTES_PER_PIXEL;
            if (Full)
                std::memcpy(Row + X * 3, Pixel, 3);
            else
                PutFivesPixel(Row + X * 2, Pixel);
        }
        Ar.Serialize(Row, RowBytes);
    }
}
}

UBOOL UViewport::SaveScreenShot(const char* Filename, int32_t BitsPerPixel)
{
    FMemoryMark Mark(GMem);
    uint8_t* Pixels = GMem.PushBytes(SizeX * SizeY * READ_BYTES_PER_PIXEL, alignof(FColor));
    RenDev->ReadPixels(reinterpret_cast<FColor*>(Pixels));
    UBOOL Written = 0;
    if (FArchive* Ar = GFileManager->CreateFileWriter(Filename, 0, GNull))
    {
        WriteScreenShot(*Ar, Pixels, SizeX, SizeY, BitsPerPixel != 16);
        Written = Ar->Close();
        delete Ar;
    }
    Mark.Pop();
    return Written;
}
