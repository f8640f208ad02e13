// A ".hdm" handling damage model, text or binary XML, as a storage read hands it over.
#include "base/core/memory/kt_memory_system.h"
#include "physics/vehicle/kt_handling_damage_model.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtHandlingDamageModel model{};
  if (model.parseBytes(data, static_cast<uint32_t>(size), &KtMemorySystem::getDefault()) == 0) {
    volatile float sum = model.general.terminalDamageSpeed + model.driveShaft.strength.chanceOfMajorDamage;
    (void)sum;
  }
  return 0;
}
