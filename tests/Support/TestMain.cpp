// Entry point of every test program.
//
// Test programs keep the runtime's operator new, but the system's own containers allocate
// through GMalloc: the plain allocator serves them, as in a "lowmem" run.
#include <gtest/gtest.h>

#include "FMallocAnsi.h"

int main(int argc, char** argv)
{
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;

    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
