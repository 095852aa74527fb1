// The 32-bit flag word of every object (`UObject::ObjectFlags`).
//
// The flags are plain constants, not an enumeration, because name entries share two of
// them (RF_Unreachable and RF_Native) and combine them with their own name flags: one
// definition serves both, and mixing the two kinds never mixes two enumeration types.
// Bits 0x100, 0x800 and 0x2000 are not used by the object system.
#pragma once

#include "CoreTypes.h"

inline constexpr uint32_t RF_Transactional    = 0x00000001; // changes are to be recorded; Core never acts on it
inline constexpr uint32_t RF_Unreachable      = 0x00000002; // not reached (yet) by the collection in progress
inline constexpr uint32_t RF_Public           = 0x00000004; // visible outside its package
inline constexpr uint32_t RF_SaveImport       = 0x00000008; // an import of the package being saved
inline constexpr uint32_t RF_SaveExport       = 0x00000010; // an export of the package being saved
inline constexpr uint32_t RF_InSingularFunc   = 0x00000020; // a singular function runs on the object
inline constexpr uint32_t RF_GarbageTag       = 0x00000040; // the collector walks the references of such objects
inline constexpr uint32_t RF_TraceScript      = 0x00000080; // the interpreter traces the object
inline constexpr uint32_t RF_NeedLoad         = 0x00000200; // its package data has not been read yet
inline constexpr uint32_t RF_PendingDelete    = 0x00000400; // the collector clears every reference to it
inline constexpr uint32_t RF_StateSwitched    = 0x00001000; // GotoState changed the state
inline constexpr uint32_t RF_NeverSaved       = 0x00004000; // never saved as an export
inline constexpr uint32_t RF_Preloading       = 0x00008000; // its data is being read
inline constexpr uint32_t RF_LoadForClient    = 0x00010000; // export made when running as client
inline constexpr uint32_t RF_LoadForServer    = 0x00020000; // export made when running as server
inline constexpr uint32_t RF_LoadForEdit      = 0x00040000; // export made when running as editor
inline constexpr uint32_t RF_EditorKeep       = 0x00080000; // kept by the console collection in the editor
inline constexpr uint32_t RF_SkipClient       = 0x00100000; // saving does not add RF_LoadForClient
inline constexpr uint32_t RF_SkipServer       = 0x00200000; // saving does not add RF_LoadForServer
inline constexpr uint32_t RF_SkipEdit         = 0x00400000; // saving does not add RF_LoadForEdit
inline constexpr uint32_t RF_DestroyStarted   = 0x00800000; // RouteDestroy has run Destroy
inline constexpr uint32_t RF_NeedPostLoad     = 0x01000000; // PostLoad is still due
inline constexpr uint32_t RF_HasStateFrame    = 0x02000000; // the object has a state frame, which Serialize writes
inline constexpr uint32_t RF_Native           = 0x04000000; // compiled-in; never freed (for names: never deleted)
inline constexpr uint32_t RF_ListMark         = 0x08000000; // set by OBJ MARK
inline constexpr uint32_t RF_ErrorShutdown    = 0x10000000; // ShutdownAfterError has run
inline constexpr uint32_t RF_PostLoadReached  = 0x20000000; // the base PostLoad ran
inline constexpr uint32_t RF_SerializeReached = 0x40000000; // the base Serialize ran
inline constexpr uint32_t RF_DestroyReached   = 0x80000000; // the base Destroy ran

// The part of an export's stored flags that the created object keeps.
inline constexpr uint32_t RF_LoadMask = 0x067F0025;
