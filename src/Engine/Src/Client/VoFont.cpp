// Fonts: their package data and the lookup of a character's glyph.
#include "VoFont.h"

#include "CoreGlobals.h"
#include "VoOutputDevice.h"
#include "VoTexture.h"

namespace
{
// A stored glyph: four 32-bit integers.
constexpr int32_t STORED_CHARACTER_BYTES = 16;
// A stored page: at least a one-byte texture reference and a one-byte character count.
constexpr int32_t SHORTEST_STORED_PAGE = 2;

// A page texture: when loading, a reference to anything but a texture counts as none.
void SerializePageTexture(FArchive& Ar, UTexture*& Texture)
{
    if (!Ar.IsLoading())
    {
        Ar << reinterpret_cast<UObject*&>(Texture);
        return;
    }
    UObject* Read = nullptr;
    Ar << Read;
    Texture = Cast<UTexture>(Read);
}

void SerializeCharacters(FArchive& Ar, TArray<FFontCharacter>& Characters)
{
    Characters.CountBytes(Ar);
    int32_t Count = Characters.Num();
    Ar.SerializePackedIndex(Count);
    if (Ar.IsLoading())
    {
        if (!Ar.IsLoadedCountSound(Count, STORED_CHARACTER_BYTES))
            appThrowf("A font page holds %i characters, more than its data", Count);
        Characters.Empty(Count);
        Characters.AddZeroed(Count);
    }
    for (int32_t i = 0; i < Characters.Num(); i++)
    {
        FFontCharacter& Character = Characters(i);
        Ar << Character.PosU << Character.PosV << Character.USize << Character.VSize;
    }
}

void SerializePages(FArchive& Ar, TArray<FFontPage>& Pages)
{
    Pages.CountBytes(Ar);
    int32_t Count = Pages.Num();
    Ar.SerializePackedIndex(Count);
    if (Ar.IsLoading())
    {
        if (!Ar.IsLoadedCountSound(Count, SHORTEST_STORED_PAGE))
            appThrowf("A font holds %i pages, more than its data", Count);
        Pages.Empty(Count);
        for (int32_t i = 0; i < Count; i++)
            new (Pages) FFontPage();
    }
    for (int32_t i = 0; i < Pages.Num(); i++)
    {
        SerializePageTexture(Ar, Pages(i).Texture);
        SerializeCharacters(Ar, Pages(i).Characters);
    }
}

// Restores the lazy-load switch however the pages' reading ends.
class FLazyLoadScope
{
public:
    FLazyLoadScope() : Saved(GLazyLoad) { GLazyLoad = 1; }
    ~FLazyLoadScope() { GLazyLoad = Saved; }

private:
    UBOOL Saved;
};
}

void UFont::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    {
        FLazyLoadScope LazyPages;
        SerializePages(Ar, Pages);
    }
    Ar << CharactersPerPage;
    // A damaged package is a load error, not the end of the program.
    if (Ar.IsLoading() && (CharactersPerPage & (CharactersPerPage - 1)))
        appThrowf("Font %s: %i characters per page is not a power of two", GetPathText(), CharactersPerPage);
}

const FFontCharacter* UFont::FindCharacter(uint8_t Code, const FFontPage** Page) const
{
    // No characters per page (or a stored value below zero) maps no code to a glyph.
    if (CharactersPerPage <= 0)
        return nullptr;
    const int32_t PageIndex = Code / CharactersPerPage;
    const int32_t Index = Code % CharactersPerPage;
    if (PageIndex >= Pages.Num() || Index >= Pages(PageIndex).Characters.Num())
        return nullptr;
    if (Page)
        *Page = &Pages(PageIndex);
    return &Pages(PageIndex).Characters(Index);
}
