// The pen of a fire texture: the pointer places sparks of the chosen type with the pen's
// arguments, draws lines of them, finishes lightning lines and erases with the right button.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "VoFireClasses.h"
#include "VoFireTexture.h"
#include "VoFractalTables.h"

// Turns pointer events into changes of a fire texture's spark list. A click or move reaches
// PaintSparks, which compares it with the last event kept here, then adds sparks, stretches or
// closes a lightning line, or erases. AddSpark packs the pen settings into the four argument bytes
// in the form that the spark's type reads each frame. The last event is shared by all fire
// textures and must be stored only after the comparisons are done.
FFirePointer GFirePointer;

namespace
{
constexpr int32_t LEFT_BUTTON = 1;
constexpr int32_t RIGHT_BUTTON = 2;
constexpr int32_t ERASE_DISTANCE = 12;

// Keeps the low eight bits, so -1 becomes 255 and reads as -1 again once cast to int8_t.
uint8_t Byte(int32_t Value)
{
    return static_cast<uint8_t>(Value);
}
}

void UFireTexture::AddSpark(int32_t X, int32_t Y)
{
    if (X < 0 || Y < 0 || X >= USize || Y >= VSize || NumSparks >= SparksLimit || NumSparks >= Sparks.Num())
        return;
    FSpark& S = Sparks(NumSparks++);
    S.Type = SparkType;
    S.X = Byte(X);
    S.Y = Byte(Y);
    S.Heat = PenHeat;
    switch (SparkType)
    {
    case 1:
        S.A = PenSize;
        S.B = PenSize2;
        break;
    case 2:
        // DrawPhase moves by PenRate each frame, as this spark's heat will, so sparks placed in
        // different frames stay in step while PenRate is unchanged. PlacePhase sets neighbours
        // apart: with PenPhase 16, each starts 16 hotter than the one before.
        S.Heat = Byte(DrawPhase + PlacePhase);
        PlacePhase = Byte(PlacePhase + PenPhase);
        S.D = PenRate;
        break;
    case 3:
        S.Heat = FractalRand();
        S.D = PenRate;
        S.C = Byte(255 - PenHeat);
        break;
    case 7:
    case 8:
    case 16:
    case 27:
        S.C = PenSize;
        break;
    case 9:
    case 10:
    {
        int32_t Size = PenSize;
        int32_t Drift = PenDriftX - 128;
        // While dragging, the swing's centre stays at PressX + PenSize / 2. Pressed at 100 with
        // size 40, the centre is 120: at X 110 the span is 20, covering 110 to 130. At X 130 it is
        // -20, so the spark moves back to 110 with size 20 and turns the other way.
        if (PenCopies > 0 && PressX != 0)
        {
            const int32_t Span = PenSize + 2 * PressX - 2 * X;
            if (Span >= 0)
                Size = Span;
            else
            {
                Size = -Span;
                S.X = Byte(X - Size);
                Drift = 256 - Drift;
            }
        }
        S.A = Byte(FrameCount * PenRate + PenPhase);
        S.B = Byte(Size);
        S.D = Byte(Drift);
        AddCompanions(S);
        break;
    }
    case 11:
        S.Heat = PenSize;
        S.A = PenPhase;
        S.B = PenRate;
        S.C = Byte(PenDriftX - 128);
        S.D = Byte(PenDriftY - 128);
        // A zero step on one axis picks a type that swings on the other axis alone. With both zero
        // the second test wins, giving type 29.
        if (S.C == 0)
            S.Type = 30;
        if (S.D == 0)
            S.Type = 29;
        break;
    case 12:
        S.A = Byte(FrameCount * PenRate + PenPhase);
        S.B = PenSize;
        S.D = Byte(PenDriftX - 128);
        break;
    case 13:
    case 14:
        S.A = Byte(PenDriftX + 128);
        S.B = Byte(127 - PenDriftY);
        // Heat lost per frame by each child: size 50 gives 5. The added 1 keeps size 0 from
        // dividing by zero.
        S.D = Byte(255 / (PenSize + 1));
        break;
    case 15:
        S.A = 128;
        S.B = PenSize;
        S.C = 128;
        S.D = Byte(255 - PenArea);
        break;
    case 17:
        S.C = PenArea;
        break;
    case 21:
        S.C = PenArea;
        [[fallthrough]];
    case 20:
        S.A = Byte(PenDriftX + 128);
        S.B = Byte(127 - PenDriftY);
        // Children start at this heat and gain 4 a frame until 250, so a larger PenSize starts
        // them lower and they live longer.
        S.D = Byte(255 - PenSize);
        break;
    case 22:
        S.A = PenHeat;
        HasHoldSparks = 1;
        break;
    case 23:
    case 24:
        // This may take S off the list again, so nothing may be written to S afterwards.
        AddLinePoint(X, Y);
        break;
    case 25:
        S.C = PenSize > 8 ? PenSize : 8;
        S.D = 96;
        break;
    case 26:
        S.A = PenPhase;
        S.B = PenSize;
        S.C = PenRate;
        S.D = Byte(255 - PenArea);
        break;
    case 28:
        S.A = PenPhase;
        S.B = 128;
        S.C = 128;
        S.D = PenRate;
        break;
    default:
        break;
    }
}

void UFireTexture::AddCompanions(const FSpark& First)
{
    static constexpr uint8_t Phases[3][3] = {{128}, {85, 170}, {64, 128, 192}};
    if (PenCopies < 2 || PenCopies > 4)
        return;
    const int32_t Count = PenCopies - 1;
    if (NumSparks + Count > SparksLimit || NumSparks + Count > Sparks.Num())
        return;
    for (int32_t i = 0; i < Count; i++)
    {
        FSpark& Copy = Sparks(NumSparks++);
        Copy = First;
        Copy.Heat = PenHeat;
        // Wraps as angles do: a first angle of 200 with offset 85 gives 29.
        Copy.A = Byte(First.A + Phases[Count - 1][i]);
    }
}

void UFireTexture::AddLinePoint(int32_t X, int32_t Y)
{
    // The spark just appended is the newest; an open line of its type lies before it.
    const int32_t Newest = NumSparks - 1;
    for (int32_t i = Newest - 1; i >= 0; i--)
    {
        FSpark& Open = Sparks(i);
        // D of 0 is the mark of an open line.
        if (Open.Type != Sparks(Newest).Type || Open.D != 0)
            continue;
        NumSparks--;
        Open.X = Byte(GFirePointer.LineStartX);
        Open.Y = Byte(GFirePointer.LineStartY);
        Open.A = EncodeLightning(X - GFirePointer.LineStartX);
        Open.B = EncodeLightning(Y - GFirePointer.LineStartY);
        // A line without length gets heat 0, which RunSpark skips. The OR with 3 keeps any other
        // line above 0, even with PenHeat 0.
        Open.Heat = Open.A == 0 && Open.B == 0 ? 0 : Byte(PenHeat | 3);
        return;
    }
    GFirePointer.LineStartX = X;
    GFirePointer.LineStartY = Y;
    Sparks(Newest).D = 0;
    Sparks(Newest).Heat = 0;
}

void UFireTexture::FinishLine()
{
    for (int32_t i = NumSparks - 1; i >= 0; i--)
    {
        FSpark& Spark = Sparks(i);
        if ((Spark.Type == 23 || Spark.Type == 24) && Spark.D == 0)
        {
            // PenRate 0 is raised to 1, or the line would still count as open.
            Spark.D = PenRate ? PenRate : 1;
            return;
        }
    }
}

void UFireTexture::EraseSparksNear(int32_t X, int32_t Y)
{
    for (int32_t i = 0; i < NumSparks; i++)
    {
        // City-block distance, so the erased area is a diamond: from (100, 100), a spark at (106,
        // 106) goes and one at (107, 106) stays.
        if (std::abs(X - Sparks(i).X) + std::abs(Y - Sparks(i).Y) <= ERASE_DISTANCE)
            RemoveSpark(i);
    }
}

void UFireTexture::PaintSparks(int32_t X, int32_t Y, int32_t Buttons)
{
    FFirePointer& Last = GFirePointer;
    const bool Left = Buttons & LEFT_BUTTON;
    const bool Right = Buttons & RIGHT_BUTTON;
    const bool Moved = X != Last.X || Y != Last.Y;
    if (Left && !Last.Left)
    {
        PressX = Byte(X);
        PressY = Byte(Y);
        AddSpark(X, Y);
    }
    else if (!Left && Last.Left)
    {
        PressX = PressY = 0;
        FinishLine();
    }
    else if (Left && Moved)
    {
        // Types 0 to 3 are joined into an unbroken stroke; other types get one spark per move.
        if (SparkType <= 3)
        {
            // Bresenham from the last position, (X, Y) itself left out.
            const int32_t DX = std::abs(X - Last.X), DY = std::abs(Y - Last.Y);
            const int32_t StepX = X > Last.X ? 1 : -1, StepY = Y > Last.Y ? 1 : -1;
            const int32_t Steps = std::max(DX, DY);
            int32_t PX = Last.X, PY = Last.Y;
            // For a move of 5 by 2 the error starts at -2, and the points are (0,0), (1,1), (2,1),
            // (3,1) and (4,2). The end point is placed by the next move.
            int32_t Error = (DX > DY ? -DX : -DY) / 2;
            for (int32_t i = 0; i < Steps; i++)
            {
                AddSpark(PX, PY);
                Error += DX > DY ? DY : DX;
                if (DX > DY)
                    PX += StepX;
                else
                    PY += StepY;
                if (Error >= 0)
                {
                    Error -= DX > DY ? DX : DY;
                    if (DX > DY)
                        PY += StepY;
                    else
                        PX += StepX;
                }
            }
        }
        else
            AddSpark(X, Y);
    }
    else if (Left || Moved)
        FinishLine();
    if (Right && (Moved || !Last.Right))
        EraseSparksNear(X, Y);
    Last.X = X;
    Last.Y = Y;
    Last.Left = Left;
    Last.Right = Right;
}

void UFireTexture::PointerClick(int32_t Buttons, float X, float Y)
{
    PaintSparks(static_cast<int32_t>(std::lround(X)), static_cast<int32_t>(std::lround(Y)), Buttons);
    // Texel wraps a position outside the texture, where AddSpark rejects it.
    Texel(static_cast<int32_t>(X), static_cast<int32_t>(Y)) = 255;
}

void UFireTexture::PointerMove(int32_t Buttons, float X, float Y)
{
    PaintSparks(static_cast<int32_t>(std::lround(X)), static_cast<int32_t>(std::lround(Y)), Buttons);
    const auto Column = static_cast<int32_t>(X);
    const auto Row = static_cast<int32_t>(Y);
    for (int32_t U = Column - 1; U <= Column + 1; U++)
        Texel(U, Row) = 255;
}
