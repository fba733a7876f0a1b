#pragma once

// The fixed number of runs of a benchmark that sets its own. A debug build runs the
// benchmarks only in the test that checks that each one runs, where one run tells as much as
// many; only an optimised build's figures are read.
constexpr int fixedRuns([[maybe_unused]] int runs)
{
#ifdef NDEBUG
    return runs;
#else
    return 1;
#endif
}
