// Palettes: their stored form, the nearest colour and the sharing of identical palettes.
#include <climits>

#include "CoreGlobals.h"
#include "VoOutputDevice.h"
#include "VoTexture.h"

namespace
{
// From this package version on, palettes store their colours' alpha.
constexpr int32_t PALETTE_ALPHA_VERSION = 66;

bool SameColors(const UPalette& A, const UPalette& B)
{
    return A.Colors.Num() >= NUM_PAL_COLORS && B.Colors.Num() >= NUM_PAL_COLORS &&
           appMemcmp(A.Colors.GetData(), B.Colors.GetData(), NUM_PAL_COLORS * sizeof(FColor)) == 0;
}
}

void UPalette::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar << Colors;
    if (!Ar.IsLoading())
        return;
    // Every walk over a palette reads 256 colours.
    if (Colors.Num() < NUM_PAL_COLORS)
        appThrowf("Palette %s: %i colours, fewer than %i", GetName(), Colors.Num(), NUM_PAL_COLORS);
    if (Ar.PackageVersion < PALETTE_ALPHA_VERSION)
    {
        for (int32_t i = 0; i < Colors.Num(); i++)
            Colors(i).A = 255;
    }
}

int32_t UPalette::BestMatch(FColor Color, int32_t First) const
{
    if (First >= NUM_PAL_COLORS)
        return First;
    int32_t BestDistance = INT_MAX;
    int32_t GreenBound = INT_MAX;
    int32_t Best = First;
    const int32_t Last = std::min(Colors.Num(), NUM_PAL_COLORS);
    for (int32_t i = std::max(First, 0); i < Last; i++)
    {
        const FColor& Entry = Colors(i);
        const int32_t DG = Entry.G - Color.G;
        // Green weighs most, so a green difference alone rules an entry out early.
        if (DG * DG >= GreenBound)
            continue;
        const int32_t DR = Entry.R - Color.R;
        const int32_t DB = Entry.B - Color.B;
        const int32_t Distance = 4 * DR * DR + 8 * DG * DG + DB * DB;
        if (Distance < BestDistance)
        {
            BestDistance = Distance;
            GreenBound = (Distance + 7) >> 3;
            Best = i;
        }
    }
    return Best;
}

UPalette* UPalette::ReplaceWithIdentical(UPalette* Palette)
{
    for (FObjectIterator It(UPalette::StaticClass()); It; ++It)
    {
        auto* Other = static_cast<UPalette*>(*It);
        if (Other == Palette || Other->GetOuter() != Palette->GetOuter() || !SameColors(*Palette, *Other))
            continue;
        GLog->Logf(NAME_Log, "Replaced palette %s with %s", Palette->GetName(), Other->GetName());
        delete Palette;
        return Other;
    }
    return Palette;
}
