// Scripted textures: construction, the stored form, the background and the tick that sends
// "RenderTexture".
#include "VoScriptedTexture.h"

#include <algorithm>

#include "VoMalloc.h"
#include "VoPlatform.h"
#include "VoProp.h"

namespace
{
// Row or column i of an image of 2^Bits in the source image of 2^SourceBits: point sampling,
// a larger source is read every 2^(SourceBits - Bits) texels.
int64_t SampleIndex(int32_t i, int32_t Bits, int32_t SourceBits)
{
    return Bits >= SourceBits ? i >> std::min(Bits - SourceBits, 31) : int64_t(i) << (SourceBits - Bits);
}

// Bit sizes of a source image we sample: 2^15 by 2^15 texels stay within 32-bit indices.
constexpr int32_t MAX_SOURCE_BITS = 15;
// A background is made in memory from the stored sizes alone: no larger than a procedural
// texture may be.
constexpr int64_t MAX_BACKGROUND_BYTES = int64_t(1) << 24;

// Sends the event with the texture as its first parameter; whatever else a package declares
// after it starts zero, and a first parameter that is not an object reference (a class, say)
// gets nothing.
void SendRenderTexture(UObject* Target, UScriptedTexture* Texture)
{
    UFunction* Event = Target->FindFunctionOrFail(FName("RenderTexture"));
    alignas(16) uint8_t Small[64] = {};
    TArray<uint8_t> Large;
    uint8_t* Parms = Small;
    if (Event->ParmsSize > sizeof(Small))
    {
        Large.AddZeroed(Event->ParmsSize);
        Parms = Large.GetData();
    }
    auto* First = Cast<UProperty>(Event->Children);
    if (First && First->GetClass() == UObjectProperty::StaticClass() && (First->PropertyFlags & CPF_Parm) &&
        First->Offset == 0)
        appMemcpy(Parms, &Texture, sizeof(Texture));
    Target->CallEvent(Event, Parms);
}

// Keeps the native slots out of an archive's reach and puts them back however it ends.
class FSlotsSetAside
{
public:
    explicit FSlotsSetAside(UScriptedTexture& InTexture)
        : Texture(InTexture), Buffer(InTexture.Junk1), Cache(InTexture.Junk2), Size(InTexture.Junk3)
    {
        Texture.Junk1 = nullptr;
        Texture.Junk2 = nullptr;
        Texture.Junk3 = 0;
    }
    ~FSlotsSetAside()
    {
        Texture.Junk1 = Buffer;
        Texture.Junk2 = Cache;
        Texture.Junk3 = Size;
    }

private:
    UScriptedTexture& Texture;
    uint8_t* Buffer;
    FRemapCache* Cache;
    int64_t Size;
};
}

void UScriptedTexture::ConstructFields()
{
    UTexture::ConstructFields();
    TextureFlags |= TF_Realtime | TF_Procedural;
    Junk1 = nullptr;
    Junk2 = new FRemapCache;
    Junk3 = 0;
}

void UScriptedTexture::FreeNativeMemory()
{
    delete Junk2;
    Junk2 = nullptr;
    if (Junk1)
        appFree(Junk1);
    Junk1 = nullptr;
    Junk3 = 0;
}

void UScriptedTexture::Destroy()
{
    FreeNativeMemory();
    Super::Destroy();
}

void UScriptedTexture::Serialize(FArchive& Ar)
{
    // The slots hold addresses of this object's memory: a package must neither store them nor
    // set them, whatever flags its script class gives the properties.
    FSlotsSetAside SetAside(*this);
    Super::Serialize(Ar);
}

void UScriptedTexture::PostLoad()
{
    Super::PostLoad();
    if (SourceTexture)
        BuildBackground();
}

void UScriptedTexture::PostEditChange()
{
    PostLoad();
}

void UScriptedTexture::BuildBackground()
{
    FTextureInfo Info;
    SourceTexture->Lock(Info, LocalTime, 0, nullptr);
    SourceTexture->Unlock(Info);
    if (Junk1)
        appFree(Junk1);
    Junk1 = nullptr;
    Junk3 = 0;
    if (SourceTexture != PrevSourceTexture)
        Palette = SourceTexture->Palette;
    PrevSourceTexture = SourceTexture;
    if (USize <= 0 || VSize <= 0 || int64_t(USize) * VSize > MAX_BACKGROUND_BYTES)
        return;
    Junk3 = int64_t(USize) * VSize;
    Junk1 = static_cast<uint8_t*>(appMalloc(static_cast<uint32_t>(Junk3), "ScriptedTexture"));
    appMemset(Junk1, 0, static_cast<int32_t>(Junk3));

    // The source as its sizes in bits say; a source whose first mip holds less is not read.
    const UTexture& Source = *SourceTexture;
    if (Source.Mips.Num() == 0 || Source.UBits > MAX_SOURCE_BITS || Source.VBits > MAX_SOURCE_BITS)
        return;
    const TLazyArray<uint8_t>& Texels = Source.Mips(0).Data;
    if (Texels.Num() < (int64_t(1) << (Source.UBits + Source.VBits)))
        return;
    for (int32_t i = 0; i < VSize; i++)
    {
        const int64_t Row = SampleIndex(i, VBits, Source.VBits) & ((1 << Source.VBits) - 1);
        for (int32_t j = 0; j < USize; j++)
        {
            const int64_t Column = SampleIndex(j, UBits, Source.UBits) & ((1 << Source.UBits) - 1);
            Junk1[int64_t(i) * USize + j] = Texels(static_cast<int32_t>((Row << Source.UBits) + Column));
        }
    }
}

void UScriptedTexture::Tick(float DeltaSeconds)
{
    LocalTime = static_cast<float>(appClockSeconds());
    Super::Tick(DeltaSeconds);
    if (Mips.Num() == 0 || Mips(0).Data.Num() == 0)
        appFailAssert("DestBitmap", __FILE__, __LINE__);
    if (uint8_t* Dest = Image(); Dest && Junk1 && Junk3 == int64_t(USize) * VSize)
        appMemcpy(Dest, Junk1, static_cast<int32_t>(Junk3));
    if (EventTarget)
        SendRenderTexture(EventTarget, this);
}
