// Public objects: what packages offer for users and script to pick from lists (game types,
// drivers, skins, languages), announced in the section "Public" of their localisation files.
//
// The lists are built on the first query for the current language, from the localisation
// file of every package file that the system's search paths find (its ".int" file when the
// language's has no such section), plus one entry per language that has a Core localisation
// file in the current folder. They are built again on the first query after the language
// changes, or when a caller forces it, and live until the object system shuts down.
// Main thread only.
#pragma once

#include "FPublicObjectEntry.h"
#include "VoObjBas.h"
#include "VoTemplate.h"

// One preference page, from a line "Preferences=(Caption=...,Parent=...,...)".
struct FPreferencesEntry
{
    FString Caption;
    FString ParentCaption;
    FString Class;
    FName Category;      // a native name: never purged
    UBOOL Immediate;
};

// The meta-class of the language entries: class Core.Language. Script declares its layout;
// compiled code never makes one.
class ULanguage : public UObject
{
    DECLARE_CLASS(ULanguage, UObject)

private:
    uint8_t ScriptLayout[8]; // the script class's own bytes; compiled code does not use them
};

extern TArray<FPublicObjectEntry> GPublicObjects;
extern TArray<FPreferencesEntry> GPreferencePages;
// The language both lists were last built for; empty before the first build.
extern FString GPublicObjectsLanguage;
