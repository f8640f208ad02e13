// A vehicle mechanics asset's handling file through the bounded reader.
#include "physics/vehicle/kt_handling_parameter_set.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto set = std::make_unique<KtHandlingParameterSet>();
  KtHandlingParameterReader reader(data, static_cast<uint32_t>(size));
  const char* names[] = {"mass", ""};
  uint32_t values[2] = {}, offsets[2] = {};
  // The arrays hold one element per watch, matching the count of 2, and stay in scope through the
  // read.
  reader.setWatches(2, names, values, offsets);
  if (set->read(reader) == 0) {
    // Fields are sampled only after a successful read; the volatile keeps these loads from being
    // dropped.
    volatile float sum = set->mass + set->curve_table_peak_ratio + set->front_tyre_damping;
    (void)sum;
  }
  return 0;
}
