// The base of the procedural textures: 8-bit, real-time and procedural, with the masks of its
// sizes, the layout check against script, and the palettes the classes make and adopt.
#include "VoFireClasses.h"
#include "VoFractalTables.h"
#include "VoFirePalette.h"

#include "VoCache.h"
#include "VoOutputDevice.h"

void UFractalTexture::ConstructFields()
{
    UTexture::ConstructFields();
    TextureFlags |= TF_Realtime | TF_Procedural;
    InitFractalTables();
    FrameCount = 0;
    PlacePhase = DrawPhase = 0;
}

void UFractalTexture::CheckMemberOffset(const char* ClassName, const char* MemberName, const void* Member)
{
    auto* Script = static_cast<UClass*>(FindObjectOrFail(UClass::StaticClass(), GetClass()->GetOuter(), ClassName));
    UProperty* Property = Script->FindPropertyByName(MemberName);
    if (!Property)
        return;
    const auto NativeOffset =
        static_cast<int32_t>(static_cast<const uint8_t*>(Member) - reinterpret_cast<const uint8_t*>(this));
    if (Property->Offset != NativeOffset)
        GError->Logf("Class %s Member %s problem: Script=%i C++=%i", ClassName, MemberName, Property->Offset,
                     NativeOffset);
}

void UFractalTexture::Init(int32_t InUSize, int32_t InVSize)
{
    CheckMemberOffset("FractalTexture", "UMask", &UMask);
    if (InUSize & (InUSize - 1))
        appFailAssert("(InUSize&(InUSize-1))==0", __FILE__, __LINE__);
    if (InVSize & (InVSize - 1))
        appFailAssert("(InVSize&(InVSize-1))==0", __FILE__, __LINE__);
    UTexture::Init(InUSize, InVSize);
}

void UFractalTexture::PostLoad()
{
    UTexture::PostLoad();
    UMask = USize - 1;
    VMask = VSize - 1;
}

void UFractalTexture::PostEditChange()
{
    PostLoad();
}

int32_t UFractalTexture::GetSourceTextures(TArray<UTexture*>& Sources)
{
    Sources.AddItem(nullptr);
    return 1;
}

bool UFractalTexture::HasFrame() const
{
    // Counted in 64 bits: stored sizes whose product passes 2^31 would wrap round to a count
    // that any mip seems to hold.
    return USize >= 8 && VSize >= 8 && Mips.Num() > 0 &&
           Mips(0).Data.Num() >= static_cast<int64_t>(USize) * VSize;
}

void UFractalTexture::SetTexel(int32_t, int32_t, float)
{
}

void UFractalTexture::MakePalette(bool Ramp)
{
    auto* Made = static_cast<UPalette*>(
        ConstructObject(UPalette::StaticClass(), GetOuter(), NAME_None, 0, nullptr, GError));
    for (int32_t i = 0; i < NUM_PAL_COLORS; i++)
        Made->Colors.AddItem(FColor(i, i, i, 0));
    if (Ramp)
        FillDefaultRamp(*Made);
    Palette = Made;
    MipZero = Made->Colors(128);
}

void UFractalTexture::AdoptPalette()
{
    if (!Palette || Palette->GetOuter() == GetOuter())
        return;
    auto* Copy = static_cast<UPalette*>(
        ConstructObject(UPalette::StaticClass(), GetOuter(), GetFName(), 0, nullptr, GError));
    for (int32_t i = 0; i < NUM_PAL_COLORS; i++)
        Copy->Colors.AddItem(Palette->Colors(i));
    Palette = Copy->ReplaceWithIdentical(Copy);
    MipZero = Palette->Colors(128);
    // Devices cached this texture with the palette it had before.
    GCache.Flush();
}
