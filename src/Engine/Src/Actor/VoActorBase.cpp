// Bases and owners: the base chain with its standing counts, owner changes, and the bounded
// walk along either chain.
#include "VoActorEvents.h"
#include "VoEngineEvents.h"
#include "VoOutputDevice.h"
#include "VoZoneClasses.h"

// Floyd's walk: the fast walker steps on every actor of the chain, and by the time it meets
// the slow one it has been round the whole loop, so a loop never hides Target.
UBOOL AActor::ChainReaches(AActor* Start, const AActor* Target, AActor* AActor::*Link, const char* ChainName)
{
    AActor* Slow = Start;
    for (AActor* Fast = Start; Fast;)
    {
        for (int32_t Step = 0; Step < 2 && Fast; Step++)
        {
            if (Fast == Target)
                return 1;
            Fast = Fast->*Link;
        }
        Slow = Slow->*Link;
        if (Fast && Fast == Slow)
        {
            GLog->Logf(NAME_Warning, "The %s chain of %s is a loop", ChainName, Start->GetName());
            return 0;
        }
    }
    return 0;
}

void AActor::SetBase(AActor* NewBase, UBOOL bNotifyActor)
{
    if (ChainReaches(NewBase, this, &AActor::Base, "Base") || NewBase == Base)
        return;
    AActor* OldBase = Base;
    if (OldBase && OldBase != Level)
    {
        OldBase->StandingCount--;
        SendActorEvent(OldBase, ENGINE_Detach, this);
    }
    Base = NewBase;
    if (NewBase && NewBase != Level)
    {
        NewBase->StandingCount++;
        SendActorEvent(NewBase, ENGINE_Attach, this);
    }
    if (bNotifyActor)
        SendActorEvent(this, ENGINE_BaseChange);
}

// The same owner again still fires both events.
void AActor::SetOwner(AActor* NewOwner)
{
    if (Owner)
        SendActorEvent(Owner, ENGINE_LostChild, this);
    Owner = NewOwner;
    if (NewOwner)
        SendActorEvent(NewOwner, ENGINE_GainedChild, this);
}
