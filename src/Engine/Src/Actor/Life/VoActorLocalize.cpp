// The two localisation passes of a spawned or loaded actor, after the object system's own:
// the class texts of the shared file "..\int\Classes.int", one section per localised class of
// the actor's chain, then the actor's own texts from the section (TextInfo) and file
// (FileName) it names, so that a level designer can give one actor texts of its own.
#include "VoActorLocalize.h"

#include "VoActor.h"
#include "VoClass.h"
#include "VoLocalizedText.h"

namespace
{
constexpr const char CLASS_TEXTS_PACKAGE[] = "..\\int\\Classes";
// Only the most derived localised classes of a chain take part in the class pass.
constexpr int32_t MAX_LOCALIZED_CLASSES = 8;
// The own pass's package, "..\int\" and the base name, fits 63 characters.
constexpr int32_t MAX_OWN_PACKAGE = 63;
}

FString IntFolderPackage(const char* Base, int32_t MaxLength)
{
    FString Package = FString("..\\int\\") + Base;
    return Package.Len() > MaxLength ? FString() : Package;
}

void AActor::LocalizeClassProperties()
{
    UClass* Localized[MAX_LOCALIZED_CLASSES];
    int32_t Count = 0;
    for (UClass* Each = GetClass(); Each && Count < MAX_LOCALIZED_CLASSES; Each = Each->GetSuperClass())
    {
        if (Each->ClassFlags & CLASS_Localized)
            Localized[Count++] = Each;
    }
    // From the most basic to the most derived, so that the most derived class's text wins.
    while (Count > 0)
    {
        UClass* Each = Localized[--Count];
        LocalizeProperties(this, Each, Each->GetName(), CLASS_TEXTS_PACKAGE);
    }
}

void AActor::LocalizeOwnProperties()
{
    if (!TextInfo.Len() || !FileName.Len())
        return;
    FString Base = FileName;
    const int32_t Dot = Base.InStr(".");
    if (Dot >= 0)
        Base = Base.Left(Dot);
    const FString Package = IntFolderPackage(*Base, MAX_OWN_PACKAGE);
    if (Package.Len())
        LocalizeProperties(this, GetClass(), *TextInfo, *Package);
}
