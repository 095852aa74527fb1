/*
 * Gives callers the fixture folder's path, fixed at compile time.
 */
#include "FixtureFolder.h"

const char* FixtureFolder()
{
    return TARVEX_FIXTURE_DIR;
}
