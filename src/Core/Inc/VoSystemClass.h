// Subsystem objects: the common base of every subsystem (renderer, audio, net driver, render
// devices, the engine) and the process-level system object `GSys`.
//
// `USystem`'s settings are configuration properties of class Core.System, read from the main
// ini like every class's (an array setting is one line per element under one key); the
// program gives them no defaults of its own. Start-up creates `GSys` in the transient
// package and makes it a root, so the collector never takes it.
#pragma once

#include "VoExec.h"
#include "VoObjBas.h"

class USubsystem : public UObject, public FExec
{
    DECLARE_CLASS(USubsystem, UObject)

public:
    USubsystem() {}

    // Called once per engine tick by the subsystem's owner; nothing here.
    virtual void Tick(float DeltaTime);
};

class USystem : public USubsystem
{
    DECLARE_CLASS(USystem, USubsystem)

public:
    // Leaves the settings as AllocateObject copied them from the defaults.
    USystem() {}

    // Clears GSys when it is this object.
    void Destroy() override;
    // MEMSTAT, CONFIGHASH, EXIT, QUIT, RELAUNCH, DEBUG ... (appSystemExec).
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;

    // Declares the settings as the class's configuration properties.
    static void StaticConstructor(UObject* DefaultObject);

    // The settings, in unions so that no C++ constructor touches them: their values (and
    // storage) come from the class's defaults, and the object system frees them.
    int32_t PurgeCacheDays;                  // cache files older than this many days go; 0 none
    union { FString SavePath; };             // folder of saved games
    union { FString MP3Path; };              // folder of MP3 music and speech
    union { FString CachePath; };            // folder of the package cache and temporary files
    union { FString CacheExt; };             // extension of package cache files, with its dot
    union { TArray<FString> Paths; };        // package search patterns: folder, '*', extension
    union { TArray<FString> DebugFilters; }; // script log lines beginning with these are dropped
    union { TArray<FName> Suppress; };       // log categories to drop
};

// The system object, from the platform start on; null before.
extern USystem* GSys;
