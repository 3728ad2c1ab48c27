// A property that every input must keep. A broken one stops the run at once,
// so that libFuzzer saves the input and the replay driver names it.
#ifndef TQ735_TESTS_FUZZ_CHECK_H
#define TQ735_TESTS_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void FuzzPropertyBroken(const char *file, int line, const char *property)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, property);
    std::abort();
}

#define FUZZ_CHECK(property)                                                                       \
    ((property) ? static_cast<void>(0) : FuzzPropertyBroken(__FILE__, __LINE__, #property))

#endif
