// The names that the object system makes up for objects created without one (MakeUniqueObjectName:
// a level's spawned actors, "ArenaShot1234"). Each stays in the name table after its object is
// freed until the next garbage collection, which in a long-running level (a server on one map
// for days) may not come: the table would grow by an entry a spawn. The level hands them back
// as it frees its dead actors.
#pragma once

// Once enough names have been made up since the last look, deletes those that no object holds
// any more (as its name or in its values), as a collection would. Call only where native code
// holds no such name of its own: between ticks, after freeing objects.
void appReclaimGeneratedNames();
