// Ice textures: a source seen through rippled glass, each texel shifted sideways by the
// glass; the glass or the source drifts and swings, and the pointer drags it.
#include <cmath>
#include <cstring>
#include <utility>

#include "VoFireClasses.h"
#include "VoSourceTexture.h"

namespace
{
constexpr int32_t LEFT_BUTTON = 1;
// One 120th of a second: the step of the texture's own frame clock.
constexpr float FRAME_STEP = 0.008333333767950535f;

// The pointer as the ice textures last saw it, shared by all of them.
struct FIcePointer
{
    float X = 0.0f;
    float Y = 0.0f;
} GIcePointer;

// Both pointers must be non-null, since neither is tested here.
bool SameSize(UTexture* A, UTexture* B)
{
    return A->USize == B->USize && A->VSize == B->VSize;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The value is narrowed to float before
// it is rounded.
int32_t RoundAway(double Value)
{
    return static_cast<int32_t>(std::lround(static_cast<float>(Value)));
}
}

void UIceTexture::ConstructFields()
{
    UFractalTexture::ConstructFields();
    MoveTime = 0.0f;
    LastOffsetU = LastOffsetV = -1;
    PrevGlassTexture = PrevSourceTexture = nullptr;
    // Mip 0 of this object alone: never a duplicate's or a file's.
    LocalSource = nullptr;
    // Makes the first RenderGlass draw even if its offset equals the -1, -1 set above.
    ForceRefresh = 1;
}

void UIceTexture::Init(int32_t InUSize, int32_t InVSize)
{
    UFractalTexture::Init(InUSize, InVSize);
    DriftX = DriftY = 0.0f;
    MoveMode = 0;
    // 128 is standstill, so with mode 0 the glass rests until the pointer drags it.
    DriftSpeedX = DriftSpeedY = 128;
    SwingFrequency = 11;
    SwingAmplitude = 44;
    IceFlags |= 1;
    MakePalette(false);
    // The copy lived in the mip just replaced: it is made again for the new size.
    if (LocalSource)
    {
        LocalSource = nullptr;
        FitSourceAndGlass();
    }
}

void UIceTexture::Serialize(FArchive& Ar)
{
    // The base class runs with the pointer null; a save then gets it back, as its mips stay in
    // place.
    uint8_t* Kept = std::exchange(LocalSource, nullptr);
    UFractalTexture::Serialize(Ar);
    // A load replaces the mips the copy lived in; PostLoad makes it again.
    LocalSource = Ar.IsLoading() ? nullptr : Kept;
}

void UIceTexture::PostLoad()
{
    UFractalTexture::PostLoad();
    if (SourceTexture)
    {
        TouchSource(SourceTexture, this, 0.0);
        FitSourceAndGlass();
    }
    // Tested again because FitSourceAndGlass may have dropped the source. The texels drawn are the
    // source's own palette indices, so its palette has to come with them.
    if (SourceTexture && SourceTexture != PrevSourceTexture)
    {
        Palette = SourceTexture->Palette;
        ForceRefresh = 1;
    }
    if (GlassTexture != PrevGlassTexture)
        ForceRefresh = 1;
    PrevGlassTexture = GlassTexture;
    PrevSourceTexture = SourceTexture;
}

// Settles which of two ways the texture works. A source and glass of this size leave LocalSource
// null, and RenderGlass draws. A smaller source, or one without glass, is written into mip 0 once
// and RenderGlass leaves it alone. Anything unusable is set to null.
void UIceTexture::FitSourceAndGlass()
{
    if (USize < 8 || VSize < 8 || !HasFrame())
    {
        GlassTexture = SourceTexture = nullptr;
        return;
    }
    // A source or glass without its texels cannot be read.
    if (!HoldsTexels(SourceTexture))
    {
        SourceTexture = nullptr;
        return;
    }
    const bool SourceDiffers = !SameSize(SourceTexture, this);
    if (GlassTexture && (!SameSize(GlassTexture, this) || !HoldsTexels(GlassTexture)))
        GlassTexture = nullptr;
    if (!SourceDiffers && GlassTexture)
    {
        LocalSource = nullptr;
        return;
    }
    // A source is only ever enlarged: 128 wide fits a width of 256, while 512 is dropped.
    if (SourceTexture->UBits > UBits || SourceTexture->VBits > VBits)
    {
        SourceTexture = nullptr;
        return;
    }
    LocalSource = &Mips(0).Data(0);
    EnlargeSource(LocalSource, *this, *SourceTexture);
}

void UIceTexture::Lock(FTextureInfo& Info, double Time, int32_t, URenderDevice* RenDev)
{
    TouchSource(GlassTexture, this, Time);
    TouchSource(SourceTexture, this, Time);
    UFractalTexture::Lock(Info, Time, 0, RenDev);
}

// With MoveEveryTick the glass moves by the real time passed and the base class's Tick is skipped;
// NextFrame moves it by a fixed step instead.
void UIceTexture::Tick(float DeltaSeconds)
{
    if (!MoveEveryTick)
        return UFractalTexture::Tick(DeltaSeconds);
    TouchSource(SourceTexture, this, 0.0);
    TouchSource(GlassTexture, this, 0.0);
    RenderGlass(DeltaSeconds);
}

void UIceTexture::NextFrame()
{
    TouchSource(SourceTexture, this, InternalTime);
    TouchSource(GlassTexture, this, InternalTime);
    RenderGlass(FRAME_STEP);
}

void UIceTexture::MoveGlass(float Step)
{
    // Time counts in 120ths of a second, so one FRAME_STEP adds about 1.
    const float Time = Step * 120.0f + MoveTime;
    MoveTime = Time;
    // Speeds are texels per second, doubled, either side of 128: 228 gives (228 - 128) * 2 = 200.
    // The same speed moves X down and Y up.
    DriftX = DriftX - static_cast<float>(DriftSpeedX - 128) * (Step + Step);
    DriftY = static_cast<float>(DriftSpeedY - 128) * (Step + Step) + DriftY;
    const float Turn = static_cast<float>(SwingFrequency + 1) * Time;
    const float K = Turn * 0.0012000000569969416f;
    const float K2 = Turn * 0.0010999999940395355f;
    const float Radius = static_cast<float>(SwingAmplitude + 1);
    switch (MoveMode)
    {
    case 0:
        OffsetX = DriftX;
        OffsetY = DriftY;
        break;
    case 1:
    // Mode 1 swings in a circle. Mode 2 runs the cosine slightly slower, so the two axes slip out
    // of phase and the path keeps changing shape.
    case 2:
        OffsetX = DriftX + RoundAway(std::sin(K) * Radius);
        OffsetY = DriftY + RoundAway(std::cos(MoveMode == 1 ? K : K2) * Radius);
        break;
    case 3:
        // Half the radius: an amplitude of 44 gives 45, so the swing peaks at 22.5, rounded to 23.
        OffsetX = DriftX + RoundAway(std::sin(K) * Radius * 0.5);
        OffsetY = DriftY;
        break;
    case 4:
        OffsetX = DriftX;
        OffsetY = DriftY + RoundAway(std::cos(K) * Radius * 0.5);
        break;
    // Other modes keep the last offset, though the drift still adds up.
    default:
        break;
    }
}

void UIceTexture::RenderGlass(float Step)
{
    if (!GlassTexture || !SourceTexture)
        return;
    MoveGlass(Step);
    const auto U = static_cast<int32_t>(std::lround(OffsetX));
    const auto V = static_cast<int32_t>(std::lround(OffsetY));
    // Movement within the same whole texel needs no redraw; the clock and drift have already
    // advanced.
    if (U == LastOffsetU && V == LastOffsetV && !ForceRefresh)
        return;
    LastOffsetU = U;
    LastOffsetV = V;
    // Glass and source keep this texture's size from the load; one changed since is skipped.
    const bool Drawable = HasFrame() && SameSize(GlassTexture, this) && SameSize(SourceTexture, this) &&
                          HoldsTexels(GlassTexture) && HoldsTexels(SourceTexture);
    if (!LocalSource && Drawable)
    {
        const uint8_t* Glass = &GlassTexture->Mips(0).Data(0);
        const uint8_t* Source = &SourceTexture->Mips(0).Data(0);
        uint8_t* Texels = &Mips(0).Data(0);
        // The mask wraps negative offsets too: -3 in a width of 256 becomes 253. This relies on
        // sizes that are powers of two.
        const int32_t Start = U & UMask;
        for (int32_t y = 0; y < VSize; y++)
        {
            const int32_t Moved = ((V & VMask) + y) & VMask;
            uint8_t* Out = Texels + y * USize;
            // With the bit set the glass slides over a still source, otherwise the source slides
            // under still glass. Either way a glass byte of 5 at x = 10 reads 5 texels further
            // along the same source row, wrapping at the edge.
            if (IceFlags & 1)
            {
                const uint8_t* GlassRow = Glass + Moved * USize;
                const uint8_t* SourceRow = Source + y * USize;
                for (int32_t x = 0; x < USize; x++)
                    Out[x] = SourceRow[(x + GlassRow[(Start + x) & UMask]) & UMask];
            }
            else
            {
                const uint8_t* GlassRow = Glass + y * USize;
                const uint8_t* SourceRow = Source + Moved * USize;
                for (int32_t x = 0; x < USize; x++)
                    Out[x] = SourceRow[(x + GlassRow[x] + Start) & UMask];
            }
        }
    }
    ForceRefresh = 0;
}

void UIceTexture::PointerMove(int32_t Buttons, float X, float Y)
{
    if (Buttons & LEFT_BUTTON)
    {
        // The drift runs against the pointer: moving from 10 to 14 takes 4 off DriftX.
        DriftX = (GIcePointer.X - X) + DriftX;
        DriftY = (GIcePointer.Y - Y) + DriftY;
        OffsetX = DriftX;
        OffsetY = DriftY;
    }
    // Stored with or without the button, so a drag starts from the latest position and does not
    // jump.
    GIcePointer = {X, Y};
}

void UIceTexture::PointerClick(int32_t, float, float)
{
}

// Entries may be null, and the previous pair is listed beside the current one.
int32_t UIceTexture::GetSourceTextures(TArray<UTexture*>& Sources)
{
    Sources.AddItem(SourceTexture);
    Sources.AddItem(PrevSourceTexture);
    Sources.AddItem(GlassTexture);
    Sources.AddItem(PrevGlassTexture);
    return 4;
}
