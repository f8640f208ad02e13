// Cars' network records from peers: any bytes either read into a record the car can take (every
// value finite, the controls within their ranges) or are refused with 5, leaving the car as it was.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_stream.h"
#include "logic/vehicle/kt_car_physics_component.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "physics/vehicle/kt_car_simulation.h"
#include "physics/vehicle/kt_handling_parameter_set.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {
// Reads one network record per input and aborts if a refused record moved the car or an accepted
// one holds a value out of bounds. Accepted records are applied to a single car that lives for the
// whole process, so its state carries over from one input to the next. The check here takes a
// pointer to the first of n adjacent floats.
bool finite(const float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Owns the world, the parameters and the raw block in which the car is built. Any setup failure
// aborts, so callers can use the car without a null check.
struct Harness {
  Harness() {
    KtPhysicsWorldDesc desc;
    desc.heap = &KtMemorySystem::getDefault();
    desc.objectHeap = &KtMemorySystem::getDefault();
    world = std::make_unique<KtPhysicsWorld>(desc);
    if (world->init(desc) != 0) std::abort();
    parameters = std::make_unique<KtHandlingParameterSet>();
    parameters->mass = 180.0f;
    parameters->inertia_x = parameters->inertia_y = parameters->inertia_z = 50.0f;
    // The aligned form of new is used because create() builds the car in this memory and is told
    // its size.
    block = ::operator new(sizeof(KtCarSimulation), std::align_val_t(alignof(KtCarSimulation)));
    KtCarCreateDesc d;
    d.parameters = parameters.get();
    d.world = world.get();
    car = KtCarSimulation::create(block, sizeof(KtCarSimulation), d, list);
    if (car == nullptr) std::abort();
  }
  std::unique_ptr<KtPhysicsWorld> world;
  std::unique_ptr<KtHandlingParameterSet> parameters;
  KtCarList list;
  void* block = nullptr;
  KtCarSimulation* car = nullptr;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first call and never deleted.
  static Harness* h = new Harness();
  if (size > 4096) return 0;
  KtBitStream stream;
  KtBitReader::init(stream, data, static_cast<uint32_t>(size * 8));
  KtCarNetRecord record;
  KtMatrix4 before;
  // Taken afresh for each input, because an earlier record may have changed the car.
  h->car->getBody()->getTransform(before);
  if (KtCarPhysicsComponent::readRecord(stream, record) != 0) {
    KtMatrix4 after;
    h->car->getBody()->getTransform(after);
    if (std::memcmp(&before, &after, sizeof(after)) != 0) std::abort();  // a refused record touches nothing
    return 0;
  }
  // The transform is checked as 16 floats running on from the first column, and each vector as
  // four, so the w components must be finite too.
  if (!finite(&record.transform.col[0].x, 16) || !finite(&record.linear.x, 4) || !finite(&record.angular.x, 4))
    std::abort();
  // Written as a negated range test so that NaN, which fails each comparison, aborts as well. A
  // throttle of 1.2 fails the same way.
  if (!(record.throttle >= 0.0f && record.throttle <= 1.0f && record.brake >= 0.0f && record.brake <= 1.0f &&
        record.steering >= -1.0f && record.steering <= 1.0f))
    std::abort();
  KtCarPhysicsComponent::applyRecord(*h->car, record);
  return 0;
}
