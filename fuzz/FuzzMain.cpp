// One libFuzzer program: LUMORA_FUZZ_FUNCTION names the target in FuzzTargets.h.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumora::fuzz::LUMORA_FUZZ_FUNCTION(data, size);
  return 0;
}
