// The cut of a sprite piece's raster along the line where a node plane crosses the card: the
// lines above the line go whole to the side of the card's top-left corner, the lines below it
// to the side of its bottom-right corner, and the lines between are divided at a column that
// walks down the line in 16.16 fixed point.
#include <algorithm>
#include <cstdint>

#include "Dynamic/VoDynamic.h"
#include "Raster/VoRaster.h"
#include "State/VoRenderMemory.h"

namespace
{
struct FCrossing
{
    float X, Y;
};

// The first two crossings of the card's edges with the plane, the edges taken from the left one
// (corner 3 to 0) clockwise.
int32_t FindCrossings(const FTransformedPoint (&Corners)[4], const float (&D)[4], FCrossing (&Out)[2])
{
    int32_t Count = 0;
    for (int32_t i = 0, a = 3; i < 4 && Count < 2; a = i++)
    {
        if (!(D[a] * D[i] < 0.0f))
            continue;
        const float t = D[a] / (D[a] - D[i]);
        const FTransformedPoint &A = Corners[a], &B = Corners[i];
        Out[Count++] = {A.PixelX + (B.PixelX - A.PixelX) * t, A.PixelY + (B.PixelY - A.PixelY) * t};
    }
    return Count;
}

FSpriteRaster* NewPiece(int32_t First, int32_t End)
{
    return End > First ? FSpriteRaster::New(GRenderItemStack, First, End) : nullptr;
}

void CopyLine(const FSpriteRaster& From, FSpriteRaster* To, int32_t y)
{
    To->Lines()[y - To->FirstLine] = From.Lines()[y - From.FirstLine];
}

// A 16.16 column or step held to 2^40, 2^24 pixels either way: far beyond any line's pair (the
// card lies on the frame), so a held value cuts where the exact one would, and a walk of millions
// of lines cannot overflow.
int64_t HeldFixed(double Value)
{
    constexpr double Limit = 1099511627776.0;
    return static_cast<int64_t>(Value >= Limit ? Limit : Value > -Limit ? Value : -Limit);
}

// The 16.16 column of the line from A to B on the first line of the band and its step a line.
// B lies lines below A when there is a band, so the height is above 0; a nearly level line has a
// slope of millions of pixels a line, which float holds and the column keeps to one end.
void ColumnWalk(const FCrossing& A, const FCrossing& B, int32_t FirstLine, int64_t& Column, int64_t& Step)
{
    const double Height = static_cast<double>(B.Y) - A.Y;
    const float Slope = static_cast<float>((static_cast<double>(B.X) - A.X) * 65536.0 / Height);
    Step = HeldFixed(Slope);
    const float Down = static_cast<float>(FirstLine + 1.0 - A.Y);
    Column = HeldFixed(static_cast<double>(Down * Slope) + static_cast<double>(A.X) * 65536.0);
}
}

bool SplitSpriteRaster(const FSpriteRaster& Raster, const FTransformedPoint (&Corners)[4], const float (&D)[4],
                       FRasterSplit& Out)
{
    FCrossing Cross[2];
    if (FindCrossings(Corners, D, Cross) < 2)
        return false;
    const FCrossing& A = Cross[1].Y < Cross[0].Y ? Cross[1] : Cross[0];
    const FCrossing& B = Cross[1].Y < Cross[0].Y ? Cross[0] : Cross[1];
    const int32_t F = Raster.FirstLine, E = Raster.EndLine;
    // Both ends held to the piece's lines: a line that misses them leaves all of them to one side.
    const int32_t T = std::clamp(appRoundHalfEven(static_cast<double>(A.Y) - 0.5), F, E);
    const int32_t U = std::clamp(appRoundHalfEven(static_cast<double>(B.Y) - 0.5), T, E);

    const bool TopFront = D[0] >= 0.0f, BottomFront = D[2] >= 0.0f;
    FSpriteRaster* Front = NewPiece(TopFront ? F : T, BottomFront ? E : U);
    FSpriteRaster* Back = NewPiece(TopFront ? T : F, BottomFront ? U : E);
    FSpriteRaster* Top = TopFront ? Front : Back;
    FSpriteRaster* Bottom = BottomFront ? Front : Back;
    for (int32_t y = F; y < T; y++)
        CopyLine(Raster, Top, y);
    for (int32_t y = U; y < E; y++)
        CopyLine(Raster, Bottom, y);
    if (T < U)
    {
        FSpriteRaster* RightPart;
        if (B.X >= A.X)
            RightPart = D[1] >= 0.0f ? Front : Back;
        else
            RightPart = TopFront ? Back : Front;
        FSpriteRaster* LeftPart = RightPart == Front ? Back : Front;
        int64_t Column = 0, Step = 0;
        ColumnWalk(A, B, T, Column, Step);
        for (int32_t y = T; y < U; y++, Column += Step)
        {
            const FRasterLine Line = Raster.Lines()[y - F];
            const int16_t Cut =
                static_cast<int16_t>(std::clamp<int64_t>(Column >> 16, Line.X1, std::max(Line.X1, Line.X2)));
            LeftPart->Lines()[y - LeftPart->FirstLine] = {Line.X1, Cut};
            RightPart->Lines()[y - RightPart->FirstLine] = {Cut, Line.X2};
        }
    }
    Out.Front = Front;
    Out.Back = Back;
    return true;
}
