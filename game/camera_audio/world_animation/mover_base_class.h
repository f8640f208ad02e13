// The base of the concrete movers: event inputs and outputs, start, stop and pause with network
// host control, progress along a sequence of segments with the loop behaviours, what a kart's
// touch does (destroy, ghost, slow, push back), contact tracking and the bounds the AI reads.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"

#include <cstdint>

class CollectionComponent;
class Kart;
class KtEventComponent;
class KtIAllocPool;
class KtModelComponent;
class KtPhysicsGeometry;
class KtStaticBodyComponent;
class KtStaticPhysicsComponent;
class KtWorldObjectComponent;
class KtWorldObjectNode;
class MoverBaseComponent;
class MoverManagerSystem;
class MoverNodeComponent;
struct KtPhysicsContact;

// Event ids (djb2 of the names; two texts are not known and stand by their hash).
namespace MoverEvents {
inline constexpr uint32_t kEnable = 0xb0d05f8cu, kDisable = 0x737d4c99u, kActivate = 0x5374ac56u;
inline constexpr uint32_t kStop = 0x7c8c8f2bu, kPause = 0xdddda23u, kContinue = 0xba745f6au;
inline constexpr uint32_t kChangeSpeed = 0x8cd07dcu, kNewSpeed = 0xf22f18e0u;
inline constexpr uint32_t kOnStop = 0xc81c9588u, kOnPause = 0xcb6eac20u, kOnCollision = 0x39d8a32eu;
inline constexpr uint32_t kPassEnd = 0x8c8fc831u;
inline constexpr uint32_t kCollidedKart = 0xc0112437u, kCollidedKartState = 0xf017766au;
} // namespace MoverEvents

class MoverBaseClass : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxContacts = 12;
  // A step may carry a looping mover through this many passes; the rest of the step is dropped.
  static constexpr uint32_t kMaxPassesPerUpdate = 16;

  MoverBaseClass(MoverManagerSystem* owner, KtIAllocPool* pool);
  ~MoverBaseClass() override;

  // Finds the settings, events, physics and model beside it and hears the bodies' contacts.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // Finds the collection, registers with the manager, applies "StartDisabled", listens to the inputs.
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;

  // The race restarts: back to the initial state (started again when triggered).
  virtual void restart();
  // The advance by race time; concrete movers call it first, then place their object.
  virtual void update(float raceTime);
  // Seconds of segment index: by default the node's "AnimationTime".
  virtual float segmentDuration(uint32_t index) const;

  // Starts at race time t (now or later), shown and touchable again.
  void startAt(float t);
  // Only the timing half of startAt.
  void continueAt(float t);
  // Stopped, hidden, untouchable ("OnStop" fires); a destroying mover counts as hit.
  void disable();
  void stop();
  void pause();
  // The reaction to a kart's touch; 1 when it took effect.
  int32_t collide(Kart* kart);
  // A kart simulated here touches the mover this update (once; a thirteenth is dropped with 12).
  KtErrorCode addContact(Kart* kart);
  // Once per update after every mover moved: the ghost time, new contacts, slow-downs, overlaps.
  void updateContacts(float dt);
  void updateBounds();
  // The first geometry's position now and at the previous update; false without static physics.
  bool getPositions(KtVector4& current, KtVector4& previous) const;
  // The first geometry's box in its own frame (two corners) and that geometry's world transform;
  // false without a first geometry.
  bool getLocalBounds(KtVector4& boxMin, KtVector4& boxMax, KtMatrix4& transform) const;

  // The manager's side of the node list.
  KtErrorCode addNode(MoverNodeComponent* node);
  // The collection's name for the next node, null when there is none.
  const char* nextNodeName() const;
  // The instance name ("" without settings).
  const char* getName() const;
  bool isRunning() const;
  KtWorldObjectComponent* getObject() const;
  // Writes the object's transform and tells every listener of it (skip: one that is left out).
  void placeObject(const KtMatrix4& transform, const void* skip = nullptr);

  float segmentCount = 0.0f;
  float position = 0.0f;
  float scheduledStart = 0.0f;
  float lastTime = 0.0f;
  KtIAllocPool* pool;
  MoverManagerSystem* manager;
  MoverBaseComponent* settings = nullptr;
  KtEventComponent* events = nullptr;
  KtVector<MoverNodeComponent*> nodes;
  CollectionComponent* collection = nullptr;
  uint8_t nodesComplete = 0;
  KtStaticPhysicsComponent* staticPhysics = nullptr;
  KtStaticBodyComponent* staticBody = nullptr;
  KtModelComponent* model = nullptr;
  // A bottle rocket passes through: a mover that ghosts on collision does so for the ghost time.
  void ghostForRocket();
  uint8_t disabledByHit = 0;
  float ghostTimer = 0.0f;
  Kart* currentContacts[kMaxContacts] = {};
  uint32_t currentContactCount = 0;
  Kart* previousContacts[kMaxContacts] = {};
  uint32_t previousContactCount = 0;
  uint8_t ghostVisual = 0;
  uint8_t ghostRequested = 0;
  int32_t lastKnotIndex = -1;
  KtVector4 worldBoundsMin, worldBoundsMax, localBoundsMin, localBoundsMax, previousPosition, currentPosition;
  float loopTime = 0.0f;
  uint32_t passCount = 0;  // passes completed since activation (for the log and tests)
  // Karts (by index, below 32) whose first hit the plain log told; later ones are --log-frames lines.
  uint32_t hitsLogged = 0;
  uint8_t touchLogged = 0;  // the plain log tells the first touch only

protected:
  void fire(uint32_t eventId);
  void logHit(int32_t kartIndex);
  // The event inputs, by the role and the host-control rule.
  KtErrorCode onEvent(uint32_t eventId, KtWorldObjectNode* sender);
  // "ChangeSpeed": the sending graph's "NewSpeed" becomes StartSpeed (nothing when unbound).
  void changeSpeed(const KtWorldObjectNode* sender);

private:
  static void onContact(const KtPhysicsContact& contact, float stepLength, int32_t isNew, uintptr_t user);
  void considerContact(KtPhysicsGeometry* geometry);
  void endPasses();
  void setQueryable(bool on);
  void hearSolidShape(bool on);
  void setGhostLook(bool on);
  void stepGhost(float dt);
  void gatherOverlaps();
  bool m_listening = false;
};
