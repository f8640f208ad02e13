// Host requests to both live editors over the loopback link: property changes and reads on a
// published object, and the ten particle requests against the particle system stand-in.
#include "base/app/kt_frame_time.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/math/kt_vector3.h"
#include "devtools/kt_loopback_connection.h"
#include "render/particles/kt_pfx_test_scene.h"
#include "world/devtools/kt_pfx_live_edit_manager.h"
#include "world/devtools/kt_pfx_live_editor.h"
#include "world/kt_properties_module.h"
#include "world/kt_property_store.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Drives a property editor and a particle editor over one loopback link, with requests decoded
// from the input. Kart is the published object whose speed and position the property requests can
// reach. The entry point sets up both editors, marks the link connected, updates both sides,
// delivers the whole input, then updates and drains again. Teardown runs in the opposite
// direction: the manager, the editor, the live effect, and last the properties module.
struct Kart : KtPropertyObject {
  float speed = 1.0f;
  KtVector3 position{};
  // Stops at the first failure: position is published only when speed returned 0. The store
  // receives the members' addresses.
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath path, uint32_t) override {
    const KtErrorCode code = store.publishValue(path, "speed", &speed, sizeof(speed), nullptr);
    return code != 0 ? code : store.publishValue(path, "position", &position, sizeof(position), nullptr);
  }
};

const char* const kPropertyRequests[] = {"q.edit.changed", "q.edit.get"};

// Input: records of {request byte, length byte, payload}; request 0-9 names a particle request,
// 10-11 a property request; the last record is cut short by the end of the input.
void deliverAll(KtLoopbackConnection& link, KtDnetChannel* particles, KtDnetChannel* properties,
                const uint8_t* data, size_t size) {
  size_t at = 0;
  // A record needs both its request and length bytes, so a single byte left at the end is ignored.
  while (at + 2 <= size) {
    // Byte 23 gives 23 % 12 = 11, which is at or above the particle count and so selects
    // kPropertyRequests[1], "q.edit.get". The subtraction of 10 below relies on kRequestCount
    // being 10.
    const uint32_t request = data[at] % 12;
    size_t length = data[at + 1];
    at += 2;
    // With 5 bytes left and a length byte of 200, the payload becomes those 5 bytes and the loop
    // ends.
    if (length > size - at) length = size - at;
    const std::vector<uint8_t> bytes(data + at, data + at + length);
    if (request < KtPfxLiveEditManager::kRequestCount)
      (void)link.deliver(particles, KtPfxLiveEditManager::kRequestNames[request], "fuzz", bytes);
    else
      (void)link.deliver(properties, kPropertyRequests[request - 10], "fuzz", bytes);
    at += length;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtLoopbackConnection link;
  Kart kart;
  KtPropertiesModule properties;
  KtLiveEditSettings settings;
  settings.connection = &link;
  if (properties.initialiseWith(pool, KtPropertiesModule::kDefaultQueueSize, settings) != 0) return 0;
  (void)properties.getPropertyStore()->registerObject(&kart, "Kart");

  KtTestAssetLookup lookup;
  lookup.add(1);
  lookup.add(2, 4);
  auto prototype = ktMakePrototype(pool, 20, "sa");
  {
    // The inner scope destroys the manager, editor and context before the prototype, lookup and
    // link they were given pointers to.
    KtPfxParticleContext context(pool, 4, 32);
    (void)context.addPackEffect(1, prototype.get());
    KtPfxEffectInstance* live = context.createInstance(prototype.get());
    KtPfxLiveEditor editor(pool, &lookup, nullptr);
    KtPfxLiveEditManager manager(nullptr);
    if (editor.begin(&context) == 0 &&
        manager.initialise(pool, &link, 16, 0x40000, 0x20000, &editor) == 0) {
      // The state is set and both sides are updated once before any request is delivered, so
      // requests meet editors that have already seen the connection.
      link.setState(kKtDnetConnected);
      manager.update();
      (void)properties.updateStep(KtFrameTime{});
      deliverAll(link, manager.getChannel(), properties.getLiveEditManager().getChannel(), data, size);
      manager.update();
      (void)properties.updateStep(KtFrameTime{});
      (void)link.drain(manager.getChannel());
      (void)link.drain(properties.getLiveEditManager().getChannel());
    }
    // Reached also when begin or initialise failed, so both teardown calls run on every path
    // through this scope.
    manager.shutdown();
    editor.end();
    if (live != nullptr) context.destroyInstance(live);
  }
  (void)properties.getPropertyStore()->unregisterObject("Kart");
  (void)properties.shutdown();
  return 0;
}
