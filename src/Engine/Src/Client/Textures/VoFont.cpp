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

// A packed count, then the items: when loading, a count the data cannot hold is a load
// error, and the array is emptied and filled with fresh items before they are read.
template<class T, class TSerializeItem>
void SerializeItems(FArchive& Ar, TArray<T>& Items, int32_t ShortestStored, const char* What,
                    TSerializeItem SerializeItem)
{
    Items.CountBytes(Ar);
    int32_t Count = Items.Num();
    Ar.SerializePackedIndex(Count);
    if (Ar.IsLoading())
    {
        if (!Ar.IsLoadedCountSound(Count, ShortestStored))
            appThrowf("A font holds %i %s, more than its data", Count, What);
        Items.Empty(Count);
        for (int32_t i = 0; i < Count; i++)
            new (Items) T();
    }
    for (int32_t i = 0; i < Items.Num(); i++)
        SerializeItem(Items(i));
}

void SerializePages(FArchive& Ar, TArray<FFontPage>& Pages)
{
    SerializeItems(Ar, Pages, SHORTEST_STORED_PAGE, "pages", [&Ar](FFontPage& Page) {
        SerializePageTexture(Ar, Page.Texture);
        SerializeItems(Ar, Page.Characters, STORED_CHARACTER_BYTES, "characters on a page",
                       [&Ar](FFontCharacter& Character) {
                           Ar << Character.PosU << Character.PosV << Character.USize << Character.VSize;
                       });
    });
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
