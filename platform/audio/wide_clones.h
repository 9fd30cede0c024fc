// Marks a hot loop to be built twice on x86-64: once for the baseline (SSE2), once for the
// cores of the last decade (AVX2 and FMA, x86-64-v3). The loader picks the one that the CPU
// runs, once, when the program starts; everywhere else the loop is built once, as it stands.
// WIDE_CLONES builds one body twice; BASELINE_VERSION and WIDE_VERSION mark two bodies of one
// function, where the wide one lays its lanes out otherwise; WIDE_VERSION is defined only
// where there is one.
// WIDE_CLONES_BASELINE_ONLY builds the baseline alone, which the tests check on cores that
// would pick the other. So does ThreadSanitizer's build: the loader would make its choice in
// instrumented code before the sanitizer's runtime is up.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(WIDE_CLONES_BASELINE_ONLY) && !defined(__SANITIZE_THREAD__)
#define WIDE_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#define BASELINE_VERSION __attribute__((target("default")))
#define WIDE_VERSION __attribute__((target("arch=x86-64-v3")))
#else
#define WIDE_CLONES
#define BASELINE_VERSION
#endif
