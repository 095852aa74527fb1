// The server's package map: the packages every client must load to join, numbered alike on
// both ends. The level's own package first, then the configured ServerPackages, then the
// package of the game info's class.
#include "CoreGlobals.h"
#include "VoEngine.h"
#include "VoInfoClasses.h"
#include "VoLevel.h"
#include "VoLinker.h"
#include "VoNetClasses.h"
#include "VoOutputDevice.h"
#include "VoPackageMap.h"
#include "VoZoneClasses.h"

void UGameEngine::BuildServerPackageMap(UNetDriver* NetDriver, ULevel* InLevel)
{
    check(NetDriver);
    check(InLevel);
    BeginLoad();
    UPackageMap* Map = NetDriver->MasterMap;
    check(InLevel->GetLinker());
    Map->AddLinker(InLevel->GetLinker());
    for (int32_t i = 0; i < ServerPackages.Num(); i++)
    {
        GLog->Logf("Server Package: %s", *ServerPackages(i));
        ULinkerLoad* Linker = OpenPackageLinker(nullptr, *ServerPackages(i), LOAD_FatalOnFail, nullptr, nullptr);
        if (Map->AddLinker(Linker) == -1)
            GLog->Logf("   (server-side only)");
    }
    check(InLevel->GetLevelInfo());
    check(InLevel->GetLevelInfo()->Game);
    check(InLevel->GetLevelInfo()->Game->GetClass()->GetLinker());
    Map->AddLinker(InLevel->GetLevelInfo()->Game->GetClass()->GetLinker());
    Map->Compute();
    EndLoad();
}
