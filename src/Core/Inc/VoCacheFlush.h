// What other modules may do to the resource cache without holding its items: flush it whole,
// so that every user rebuilds what it cached from data that has changed under it (a palette
// replaced at load). Main thread only, like the cache; an item still held is a fatal error.
#pragma once

void appFlushResourceCache();
