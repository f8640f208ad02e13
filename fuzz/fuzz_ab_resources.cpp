// The A/B client's resources over arbitrary bytes: the bounded JSON reader and the application of
// its "diff" entries to a fresh game-value database.
#include "base/core/memory/kt_memory_system.h"
#include "framework/analytics/ab_testing_bridge.h"
#include "framework/gamevalues/game_value_database.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameValueDatabase database(&KtMemorySystem::getDefault(), nullptr);
  (void)ABTestingBridge::onResources(&database, reinterpret_cast<const char*>(data), size);
  return 0;
}
