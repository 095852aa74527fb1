// The object subsystem's start-up, per-tick check and shutdown.
//
// Start-up registers the compiled-in objects of Core and Engine at once; those of every
// other package wait in GDeferredRegistrants until their package object is made. Shutdown
// destroys every object, compiled-in ones included, and empties the tables, whose storage
// then goes back to the allocator before it reports.
#include "VoClass.h"
#include "VoCmdLine.h"
#include "VoGarbage.h"
#include "VoObjPrivate.h"
#include "VoPageHold.h"
#include "VoPackage.h"
#include "VoParse.h"
#include "VoPlatform.h"
#include "VoPublicObjects.h"
#include "VoScript.h"

TMap<FName, FName>* GObjPackageRemap = nullptr;

namespace
{
bool RegistersAtStart(const char* PackageName)
{
    return appStricmp(PackageName, "Core") == 0 || appStricmp(PackageName, "Engine") == 0;
}
}

// GAutoRegister and GDeferredRegistrants both run newest first, through HashNext.
void UObject::DeferOtherPackages()
{
    UObject** DeferredTail = &GDeferredRegistrants;
    while (*DeferredTail)
        DeferredTail = &(*DeferredTail)->HashNext;
    UObject** Link = &GAutoRegister;
    while (UObject* Object = *Link)
    {
        if (RegistersAtStart(Object->PendingPackage))
        {
            Link = &Object->HashNext;
            continue;
        }
        *Link = Object->HashNext;
        Object->HashNext = nullptr;
        *DeferredTail = Object;
        DeferredTail = &Object->HashNext;
    }
}

void UObject::InitObjectSubsystem()
{
    GObjNoRegister = 1;
    GReportConflicts = ParseParam(appCmdLine(), "CONFLICTS");
    GNoGarbagePurge = ParseParam(appCmdLine(), "NOGC");
    GObjHash.Empty();
    ForgetGeneratedNames();
    GObjInitialized = 1;
    DeferOtherPackages();
    RegisterPending();
    UObject* Transient = AllocateObject(UPackage::StaticClass(), nullptr, NAME_Transient, 0, nullptr, GError);
    GTransientPackage = ConstructInPlace<UPackage>(Transient);
    AddRootObject(GTransientPackage);
    GObjPackageRemap = new TMap<FName, FName>;
    GObjPackageRemap->Add(NAME_TarvexI, NAME_TarvexShare);
    GLog->Log(NAME_Init, "Object subsystem initialized");
}

namespace
{
// How often the allocator hears that time has passed (see VoPageHold.h): the pages a peak of use
// left behind go back between one and two of these after it.
constexpr double PAGE_EPOCH_SECONDS = 5.0;
}

// Ticked once a frame, outside any load.
void UObject::ObjectSubsystemTick()
{
    check(GObjBeginLoadCount==0);
    if (GNativeDuplicate)
        appErrorf("Duplicate native registered: %i", GNativeDuplicate);
    static double LastEpoch = appSeconds();
    const double Now = appSeconds();
    if (Now - LastEpoch < PAGE_EPOCH_SECONDS)
        return;
    LastEpoch = Now;
    if (auto* Hold = dynamic_cast<FPageHold*>(GMalloc))
        Hold->EndEpoch();
}

// Nothing is tagged: every object stays unreachable, and every name not hard-coded unused.
void UObject::ExitObjectSubsystem()
{
    check(GObjLoaded.Num()==0);
    check(GObjRegistrants.Num()==0);
    check(!GAutoRegister);
    RemoveRootObject(GTransientPackage);
    FArchiveTagUsed::MarkAllUnreachable();
    GPurgeNatives = 1;
    PurgeGarbage();
    GObjObjects.Empty();
    GObjOccupied.Empty();
    GObjHash.Empty();
    GObjLoaded.Empty();
    GObjAvailable.Empty();
    GObjLoaders.Empty();
    GObjRoots.Empty();
    GObjRegistrants.Empty();
    GPreferencePages.Empty();
    GPublicObjects.Empty();
    GPublicObjectsLanguage.Empty(); // the lists are built again on the next query
    delete GObjPackageRemap;
    GObjPackageRemap = nullptr;
    GObjInitialized = 0;
    GLog->Log(NAME_Exit, "Object subsystem successfully closed.");
}
