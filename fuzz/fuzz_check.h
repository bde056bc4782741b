#pragma once
// A broken rule stops the run the way a crash does, so libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(Condition)                                                               \
  do {                                                                                      \
    if (!(Condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: rule broken: %s\n", __FILE__, __LINE__, #Condition);     \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)
