// What the package targets share: the imported packages (Core.u and Engine.u, written by the
// fixture tool) loaded once from TARVEX_FUZZ_PACKAGES and kept with their readers, as a running
// game keeps them, and the readers of an input let go after it.
#pragma once

class UObject;

// Loads and roots Core and Engine from the package path; ends the run naming what is missing.
void LoadImportedPackages();

// Lets go of the readers an input opened: the file's own, and those of whatever else it
// imported. A replay lets Core's and Engine's go as well, as the package target did when its
// regression inputs were found.
void LetGoOfInputReaders();

// An object of each concrete class the package brings, as the game makes them once loaded; a
// class that lives only within other objects is left to them. Visit, when given, sees each.
void ConstructObjectsOfClasses(UObject* Package, void (*Visit)(UObject* Made) = nullptr);
