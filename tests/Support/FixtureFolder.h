// The folder this build's fixture tools (mkfixture, mkmap and the dialog steps) write the test
// game folders into.
#pragma once

// Only the file that defines it names the build folder: every other test object is then the
// same in two build folders of one repository (the main tests and the garbage-stress leg), and
// the compiler cache serves one build's objects to the other.
const char* FixtureFolder();
