// Cutting the references to objects about to be deleted outside a collection: the level frees
// its destroyed actors in batches while class defaults, consoles and other objects may still
// name them. Main thread only.
#pragma once

class UClass;

// Nulls every reference that any other object's Serialize passes to an object flagged
// RF_PendingDelete, as a collection's walk would: the flagged objects may be deleted then.
// Script code names no object made while the game runs, so functions' code is not walked.
// Objects of ValuesOnlyClass and below (when given) have classes that add nothing to the
// object's Serialize: only their values are walked, which is quicker.
void appCutPendingDeleteReferences(UClass* ValuesOnlyClass);
