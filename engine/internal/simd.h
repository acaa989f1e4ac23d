#pragma once

// The one place that chooses how the engine scans bytes: sixteen at a time
// with SSE2 where the target has it, or a plain loop per byte. Both give the
// same results. The plain loops are what every other target runs; the CMake
// option CELLWRIGHT_PORTABLE_SCANNERS has an x86 build take them too, so
// that the test suite runs them natively. Code that has both variants tests
// CELLWRIGHT_SSE2_SCANNERS, never the compiler's own macros.

#if defined(__SSE2__) && !defined(CELLWRIGHT_PORTABLE_SCANNERS)
#define CELLWRIGHT_SSE2_SCANNERS 1
#include <emmintrin.h>
#else
#define CELLWRIGHT_SSE2_SCANNERS 0
#endif
