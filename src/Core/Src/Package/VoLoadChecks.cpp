/*
 * Refuses damaged object data with a text naming the object and the reason, and tests super
 * structures for a fitting kind and for a chain that ends.
 */
#include <cstdarg>
#include <unordered_set>

#include "VoClass.h"
#include "VoLinkerPrivate.h"

void appThrowCorruptObject(UObject* Object, const char* Fmt, ...)
{
    char Reason[1024];
    va_list Args;
    va_start(Args, Fmt);
    appFormatArgs(Reason, sizeof(Reason), Fmt, Args);
    va_end(Args);
    const ULinkerLoad* Linker = Object->GetLinker();
    appThrowCorruptPackage(Linker ? *Linker->Filename : UObject::QualifiedNameOf(Object->GetOuter()), "%s: %s",
                           Object->GetPathText(), Reason);
}

void appRefuseObjectData(UObject* Object, FArchive& Ar, const char* Fmt, ...)
{
    char Reason[1024];
    va_list Args;
    va_start(Args, Fmt);
    appFormatArgs(Reason, sizeof(Reason), Fmt, Args);
    va_end(Args);
    // Only data being loaded can be blamed on a package file; with any other archive the same
    // reason goes to appErrorf.
    if (Ar.IsLoading())
        appThrowCorruptObject(Object, "%s", Reason);
    appErrorf("%s: %s", Object->GetQualifiedName(), Reason);
}

UBOOL IsSuperOfKind(const UStruct* Struct, const UObject* Super)
{
    return !Super || Super->IsA(Struct->GetClass());
}

UBOOL SupersEnd(UStruct* Struct)
{
    // A struct met twice means a cycle, which a plain walk would never leave. A null Struct counts
    // as ending.
    std::unordered_set<const UStruct*> Seen;
    for (; Struct; Struct = Struct->GetSuperStruct())
    {
        if (!Seen.insert(Struct).second)
            return 0;
    }
    return 1;
}
