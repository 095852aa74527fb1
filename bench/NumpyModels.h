// The peers that are numpy models of our kernels (numpy_models.py beside this file): one round
// of a model is a python3 process that times its own loop by CPU time and prints the seconds,
// so python's start and numpy's import are not counted.
#pragma once

#include <string>

#include "BenchSupport.h"

// The CPU seconds of Count rounds of the model of the given kind; -1 when python3 or numpy
// did not run.
inline double NumpyModelSeconds(const char* Kind, int32_t Count)
{
    return ProgramSeconds(std::string(TARVEX_NUMPY_PYTHON) + " " + TARVEX_BENCH_SCRIPTS + "/numpy_models.py " +
                          Kind + " " + std::to_string(Count) + " 2>/dev/null");
}
