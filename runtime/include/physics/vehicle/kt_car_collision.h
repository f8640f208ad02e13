// What a car collides with: convex pieces of its hull that follow the dents, a box around them,
// two trigger boxes and, where the damage data asks, wheel boxes; rebuilt when another car
// comes near (a thin shell) or leaves (a thick one), swapped onto the chassis body outside the
// car jobs; and what the car does with a contact.
#pragma once

#include "base/math/kt_vector4.h"
#include "physics/vehicle/kt_car_hull.h"

#include <cstddef>
#include <cstdint>

class KtCarBodyDamage;
class KtPhysicsBoxGeometry;
class KtPhysicsGeometry;
class KtPhysicsRigidBody;
class KtPhysicsWorld;
struct KtCarDamageDescription;
struct KtPhysicsContact;
using KtPhysicsContactCallback = void (*)(const KtPhysicsContact& contact, float stepLength, int32_t isNew,
                                          uintptr_t user);

class KtCarCollision {
public:
  static constexpr uint32_t kCells = 9;
  static constexpr uint32_t kHeapSize = 0xB000;
  static constexpr float kIsolatedShell = 0.125f;
  static constexpr float kShell = 0.02f;
  static constexpr uint32_t kDebugColour = 0xFFC4C4C4u;
  // The slots: nine pieces, the chassis box, two triggers, the wheel-area box, four wheels.
  enum Slot : uint32_t { kBox = kCells, kTriggerA, kTriggerB, kWheelArea, kWheel0, kSlotCount = kWheel0 + 4 };

  // groups: the twelve collision groups handed to the car.
  void init(KtPhysicsWorld* world, const KtCarDamageDescription* description, const int32_t* groups,
            const KtVector4& centreOffset);
  // Builds the pieces not built yet and queues new geometries for every slot, the old ones for
  // removal. Creation goes through the world's lock: cars rebuild in parallel jobs.
  void rebuild(const KtCarBodyDamage* damage, const KtVector4* wheelPositions, const float* wheelRadii,
               const float* wheelWidths);
  // Queues every geometry for removal.
  void queueGeometryRemoval();
  // Attaches the queued geometries to the body and destroys the replaced ones; the pieces,
  // the box and the wheel boxes get the contact callback.
  void flush(KtPhysicsRigidBody* body);
  void setContactCallback(KtPhysicsContactCallback callback, uintptr_t user) {
    m_callback = callback;
    m_callbackUser = user;
  }
  // The owner word every geometry of the car carries as its user data, kept across rebuilds.
  void setUserData(uintptr_t word);
  // Destroys every geometry at once (the car is going).
  void destroy();
  // The isolated flag from the squared distance to the nearest other car: cleared below 8 m,
  // set beyond 10 m; true when it changed.
  bool updateContactMode(float nearestSquared);
  // Moves the wheel boxes and the leading trigger box (car space).
  void placeWheel(uint32_t wheel, const KtVector4& position);
  void placeLeadingTrigger(const KtVector4& offset);

  bool isIsolated() const { return m_isolated != 0; }
  KtPhysicsGeometry* getSlot(uint32_t slot) const { return slot < kSlotCount ? m_slots[slot] : nullptr; }
  uint32_t getPieceCount() const;
  float getShell() const { return m_isolated != 0 ? kIsolatedShell : kShell; }
  const KtCarHullPiece& regularPiece(uint32_t cell) const { return m_regular[cell % kCells]; }
  const KtCarHullPiece& detailPiece(uint32_t cell) const { return m_detail[cell % kCells]; }
  const KtCarHullPiece& wholePiece() const { return m_whole; }
  bool hasPendingChanges() const { return m_attachCount + m_destroyCount > 0; }

private:
  void buildHullPieces();
  KtPhysicsGeometry* makePiece(const KtCarHullPiece& piece, const KtCarBodyDamage* damage, float lift, float shell,
                               KtVector4& low, KtVector4& high);
  KtPhysicsBoxGeometry* makeBox(const KtVector4& low, const KtVector4& high, uint32_t groupEntry, float shell,
                                uint32_t tag, bool trigger);
  void* allocate(size_t size);
  void queueAttach(uint32_t slot, KtPhysicsGeometry* geometry);
  void queueDestroy(uint32_t slot, KtPhysicsGeometry* geometry);

  KtPhysicsWorld* m_world = nullptr;
  uintptr_t m_userData = 0;
  const KtCarDamageDescription* m_description = nullptr;
  int32_t m_groups[12] = {};
  KtVector4 m_centreOffset;
  uint8_t m_isolated = 1;
  uint32_t m_cellsX = 1, m_cellsZ = 1;
  KtCarHullPiece m_regular[kCells];
  KtCarHullPiece m_detail[kCells];
  KtCarHullPiece m_whole;
  KtPhysicsGeometry* m_slots[kSlotCount] = {};
  struct Queued {
    uint32_t slot;
    KtPhysicsGeometry* geometry;
  };
  Queued m_attach[kSlotCount];
  uint32_t m_attachCount = 0;
  Queued m_destroy[kSlotCount * 2];
  uint32_t m_destroyCount = 0;
  alignas(16) unsigned char m_heaps[2][kHeapSize];
  uint32_t m_heapUsed = 0;
  uint8_t m_heap = 0;
  KtPhysicsContactCallback m_callback = nullptr;
  uintptr_t m_callbackUser = 0;
};
