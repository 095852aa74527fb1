// The yes/no letters of the quit and yes/no menus: those menus wait for Y and N, so a player
// whose language says "Oui" presses O.
#include "VoEngine.h"
#include "VoGameplayClasses.h"
#include "VoPawnClasses.h"
#include "VoText.h"
#include "VoUpperLetter.h"

namespace
{
// Compared by name along the class chain: the menus are classes of the game's own package.
bool IsYesNoMenu(const UObject* Menu)
{
    for (UClass* Class = Menu->GetClass(); Class; Class = Class->GetSuperClass())
    {
        if (appStricmp(Class->GetName(), "TarvexQuitMenu") == 0 || appStricmp(Class->GetName(), "TarvexYesNoMenu") == 0)
            return true;
    }
    return false;
}
}

uint8_t TranslateMenuKey(const APlayerPawn* ViewActor, uint8_t Key)
{
    if (!ViewActor || !ViewActor->myHUD || !ViewActor->myHUD->MainMenu || !IsYesNoMenu(ViewActor->myHUD->MainMenu))
        return Key;
    const char Letter = UpperLetter(static_cast<char>(Key));
    if (Letter == GYesLetter)
        return 'Y';
    if (Letter == GNoLetter)
        return 'N';
    return Key;
}
