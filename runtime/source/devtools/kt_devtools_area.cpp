// The developer tools' part of the application's start-up and tick.
#include "devtools/kt_devtools_area.h"

#include "base/config/kt_config_store.h"
#include "base/core/memory/kt_pool_new.h"
#include "devtools/kt_debug_tty.h"
#include "devtools/kt_memory_tracker.h"

KtDevtoolsArea& KtDevtoolsArea::get() {
  static KtDevtoolsArea area;
  return area;
}

KtMemoryTracker* KtDevtoolsArea::createTracker(KtIAllocPool& pool, KtConfigStore* config, KtDnetConnection* connection) {
  auto* tracker = ktPoolNew<KtMemoryTracker>(&pool);
  if (tracker == nullptr) return nullptr;
  // Without a host link the tracker only counts; the connection is taken as it is.
  (void)tracker->setConnection(connection);
  bool stall = true;
  int32_t stackMax = 0;
  if (config != nullptr) {
    // Absent or malformed settings leave the defaults, which the getters write.
    (void)config->getBool("MemoryTracker.stallOnBufferOverrun", stall, true);
    // a missing key leaves the default in place
    (void)config->getInt("MemoryTracker.stackMax", stackMax, 0);
  }
  tracker->setStallOnBufferOverrun(stall);
  tracker->setStackMax(stackMax);
  // The start-up marker is queued for a host that may never come; a full queue drops it.
  (void)tracker->marker("marker:application:begin");
  return tracker;
}

void KtDevtoolsArea::destroyTracker(KtMemoryTracker* tracker, KtIAllocPool& pool) { ktPoolDelete(&pool, tracker); }

KtErrorCode KtDevtoolsArea::initialiseTrace(KtIAllocPool& pool, KtDnetConnection* connection, KtConfigStore* config) {
  return KtDebugTTY::instance().initialise(&pool, connection, config);
}

void KtDevtoolsArea::pollTrace() { KtDebugTTY::instance().pollLinkState(); }
