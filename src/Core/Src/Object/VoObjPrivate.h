// What the object system's sources share: the bookkeeping of the object tables and the
// helpers. Other modules reach this state only through UObject's functions.
#pragma once

#include <initializer_list>

#include "Foundation/VoOccupiedSlots.h"
#include "VoObjBas.h"
#include "VoObjectHash.h"

class UFunction;
class UState;

// The function of that name in a state's or class's function hash (its own and its supers'),
// or null: what a call by name finds there.
UFunction* FindFunctionInHash(const UState* Scope, FName Name);

// A localised Core error ("Errors" section) filled with its texts, in a rotating static buffer.
const char* LocalizeCoreError(const char* Key, std::initializer_list<const char*> Args);

// The empty slots of the object table, used last-in first-out. Taking a slot keeps the list's
// room: a load fills thousands of slots in a row, and the arrays' shrink rule would move the
// list into a smaller block again and again while it does.
class FObjectSlotList : public TArray<int32_t>
{
public:
    int32_t TakeLast()
    {
        check(ArrayNum>0);
        return GetData()[--ArrayNum];
    }
};

// The made-up names of objects created without one (VoGeneratedNames): MakeUniqueObjectName
// notes each; a collection, which deletes unreferenced names itself, forgets them all.
void NoteGeneratedName(FName Name);
void ForgetGeneratedNames();

// The bookkeeping of the object tables: process-lifetime statics, emptied by the object
// subsystem's shutdown.
extern FObjectSlotList GObjAvailable;
extern FOccupiedSlots GObjOccupied;     // the slots of GObjObjects that hold an object
extern TArray<UObject*> GObjRoots;      // objects the collector always keeps
extern UObject* GAutoRegister;          // compiled-in objects waiting, newest first, through HashNext
extern UObject* GDeferredRegistrants;   // compiled-in objects waiting for their package object
extern TArray<UObject*> GObjRegistrants; // objects being registered by RegisterPending
extern TArray<UObject*> GObjLoaded;     // objects loaded in the current load bracket
extern TArray<UObject*> GObjLoaders;    // open package linkers
extern int32_t GObjBeginLoadCount;      // depth of the load bracket
extern int32_t GObjInitialized;         // the object subsystem is up
extern int32_t GObjNoRegister;          // compiled-in objects may no longer be constructed
extern int32_t GObjRegisterDepth;       // nesting of RegisterPending; unregistered classes allocate meanwhile
extern UPackage* GTransientPackage;     // outer of objects allocated without one
extern int32_t GReportConflicts;        // the "CONFLICTS" switch
extern TMap<FName, FName>* GObjPackageRemap; // packages LoadObject tries in place of one that failed
extern int32_t GShutdownAfterErrorDone;
extern int32_t GNoGarbagePurge;         // the "NOGC" switch: collections tag but never purge
extern int32_t GPurgeNatives;           // the shutdown purge destroys compiled-in objects too
extern int32_t GGarbageRefs;            // object references visited by the last tagging

// Asks the memory for an object's flags, what the collector reads first of every object it
// meets (where they lie, 56 bytes in, is fixed by the package format): a collection waits
// mostly on memory, and waits asked for together overlap.
inline void PrefetchObjectFlags(const UObject* Object)
{
    constexpr size_t FLAGS_OFFSET = 56;
    __builtin_prefetch(reinterpret_cast<const uint8_t*>(Object) + FLAGS_OFFSET);
}

// A pass over the whole object table that reads each object's flags waits on each object in
// turn: the objects lie apart in memory, more of them than the caches hold. At each slot it
// asks for the flags of the object a few slots on.
inline void PrefetchFlagsOfSlotAhead(int32_t Slot)
{
    constexpr int32_t SLOTS_AHEAD = 16;
    if (Slot + SLOTS_AHEAD < GObjObjects.Num())
    {
        if (const UObject* Ahead = GObjObjects(Slot + SLOTS_AHEAD))
            PrefetchObjectFlags(Ahead);
    }
}

// The first slot from From on that holds an object, read afresh: a pass over the object table
// steps `for (i = NextObjectSlot(0); i < GObjObjects.Num(); i = NextObjectSlot(i + 1))` and
// meets the objects a pass testing every slot would, in the same order.
inline int32_t NextObjectSlot(int32_t From)
{
    return GObjOccupied.NextFrom(From, GObjObjects.Num());
}

// Stress builds (TARVEX_GC_STRESS) collect garbage at every script function call and every
// object construction, so that an object that native code uses without a reference the
// collector sees is freed at once, and its next use caught by the sanitizers. The switch is
// defined in VoGarbage.cpp alone, the only file the build's definition reaches: every other
// object file is the same in both builds, so a stress build reuses the main build's cached
// objects and costs little more than its links. The tools that write the tests' fixtures turn
// it off: they are steps of the build, which hold what they write in native variables (no
// collection runs in them), not subjects of the stress.
extern bool GGarbageStress;

// A stress build's collection, keeping compiled-in objects, the roots and the objects in hand
// (what a construction is given: no real collection can come between its caller finding
// them and the construction), without log lines. None runs while objects are loaded or
// registered, inside another collection, or before the object subsystem is up: the objects
// in hand are reachable from nowhere yet.
void CollectGarbageUnderStress(std::initializer_list<UObject*> InHand = {});
