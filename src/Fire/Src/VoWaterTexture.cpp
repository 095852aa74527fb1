// Water textures: two height fields at half the texture's resolution, disturbed by drops,
// relaxed by one table look-up per cell and shown through the surface's horizontal slope.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "VoFireClasses.h"
#include "VoFractalTables.h"
#include "VoMalloc.h"

namespace
{
constexpr int32_t MAX_DROPS = 256;
// The resting height, which a step keeps: four cells of 128 less twice 128 give index 512 - 256 +
// 512 = 768 in FieldStepTable, whose entry is 128 again.
constexpr uint8_t CALM = 128;
constexpr int32_t LEFT_BUTTON = 1;
constexpr int32_t RIGHT_BUTTON = 2;
constexpr int32_t ERASE_DISTANCE = 12;
// The most texels a field is made for: the limit a load holds a procedural texture's texels
// to. A water texture stored without the procedural flag escapes that check, and its sizes
// alone would ask for a field of gigabytes, or wrap round to a small one.
constexpr int64_t MAX_FIELD_TEXELS = int64_t(1) << 24;

// The pointer as the water textures last saw it, shared by all of them.
struct FWaterPointer
{
    int32_t X = 0;
    int32_t Y = 0;
    bool Left = false;
} GWaterPointer;

uint8_t Sin(int32_t i)
{
    return GFractal.SinTab[i & 255];
}

// Drops of these types are placed by clicks only.
bool PlacedByClickOnly(uint8_t Type)
{
    // RunDrop draws 8 to 15 as lines and 17 as a filled block, so a drag would lay another whole
    // shape at each pointer move.
    return (Type >= 8 && Type <= 15) || Type == 17;
}
}

void UWaterTexture::ConstructFields()
{
    UFractalTexture::ConstructFields();
    // Each entry is half the index less 256, held to 0..255, so a step yields half the sum of four
    // neighbours less the cell's old height. The extra 1 below 768 rounds dips towards rest as the
    // shift does crests: 766 to 769 all give 128.
    for (int32_t i = 0; i < 1536; i++)
    {
        const int32_t Value = (i >> 1) + (i < 768 ? 1 : 0);
        FieldStepTable[i] = static_cast<uint8_t>(Value < 256 ? 0 : std::min(Value - 256, 255));
    }
    // Stands for no table built yet: UWetTexture::PostLoad rebuilds when RippleStrength differs
    // from the key.
    SlopeTableKey = -1;
    FieldPhase = 0;
    // The fields belong to this object alone: a duplicate or a load never shares them.
    SourceFields = nullptr;
}

bool UWaterTexture::SizesFitAField() const
{
    return static_cast<int64_t>(USize) * VSize <= MAX_FIELD_TEXELS;
}

// Replaces existing fields with calm ones. When the sizes are refused SourceFields stays null,
// which SetTexel, Clear and the NextFrame methods test before touching a cell.
void UWaterTexture::MakeFields()
{
    FreeFields();
    if (!SizesFitAField())
        return; // damaged sizes: no frame of this size can be shown either
    if (FieldBytes() <= 0)
        return; // a texture of one texel or none has no field to ripple
    SourceFields = static_cast<uint8_t*>(appMalloc(FieldBytes(), "WaterFields"));
    std::memset(SourceFields, CALM, FieldBytes());
}

void UWaterTexture::FreeFields()
{
    if (SourceFields)
        appFree(SourceFields);
    SourceFields = nullptr;
}

void UWaterTexture::Init(int32_t InUSize, int32_t InVSize)
{
    CheckMemberOffset("WaterTexture", "DropType", &DropType);
    UFractalTexture::Init(InUSize, InVSize);
    NumDrops = 0;
    DropType = 1;
    RippleStrength = 128;
    DropSpeed = 8;
    DropPhase = 8;
    DropBytes[0] = 255;
    DropBytes[1] = 255;
    DropBytes[2] = 128;
    DropSize = 30;
    DropDepth = 255;
    DropByte = 30;
    // Fields made for the old size would be stepped past their end.
    if (SourceFields)
        MakeFields();
}

void UWaterTexture::PostLoad()
{
    UFractalTexture::PostLoad();
    // Fields that already exist keep their ripples when PostLoad runs again.
    if (!SourceFields)
        MakeFields();
}

void UWaterTexture::Serialize(FArchive& Ar)
{
    // The fields pointer is this process's memory: saved as none, never taken from a file.
    uint8_t* Kept = std::exchange(SourceFields, nullptr);
    UFractalTexture::Serialize(Ar);
    // Put back after saving and loading alike, so that the live texture keeps its fields and
    // Destroy can still free them.
    SourceFields = Kept;
}

void UWaterTexture::Destroy()
{
    FreeFields();
    UFractalTexture::Destroy();
}

// Bit 2 calms the fields and bit 1 removes the drops; 3 does both.
void UWaterTexture::Clear(uint32_t ClearFlags)
{
    UFractalTexture::Clear(ClearFlags);
    if ((ClearFlags & 2) && SourceFields)
        std::memset(SourceFields, CALM, FieldBytes());
    if (ClearFlags & 1)
        NumDrops = 0;
}

// U runs across both fields, which lie side by side in each row of USize bytes, the first in the
// left half. Two rows are written, hence the limit on V: with VSize 256 the last V is 126, filling
// rows 126 and 127.
void UWaterTexture::SetTexel(int32_t U, int32_t V, float Value)
{
    if (!SourceFields || U < 0 || U >= USize || V < 0 || V >= VSize / 2 - 1)
        return;
    const auto Byte = static_cast<uint8_t>(static_cast<int32_t>(Value));
    SourceFields[V * USize + U] = Byte;
    SourceFields[(V + 1) * USize + U] = Byte;
}

// X and Y are texels, stored halved as field cells. A point outside the texture or a drop beyond
// MAX_DROPS is ignored. The bytes A to D change meaning with the type, so the cases here must
// agree with those of RunDrop.
void UWaterTexture::AddDrop(int32_t X, int32_t Y)
{
    if (X < 0 || Y < 0 || X >= USize || Y >= VSize || NumDrops >= MAX_DROPS)
        return;
    FDrop& Drop = Drops[NumDrops++];
    Drop = FDrop{};
    Drop.X = static_cast<uint8_t>(X >> 1);
    Drop.Y = static_cast<uint8_t>(Y >> 1);
    Drop.Type = DropType;
    PlacePhase++;
    // Keeps waves with equal settings in step whenever they are placed: with speed 8 and phase 8,
    // a drop placed at frame 10 starts at 88, and one placed at frame 0 has by then also reached 8
    // + 10 * 8 = 88.
    const auto Phase = static_cast<uint8_t>((FrameCount & 255) * DropSpeed + DropPhase);
    switch (DropType)
    {
    case 1:
    case 2:
    case 3:
        Drop.Depth = Phase;
        Drop.D = DropSpeed;
        break;
    case 6:
    case 7:
    {
        Drop.Depth = DropDepth;
        int32_t Speed = DropSpeed;
        if (DropSpeed > 127)
        {
            // Faster than half a turn: the other way round.
            Speed = 255 - DropSpeed;
            Drop.Type = DropType == 6 ? 64 : 65;
        }
        // Speed is 0 to 127 here, so the divisor is never 0. The step is a fraction of a turn of
        // 65536: speed 8 gives 65535 / 120 = 546, stored as C = 34 and D = 2, about 120 frames a
        // turn.
        const int32_t Step = 65535 / (128 - Speed);
        Drop.C = static_cast<uint8_t>(Step);
        Drop.D = static_cast<uint8_t>(Step >> 8);
        const uint32_t Angle = static_cast<uint32_t>(DropPhase) * 256 + static_cast<uint32_t>(Step) * FrameCount;
        Drop.B = static_cast<uint8_t>(Angle >> 8);
        break;
    }
    case 8: case 9: case 10: case 11: case 16: case 17:
        Drop.Depth = DropDepth;
        Drop.D = DropSize;
        break;
    case 12: case 13: case 14: case 15:
        Drop.Depth = Phase;
        Drop.C = DropSpeed;
        Drop.D = DropSize;
        break;
    case 18:
        Drop.Depth = DropDepth;
        Drop.A = Phase;
        Drop.D = DropSpeed >> 2;
        break;
    case 19:
        Drop.Depth = DropDepth;
        Drop.A = FractalRand();
        Drop.D = DropSpeed >> 2;
        break;
    default:
        break;
    }
}

void UWaterTexture::RemoveDropsNear(int32_t X, int32_t Y, int32_t Radius)
{
    for (int32_t i = 0; i < NumDrops; i++)
    {
        // Cells are doubled to compare in texels, across plus down: with Radius 12, a drop at cell
        // 50, 50 goes for a pointer at 106, 106 but stays for 107, 106. The last drop fills the
        // gap, so the order is not kept.
        if (std::abs(X - 2 * Drops[i].X) + std::abs(Y - 2 * Drops[i].Y) <= Radius)
            Drops[i] = Drops[--NumDrops];
    }
}

void UWaterTexture::PointerClick(int32_t Buttons, float X, float Y)
{
    if (Buttons & LEFT_BUTTON)
        AddDrop(static_cast<int32_t>(X), static_cast<int32_t>(Y));
    if (Buttons & RIGHT_BUTTON)
        RemoveDropsNear(static_cast<int32_t>(X), static_cast<int32_t>(Y), ERASE_DISTANCE);
}

void UWaterTexture::PointerMove(int32_t Buttons, float X, float Y)
{
    const auto PX = static_cast<int32_t>(std::lround(X));
    const auto PY = static_cast<int32_t>(std::lround(Y));
    const bool Left = Buttons & LEFT_BUTTON;
    const bool Moved = PX != GWaterPointer.X || PY != GWaterPointer.Y;
    const bool Changed = Left != GWaterPointer.Left;
    // A held button with the pointer at rest adds nothing; otherwise repeated events would use up
    // the MAX_DROPS places on one spot.
    if (Left && !PlacedByClickOnly(DropType) && (Moved || Changed))
        AddDrop(PX, PY);
    if (Buttons & RIGHT_BUTTON)
        RemoveDropsNear(PX, PY, ERASE_DISTANCE);
    GWaterPointer = {PX, PY, Left};
}

// Runs before StepFields and needs SourceFields: the NextFrame methods test the pointer, RunDrop
// does not.
void UWaterTexture::PaintDrops()
{
    FrameCount++;
    NumDrops = std::clamp(NumDrops, 0, MAX_DROPS);
    for (int32_t i = 0; i < NumDrops; i++)
        RunDrop(Drops[i]);
}

void UWaterTexture::RunDrop(FDrop& Drop)
{
    const int32_t Half = USize / 2;
    // The masks stand in for a remainder, so both sizes must be powers of two.
    const int32_t ColumnMask = Half - 1;
    const int32_t RowMask = VSize / 2 - 1;
    // Every position is wrapped into the field: a drop edited to lie outside it writes
    // inside all the same.
    auto Set = [&](int32_t X, int32_t Y, uint8_t First, uint8_t Second) {
        uint8_t* Row = SourceFields + (Y & RowMask) * USize;
        Row[X & ColumnMask] = First;
        Row[Half + (X & ColumnMask)] = Second;
    };
    auto Both = [&](int32_t X, int32_t Y, uint8_t Value) { Set(X, Y, Value, Value); };
    auto Line = [&](int32_t Kind, uint8_t Value) {
        static constexpr int32_t Steps[4][2] = {{1, 0}, {0, 1}, {-1, 1}, {1, 1}};
        // D is a length in texels, hence the half: D = 30 sets 16 cells, k = 0 to 15.
        for (int32_t k = 0; k <= Drop.D / 2; k++)
            Both(Drop.X + k * Steps[Kind][0], Drop.Y + k * Steps[Kind][1], Value);
    };
    auto Circle = [&](int32_t Sign, int32_t Shift) {
        // A and B are the low and high bytes of a 16-bit angle, so a full turn wraps by itself,
        // and B alone picks the sine. Sines are 0 to 255, so a shift of 4 gives offsets 0 to 15:
        // X, Y is the corner of the circle's box, not its centre.
        const auto Angle = static_cast<uint16_t>(Drop.A + 256 * Drop.B + Sign * (Drop.C + 256 * Drop.D));
        Drop.A = static_cast<uint8_t>(Angle);
        Drop.B = static_cast<uint8_t>(Angle >> 8);
        Both(Drop.X + (Sin(Drop.B) >> Shift), Drop.Y + (Sin(Drop.B + 64) >> Shift), Drop.Depth);
    };
    switch (Drop.Type)
    {
    case 0:
        Both(Drop.X, Drop.Y, Drop.D);
        break;
    case 1:
    case 2:
    case 3:
    {
        Drop.Depth = static_cast<uint8_t>(Drop.Depth + Drop.D);
        const uint8_t Wave = Sin(Drop.Depth);
        // Type 1 takes the full wave, type 2 half its height around rest (64 to 191), type 3 holds
        // the troughs at rest.
        Both(Drop.X, Drop.Y, Drop.Type == 1 ? Wave : Drop.Type == 2 ? Wave / 2 + 64 : std::max<uint8_t>(Wave, 128));
        break;
    }
    case 4:
    {
        Set(Drop.X, Drop.Y, 185, 71);
        const uint8_t X1 = FractalRand(), X2 = FractalRand();
        // The difference of two values from 0..3 lies in -3..3, centred on 0; the mask carries the
        // walk round the edges.
        Drop.X = static_cast<uint8_t>((Drop.X + (X2 & 3) - (X1 & 3)) & ColumnMask);
        const uint8_t Y1 = FractalRand(), Y2 = FractalRand();
        Drop.Y = static_cast<uint8_t>((Drop.Y + (Y2 & 3) - (Y1 & 3)) & RowMask);
        break;
    }
    case 5:
    {
        // Drawn in its own statement, because C++ leaves the order of two calls within one
        // argument list open.
        const uint8_t First = FractalRand();
        Set(Drop.X, Drop.Y, First, FractalRand());
        break;
    }
    case 6:
    case 7:
    case 64:
    case 65:
        Circle(Drop.Type < 64 ? 1 : -1, (Drop.Type & 1) == 0 ? 4 : 3);
        break;
    case 8: case 9: case 10: case 11:
        Line(Drop.Type - 8, Drop.Depth);
        break;
    case 12: case 13: case 14: case 15:
        Drop.Depth = static_cast<uint8_t>(Drop.Depth + Drop.C);
        Line(Drop.Type - 12, Sin(Drop.Depth));
        break;
    case 16:
        if ((FractalRand() & 15) == 0)
        {
            const uint8_t ForY = FractalRand();
            const uint8_t ForX = FractalRand();
            Set(Drop.X + ((ForX * Drop.D) >> 8), Drop.Y + ((ForY * Drop.D) >> 8), Drop.Depth,
                static_cast<uint8_t>(255 - Drop.Depth));
        }
        break;
    case 17:
        for (int32_t Row = 0; Row < Drop.D / 2; Row++)
            for (int32_t Column = 0; Column < Drop.D / 2; Column++)
                Both(Drop.X + Column, Drop.Y + Row, Drop.Depth);
        break;
    case 18:
    case 19:
        Drop.A = static_cast<uint8_t>(Drop.A + Drop.D);
        // A small A marks the byte's wrap: with D = 2, 255 becomes 1 and the drop fires, 3 does
        // not, so it pulses every 128 frames. Type 19 restarts from a random count, which makes
        // its pauses uneven.
        if (Drop.A <= Drop.D)
        {
            if (Drop.Type == 19)
                Drop.A = FractalRand();
            Set(Drop.X, Drop.Y, Drop.Depth, static_cast<uint8_t>(255 - Drop.Depth));
        }
        break;
    default:
        break;
    }
}

// Updates one field from the other, in turns: the second on odd phases, the first on even ones.
// The target still holds its own previous heights, which the step subtracts. Reading one field and
// writing the other makes the order of cells irrelevant. The texels are left as SlopeTable bytes,
// which UWetTexture::NextFrame turns into a picture.
void UWaterTexture::StepFields()
{
    FieldPhase++;
    const int32_t Half = USize / 2;
    const int32_t ColumnMask = Half - 1;
    const int32_t RowMask = VSize / 2 - 1;
    uint8_t* Texels = &Mips(0).Data(0);
    const int32_t TexelRowMask = VSize - 1;
    const int32_t TexelColumnMask = USize - 1;
    // Centred so that sums may be negative: they run from -510 to 510 and read entries 2 to 1022.
    const uint8_t* Slope = SlopeTable + 512;
    uint8_t* First = SourceFields;
    uint8_t* Second = SourceFields + Half;
    auto Cell = [&](uint8_t* Field, int32_t R, int32_t C) -> uint8_t& {
        return Field[(R & RowMask) * USize + (C & ColumnMask)];
    };
    auto Put = [&](int32_t Row, int32_t Column, int32_t SlopeSum) {
        Texels[(Row & TexelRowMask) * USize + (Column & TexelColumnMask)] = Slope[SlopeSum];
    };
    const bool Odd = FieldPhase & 1;
    uint8_t* Source = Odd ? First : Second;
    uint8_t* Target = Odd ? Second : First;
    auto G = [&](int32_t R, int32_t C) { return Cell(Source, R, C + 1) - Cell(Source, R, C - 1); };
    // The even phase works on the cell diagonally before: the same sums, one row and one
    // column back.
    const int32_t Back = Odd ? 0 : 1;
    for (int32_t r = 0; r < VSize / 2; r++)
    {
        for (int32_t c = 0; c < Half; c++)
        {
            const int32_t R = r - Back;
            const int32_t C = c - Back;
            uint8_t& Out = Cell(Target, r, c);
            const int32_t Sum = Cell(Source, R, C) + Cell(Source, R, C + 1) + Cell(Source, R + 1, C) +
                                Cell(Source, R + 1, C + 1);
            // Sum is 0 to 1020 and Out 0 to 255, so the index stays within 2 to 1532 of the
            // table's 1536 entries.
            Out = FieldStepTable[Sum - 2 * Out + 512];
            const int32_t Upper = G(R, C), Lower = G(R + 1, C);
            const int32_t UpperBack = G(R, C - 1), LowerBack = G(R + 1, C - 1);
            const int32_t P = Upper + Lower;
            const int32_t Q = UpperBack + LowerBack;
            // Each cell fills 2 x 2 texels with slopes interpolated between cells, all four on the
            // scale of two differences. Even phases start one texel up and left, where Put wraps
            // -1 to the far edge.
            Put(2 * R + Back, 2 * C + Back, (P >> 1) + (Q >> 1));
            Put(2 * R + Back, 2 * C + 1 + Back, P & ~1);
            Put(2 * R + 1 + Back, 2 * C + Back, LowerBack + Lower);
            Put(2 * R + 1 + Back, 2 * C + 1 + Back, 2 * Lower);
        }
    }
}
