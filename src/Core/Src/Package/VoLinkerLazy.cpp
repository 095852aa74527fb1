// The stored form of lazy arrays: the skip offset, attaching to the reader, skipping.
#include "CoreGlobals.h"
#include "VoLinker.h"

int32_t appBeginLazyArrayLoad(FArchive& Ar, FLazyLoader& Lazy, UBOOL& LoadNow)
{
    int32_t SkipTo = INDEX_NONE;
    const bool HasOffset = Ar.PackageVersion >= PACKAGE_LAZY_OFFSET_VERSION;
    if (HasOffset)
        Ar << SkipTo;
    // Attached after the offset is read, as appEndLazyArrayLoad takes the loader's saved position
    // for the start of the data.
    Ar.AttachLazyLoader(&Lazy);
    // Without a stored offset this stays false, even when GLazyLoad is off.
    LoadNow = HasOffset && !GLazyLoad;
    return SkipTo;
}

// A damaged offset or count never moves the reader backwards or past the file.
void appEndLazyArrayLoad(FArchive& Ar, const FLazyLoader& Lazy, int32_t SkipTo, int32_t ElementSize)
{
    // The saved position may be negative; its magnitude is the place in the file.
    const int32_t DataStart = Lazy.SavedPosition < 0 ? -Lazy.SavedPosition : Lazy.SavedPosition;
    if (Ar.PackageVersion >= PACKAGE_LAZY_OFFSET_VERSION)
    {
        if (SkipTo < DataStart)
            appThrowf("Lazy array at %i: its skip offset %i lies before its data", DataStart, SkipTo);
        Ar.Seek(SkipTo);
        return;
    }
    int32_t Count = 0;
    Ar.SerializePackedIndex(Count);
    // Checked before the multiplication below, which a damaged count could otherwise overflow.
    if (!Ar.IsLoadedCountSound(Count, ElementSize))
        appThrowf("Lazy array at %i: %i elements of %i bytes do not fit in the file", DataStart, Count, ElementSize);
    Ar.Seek(Ar.Tell() + Count * ElementSize);
}

int32_t appBeginLazyArraySave(FArchive& Ar)
{
    const int32_t Placeholder = Ar.Tell();
    if (Ar.PackageVersion >= PACKAGE_LAZY_OFFSET_VERSION)
    {
        int32_t Zero = 0;
        Ar << Zero;
    }
    return Placeholder;
}

void appEndLazyArraySave(FArchive& Ar, int32_t Placeholder)
{
    if (Ar.PackageVersion < PACKAGE_LAZY_OFFSET_VERSION)
        return;
    // With the placeholder at 100 and 40 bytes written after it, 144 is stored at 100; the archive
    // then returns to 144 so that later writes follow the data.
    int32_t End = Ar.Tell();
    Ar.Seek(Placeholder);
    Ar << End;
    Ar.Seek(End);
}
