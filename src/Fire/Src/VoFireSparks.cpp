// The sparks of a fire texture: what each type does every frame, the children they spawn,
// their drift and the lightning bolts. All byte arithmetic wraps at 256.
#include <algorithm>

#include "VoFireClasses.h"
#include "VoFireTexture.h"
#include "VoFractalTables.h"

namespace
{
// Runs the per-frame behaviour of sparks and draws them as heat values into mip 0. RedrawSparks
// walks the list and RunSpark switches on the type: emitters spawn children at the end of the
// list, swinging types plot a point from the sine tables, and children move, fade and remove
// themselves. Lightning types draw a whole bolt through DrawLightning. All of them share one
// random sequence, so adding, dropping or reordering a FractalRand call changes every spark that
// runs after it.
uint8_t Sin(int32_t i)
{
    return GFractal.SinTab[i & 255];
}
uint8_t Bright(int32_t i)
{
    return GFractal.SinTabBright[i & 255];
}
int8_t SinSigned(int32_t i)
{
    return GFractal.SinTabSigned[i & 255];
}
// R x Scale / 256 as an unsigned multiply.
uint8_t Scaled(uint8_t R, uint8_t Scale)
{
    // For a nonzero Scale the result is 0 to Scale - 1: R 128 with Scale 40 gives 20.
    return static_cast<uint8_t>((R * Scale) >> 8);
}
uint8_t Add(uint8_t A, int32_t B)
{
    // B may be negative: 3 and -5 give 254. The fade tests below rely on this wrap to notice that
    // a heat has passed zero.
    return static_cast<uint8_t>(A + B);
}
// The signed displacement of a coded lightning component: even positive, odd negative.
int32_t Decode(uint8_t Code)
{
    return Code & 1 ? -Code : Code;
}
}

FSpark* UFireTexture::Spawn()
{
    if (NumSparks >= SparksLimit || NumSparks >= Sparks.Num())
        return nullptr;
    return &Sparks(NumSparks++);
}

namespace
{
// One axis of a drift: a step towards the sign of V, with a chance of |V| in 128.
int32_t DriftStep(int8_t V)
{
    // Drawn even when V is 0, so each axis takes exactly one random number.
    const uint8_t R = FractalRand();
    if (V < 0 && (R & 127) < -V)
        return -1;
    if (V >= 0 && (R & 127) < V)
        return 1;
    return 0;
}
}

void UFireTexture::Drift(FSpark& Spark, int8_t DX, int8_t DY)
{
    Spark.X = static_cast<uint8_t>((Spark.X + DriftStep(DX)) & UMask);
    Spark.Y = static_cast<uint8_t>((Spark.Y + DriftStep(DY)) & VMask);
}

void UFireTexture::Jitter(FSpark& Spark)
{
    // Separate variables fix the order of the two draws, which a single expression would leave to
    // the compiler.
    const uint8_t FirstX = FractalRand();
    const uint8_t SecondX = FractalRand();
    Spark.X = static_cast<uint8_t>((Spark.X + (SecondX & 7) - (FirstX & 7)) & UMask);
    const uint8_t FirstY = FractalRand();
    const uint8_t SecondY = FractalRand();
    Spark.Y = static_cast<uint8_t>((Spark.Y + (SecondY & 7) - (FirstY & 7)) & VMask);
}

void UFireTexture::OddJitter(FSpark& Spark)
{
    if (FractalRand() & 1)
        Spark.X = static_cast<uint8_t>((Spark.X + (FractalRand() & 15) - 7) & UMask);
    if (FractalRand() & 1)
        Spark.Y = static_cast<uint8_t>((Spark.Y + (FractalRand() & 15) - 7) & VMask);
}

void UFireTexture::RedrawSparks()
{
    DrawPhase = static_cast<uint8_t>(DrawPhase + PenRate);
    FrameCount++;
    // Sparks spawned in this pass run in it too: the count is read anew each time.
    for (int32_t i = 0; i < NumSparks; i++)
        RunSpark(i);
}

void UFireTexture::RunSpark(int32_t Index)
{
    // This reference stays valid while children are spawned, because Spawn only takes slots the
    // array already has and never grows it.
    FSpark& S = Sparks(Index);
    // Where a spawned child lands: (X + R AND 31, Y + R AND 31), wrapped.
    auto Near = [&](FSpark& Child) {
        Child.X = static_cast<uint8_t>((S.X + (FractalRand() & 31)) & UMask);
        Child.Y = static_cast<uint8_t>((S.Y + (FractalRand() & 31)) & VMask);
    };
    auto Spread = [&](FSpark& Child, uint8_t Reach) {
        Child.X = static_cast<uint8_t>((S.X + Scaled(FractalRand(), Reach)) & UMask);
        Child.Y = static_cast<uint8_t>((S.Y + Scaled(FractalRand(), Reach)) & VMask);
    };
    auto Child = [&](uint8_t Type) -> FSpark* {
        FSpark* New = Spawn();
        if (New)
            New->Type = Type;
        return New;
    };
    auto At = [&](FSpark& New) {
        New.X = S.X;
        New.Y = S.Y;
        New.Heat = S.Heat;
    };
    // S may name a different spark after this, so each use returns at once.
    auto Remove = [&] { RemoveSpark(Index); };
    switch (S.Type)
    {
    case 0:
        Texel(S.X, S.Y) = FractalRand();
        break;
    case 1:
    {
        const uint8_t X = Add(S.X, Scaled(FractalRand(), S.A));
        const uint8_t Y = Add(S.Y, Scaled(FractalRand(), S.B));
        Texel(X, Y) = S.Heat;
        break;
    }
    case 2:
        Texel(S.X, S.Y) = S.Heat;
        S.Heat = Add(S.Heat, S.D);
        break;
    case 3:
        // C is 255 less the pen's heat: heat 200 gives 55, so the spark shows while its own heat
        // is 56 to 255.
        if (S.Heat > S.C)
            Texel(S.X, S.Y) = S.Heat;
        // Each cycle restarts at a random heat, so its length varies and the flicker does not
        // repeat evenly.
        if (S.Heat + S.D > 255)
            S.Heat = FractalRand();
        else
            S.Heat = Add(S.Heat, S.D);
        break;
    case 4:
        // The room test comes first, so a full list uses up no random number here.
        if (NumSparks < SparksLimit && FractalRand() < 128)
            if (FSpark* New = Child(32))
            {
                At(*New);
                New->A = FractalRand();
                New->B = FractalRand();
                New->C = S.C;
                New->D = S.D;
            }
        break;
    case 5:
        if (NumSparks < SparksLimit && FractalRand() < 128)
            if (FSpark* New = Child(33))
            {
                At(*New);
                New->A = static_cast<uint8_t>((FractalRand() & 127) - 63);
                // 129 reads as -127, a step up in 127 of 128 frames.
                New->B = 129;
                New->D = 2;
            }
        break;
    case 6:
    case 7:
    case 8:
        if (NumSparks < SparksLimit && FractalRand() < 64)
            if (FSpark* New = Child(34))
            {
                At(*New);
                const uint8_t R = FractalRand();
                // As signed drifts these are -63 to 64 for type 6, 63 to 126 (rightwards) for type
                // 7, and -128 to -65 (leftwards) for type 8.
                New->A = static_cast<uint8_t>(S.Type == 6   ? (R & 127) - 63
                                              : S.Type == 7 ? (R & 63) + 63
                                                            : (R & 63) | 128);
                // 227 reads as -29, a gentle rise that type 34 then turns into a fall.
                New->B = S.Type == 6 ? 0 : 227;
                New->C = S.Type == 6 ? 50 : S.C;
            }
        break;
    case 9:
    case 10:
        // Type 10 is drawn only for angles 192 to 255 and 0 to 63, half of the turn. The sum is
        // capped at 255, as a wrapped value would show a dark texel at the brightest point.
        if (S.Type == 9 || ((S.A + 64) & 255) < 128)
            Texel(Add(S.X, Scaled(Sin(S.A), S.B)), S.Y) = static_cast<uint8_t>(std::min(Sin(S.A + 64) + S.Heat, 255));
        S.A = Add(S.A, S.D);
        break;
    case 11:
        Texel(Add(S.X, Scaled(Sin(S.A), S.Heat)), Add(S.Y, Scaled(Sin(S.B), S.Heat))) = Bright(S.A + 64);
        S.A = Add(S.A, S.C);
        S.B = Add(S.B, S.D);
        break;
    case 12:
        Texel(S.X, Add(S.Y, Scaled(Sin(S.A), S.B))) = static_cast<uint8_t>(std::min(Sin(S.A + 64) + S.Heat, 255));
        S.A = Add(S.A, S.D);
        break;
    case 13:
    case 14:
        if (NumSparks < SparksLimit && FractalRand() < 64)
            if (FSpark* New = Child(S.Type == 13 ? 33 : 42))
            {
                At(*New);
                New->A = S.A;
                New->B = S.B;
                New->D = S.D;
            }
        break;
    case 15:
    case 20:
        // No chance test here: a child comes every frame while there is room.
        if (FSpark* New = Child(S.Type == 15 ? 39 : 37))
        {
            Near(*New);
            if (S.Type == 15)
            {
                New->Heat = S.Heat;
                New->A = 0;
                // Type 39 reads A and B as the low and high byte of one angle, so the emitter's A
                // becomes the child's heading.
                New->B = S.A;
                New->C = S.B;
                New->D = S.D;
                // The pen sets C to 128, half a turn, so successive children leave in opposite
                // directions.
                S.A = Add(S.A, S.C);
            }
            else
            {
                New->A = S.A;
                New->B = S.B;
                New->C = S.D;
            }
        }
        Jitter(S);
        break;
    case 16:
    case 27:
        if (FractalRand() < 20 && NumSparks < SparksLimit)
            if (FSpark* New = Child(S.Type == 16 ? 38 : 43))
            {
                Near(*New);
                New->Heat = S.Heat;
                New->A = FractalRand();
                if (S.Type == 16)
                    New->B = FractalRand();
                New->C = S.C;
                if (S.Type == 27)
                    New->D = FractalRand();
            }
        OddJitter(S);
        break;
    case 17:
        if (NumSparks < SparksLimit && FractalRand() < 128)
            if (FSpark* New = Child(35))
            {
                Spread(*New, S.C);
                // Gives -127 to 128, and 128 wraps to -128 as a signed byte, so the sideways drift
                // goes either way.
                New->A = static_cast<uint8_t>(FractalRand() - 127);
                New->B = 129;
                New->C = 255;
            }
        break;
    case 18:
    case 19:
        if (FSpark* New = Child(S.Type == 18 ? 35 : 36))
        {
            Near(*New);
            New->A = static_cast<uint8_t>(S.Type == 18 ? FractalRand() - 127 : (FractalRand() & 31) - 15);
            New->B = 129;
            New->C = S.Type == 18 ? 255 : 0;
        }
        OddJitter(S);
        break;
    case 21:
        if (FSpark* New = Child(37))
        {
            Spread(*New, S.C);
            New->A = S.A;
            New->B = S.B;
            New->C = S.D;
        }
        break;
    case 22:
        Texel(S.X, S.Y) = S.B;
        break;
    case 23:
    case 24:
        if (S.Heat == 0)
            break;
        if (S.C != 0)
        {
            // C counts the frames left in a flash. Once it is 0, a random number of at least D
            // starts a new one of 0, 1, 4 or 5 frames. An open line has D 0 and so passes that
            // test every time.
            S.C--;
            DrawLightning(S.X, S.Y, S.A, S.B, S.Heat, S.Type == 23 ? S.Heat : S.Heat / 8);
        }
        else if (FractalRand() >= S.D)
            S.C = static_cast<uint8_t>((FractalRand() + 1) & 5);
        break;
    case 25:
        if (FractalRand() >= S.D)
        {
            const uint8_t R = FractalRand();
            const int32_t DX = Scaled(Sin(R), S.C) - S.C / 2;
            const int32_t DY = Scaled(Sin(R + 64), S.C) - S.C / 2;
            // A displacement of 0 is coded as 1, one texel back, so the bolt always has some
            // length.
            DrawLightning(S.X, S.Y, DX ? EncodeLightning(DX) : 1, DY ? EncodeLightning(DY) : 1, S.Heat, S.Heat / 4);
        }
        break;
    case 26:
    case 28:
        if (FSpark* New = Child(S.Type == 26 ? 39 : 40))
        {
            At(*New);
            New->A = S.Type == 26 ? 0 : S.A;
            New->B = S.Type == 26 ? S.A : S.B;
            New->C = S.Type == 26 ? S.B : S.C;
            New->D = S.Type == 26 ? S.D : 2;
        }
        S.A = Add(S.A, S.Type == 26 ? S.C : S.D);
        break;
    case 29:
        Texel(Add(S.X, Scaled(Sin(S.A), S.Heat)), S.Y) = Bright(S.A + 64);
        S.A = Add(S.A, S.C);
        break;
    case 30:
        Texel(S.X, Add(S.Y, Scaled(Sin(S.B), S.Heat))) = Bright(S.B + 64);
        S.B = Add(S.B, S.D);
        break;
    case 32:
        S.Heat = Add(S.Heat, -5);
        // Heat 5 fades to 0 and is drawn once more, then wraps to 251 and ends the spark. The
        // limit cannot be lower, as a fresh spark of heat 255 arrives here with 250.
        if (S.Heat >= 251)
            return Remove();
        Texel(S.X, S.Y) = S.Heat;
        Drift(S, static_cast<int8_t>(S.A), static_cast<int8_t>(S.B));
        break;
    case 33:
    case 41:
    case 42:
    {
        S.Heat = Add(S.Heat, -(S.Type == 41 ? S.C : S.D));
        // Type 33 ends before a further step could pass zero: with D 5, heat 12 is drawn as 7, and
        // the next value, 2, removes it. Type 41 looks for a heat that has already wrapped, and
        // type 42 ends while still at 50.
        const bool Dead = S.Type == 33 ? S.Heat <= S.D : S.Type == 41 ? S.Heat >= 250 : S.Heat <= 50;
        if (Dead)
            return Remove();
        Texel(S.X, S.Y) = S.Heat;
        Drift(S, static_cast<int8_t>(S.A), static_cast<int8_t>(S.B));
        // A fall that builds up every other frame. The limit keeps B at 126 or less; past 127 it
        // would turn into a rise.
        if (S.Type == 42 && (FrameCount & 1) && static_cast<int8_t>(S.B) < 124)
            S.B = Add(S.B, 3);
        break;
    }
    case 34:
        // The count drops before drawing, so C 50 gives 49 drawn frames, and C 0 wraps to 255 and
        // lives on.
        if (--S.C == 0)
            return Remove();
        Texel(S.X, S.Y) = S.Heat;
        Drift(S, static_cast<int8_t>(S.A), static_cast<int8_t>(S.B));
        // Starting from -29, the drift passes zero at the tenth step and the spark turns
        // downwards.
        if (static_cast<int8_t>(S.B) < 122)
            S.B = Add(S.B, 3);
        break;
    case 35:
    case 36:
    case 37:
        S.C = Add(S.C, S.Type == 35 ? -3 : 4);
        // Type 35 cools from 255 and is drawn 21 times, last at 192. Types 36 and 37 heat up
        // instead: from 0 they are drawn 62 times, last at 248.
        if (S.Type == 35 ? S.C <= 190 : S.C >= 250)
            return Remove();
        Texel(S.X, S.Y) = S.C;
        if (S.Type == 37)
            Drift(S, static_cast<int8_t>(S.A), static_cast<int8_t>(S.B));
        else
        {
            // A rise: X drifts by chance, Y climbs two rows.
            S.X = static_cast<uint8_t>((S.X + DriftStep(static_cast<int8_t>(S.A))) & UMask);
            S.Y = static_cast<uint8_t>((S.Y - 2) & VMask);
        }
        break;
    case 38:
    case 39:
    case 40:
    case 43:
    {
        // 255 means the count was already 0, so a spark starting with C 10 is drawn ten times.
        if (--S.C == 255)
            return Remove();
        Texel(S.X, S.Y) = S.Heat;
        if (S.Type == 38)
            Drift(S, static_cast<int8_t>(S.A), static_cast<int8_t>(S.B));
        else if (S.Type == 39)
        {
            const uint8_t B = S.B;
            Drift(S, SinSigned(B + 64), SinSigned(B));
            // The heading is a 16-bit angle whose high byte indexes the sine table. D 32 adds 512
            // a frame, two table steps, and comes full circle in 128 frames.
            const uint16_t Angle = static_cast<uint16_t>(S.A + 256 * S.B + 16 * S.D);
            S.A = static_cast<uint8_t>(Angle);
            S.B = static_cast<uint8_t>(Angle >> 8);
        }
        else if (S.Type == 40)
        {
            const uint8_t A = S.A;
            Drift(S, SinSigned(A + 64), static_cast<int8_t>(S.B));
            S.A = Add(S.A, S.D);
        }
        else
        {
            S.A = Add(S.A, 7);
            int32_t W = S.A & 127;
            // Folds the counter into a triangle: 64 becomes 63 and 127 becomes 0. The heading
            // therefore sways over about a quarter turn from D.
            if (W > 63)
                W = 127 - W;
            const int32_t Angle = W + S.D;
            Drift(S, static_cast<int8_t>(Sin(Angle) - 127), static_cast<int8_t>(Sin(Angle + 64) - 127));
        }
        break;
    }
    default:
        break;
    }
}

void UFireTexture::DrawLightning(int32_t X, int32_t Y, uint8_t CodeX, uint8_t CodeY, uint8_t StartHeat,
                                 uint8_t EndHeat)
{
    // The test weighs twice CodeY against CodeX, so codes such as 9 and 6 are not swapped although
    // X is the longer, backward axis. Direction below still has to handle that case.
    if (((CodeY & 1) && 2 * CodeY >= CodeX) || ((CodeX & 1) && 2 * CodeY < CodeX))
    {
        // Drawn from the other end, so that the long axis always steps the same way.
        X = Add(static_cast<uint8_t>(X), Decode(CodeX));
        Y = Add(static_cast<uint8_t>(Y), Decode(CodeY));
        std::swap(StartHeat, EndHeat);
        // Flipping the lowest bit reverses the sign and changes the length by one: 9, nine back,
        // becomes 8, eight forward.
        CodeX ^= 1;
        CodeY ^= 1;
    }
    // The OR makes the count at least 1, so the divisions below cannot fail, and at most 255,
    // which fits Wobble.
    const int32_t Count = std::max(CodeX, CodeY) | 1;
    uint8_t Wobble[256];
    int32_t Sum = 0;
    for (int32_t i = 0; i < Count; i++)
        Sum += Wobble[i] = FractalRand();
    // Heat carries 23 fraction bits: 255 shifted that far still fits a signed 32-bit integer, and
    // one bit more would not.
    int32_t Heat = StartHeat * (1 << 23);
    const int32_t HeatStep = (EndHeat - StartHeat) * (1 << 23) / Count;
    const bool AlongX = CodeX >= CodeY;
    const uint8_t Long = AlongX ? CodeX : CodeY;
    const int32_t Direction = Long & 1 ? -1 : 1;
    // Across is counted in 64ths of a texel. Taking the sum of all wobbles off the total first
    // makes the random side steps cancel out, so the bolt wanders but ends close to its coded end
    // point.
    const int32_t Slope = (Decode(AlongX ? CodeY : CodeX) * 64 - Sum) / Count;
    int32_t Along = AlongX ? X : Y;
    int32_t Across = (AlongX ? Y : X) * 64;
    for (int32_t i = 0; i < Long; i++)
    {
        Heat += HeatStep;
        Across += Slope + Wobble[i];
        const auto Value = static_cast<uint8_t>(Heat >> 23);
        // Texel wraps both coordinates, so a bolt leaving one edge goes on at the opposite one.
        if (AlongX)
            Texel(Along, Across >> 6) = Value;
        else
            Texel(Across >> 6, Along) = Value;
        Along += Direction;
    }
}
