// What every mover shares: timing and loop behaviours, the event inputs with host control, the
// reaction to karts, contact bookkeeping and bounds.
#include "camera_audio/world_animation/mover_base_class.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "camera_audio/world_animation/mover_base_component.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "camera_audio/world_animation/mover_node_component.h"
#include "framework/message_system.h"
#include "framework/kart_view.h"
#include "network/net_message_send_policy.h"
#include "physics/components/kt_static_body_component.h"
#include "physics/components/kt_static_physics_component.h"
#include "physics/kt_physics_contact.h"
#include "physics/kt_physics_object.h"
#include "world/events/kt_event_component.h"
#include "world/events/kt_world_object_node.h"
#include "world/kt_world_object_component.h"
#include "world/render/kt_model_component.h"

#include <cfloat>
#include <cmath>
#include <cstring>

// Moves a position along a list of timed nodes and handles what happens when karts touch the
// mover. The position counts segments: its whole part picks the node and its fraction is the
// progress through that node's time, with segmentCount as the end. Events either act here at once
// or, under host control, go out through the manager, and update then turns race time into
// movement. Contacts are gathered between calls of updateContacts, which reports new ones to the
// manager; collide applies a hit. Hits, ghosting and visibility share disabledByHit, ghostTimer
// and the shapes' ray-queryable flag.
KT_DEFINE_TYPE(MoverBaseClass, "MoverBaseClass", &KtGameComponent::s_typeInfo);

namespace {
template <class T>
T* siblingOf(KtGameComponentHierarchy* parent) {
  return parent != nullptr ? static_cast<T*>(KtGameObjectInstance::findComponent(parent, &T::s_typeInfo)) : nullptr;
}

// Every geometry of the static body, then the static physics shape.
template <class F>
void forEachGeometry(KtStaticBodyComponent* body, KtStaticPhysicsComponent* shape, F f) {
  // Either argument may be null, which lets a caller visit only one of the two kinds of shape.
  if (body != nullptr && body->getFixedObject() != nullptr)
    for (KtPhysicsGeometry* g = body->getFixedObject()->getFirstGeometry(); g != nullptr; g = g->getNext()) f(g);
  if (shape != nullptr && shape->getGeometry() != nullptr) f(shape->getGeometry());
}

// The bus event a mover's hit posts: the kart, the mover that hit it, one.
struct MoverCollisionHit {
  // Has to stay the first member: collide posts the address of the header together with the size
  // of the whole struct.
  MessageRecord header;
  Kart* kart;
  const void* source;
  uint32_t word;
};
} // namespace

// nodes is built from pool, so pool must be declared before it in the class; members are
// initialised in declaration order.
MoverBaseClass::MoverBaseClass(MoverManagerSystem* owner, KtIAllocPool* allocator)
    : pool(allocator != nullptr ? allocator : &KtMemorySystem::getDefault()), manager(owner), nodes(pool) {
  (void)nodes.setCapacity(0, KtVector<MoverNodeComponent*>::kUnbounded);
}

MoverBaseClass::~MoverBaseClass() { (void)nodes.setCapacity(0, KtVector<MoverNodeComponent*>::kUnbounded); }

KtErrorCode MoverBaseClass::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  settings = siblingOf<MoverBaseComponent>(parent);
  events = siblingOf<KtEventComponent>(parent);
  staticPhysics = siblingOf<KtStaticPhysicsComponent>(parent);
  staticBody = siblingOf<KtStaticBodyComponent>(parent);
  model = siblingOf<KtModelComponent>(parent);
  forEachGeometry(staticBody, nullptr, [this](KtPhysicsGeometry* g) {
    // The object's address travels as the user value, and onContact casts it back to reach this
    // mover.
    g->setContactCallback(&MoverBaseClass::onContact, reinterpret_cast<uintptr_t>(this));
  });
  return 0;
}

KtErrorCode MoverBaseClass::destroy(KtGameObjectDefinitions& defs) {
  (void)nodes.setCapacity(0, KtVector<MoverNodeComponent*>::kUnbounded);
  return KtGameComponent::destroy(defs);
}

KtErrorCode MoverBaseClass::activate() {
  collection = siblingOf<CollectionComponent>(parent);
  // With no collection, or an empty one, there are no nodes to wait for, so the list counts as
  // complete at once.
  if (collection == nullptr || collection->getCount() == 0) nodesComplete = 1;
  if (manager != nullptr) (void)manager->addMover(this);
  if (settings != nullptr && settings->StartDisabled != 0) disable();
  if (disabledByHit != 0) {
    setQueryable(true);
    disabledByHit = 0;
  }
  hearSolidShape(true);
  // m_listening stays set across deactivation, so activating again does not add the same listeners
  // twice.
  if (events != nullptr && !m_listening) {
    const auto listener = KtEventComponent::Listener::fromMember(this, &MoverBaseClass::onEvent);
    for (uint32_t id : {MoverEvents::kEnable, MoverEvents::kDisable, MoverEvents::kActivate, MoverEvents::kStop,
                        MoverEvents::kPause, MoverEvents::kContinue, MoverEvents::kChangeSpeed})
      (void)events->addListener(id, listener);
    m_listening = true;
  }
  return 0;
}

KtErrorCode MoverBaseClass::deactivate() {
  hearSolidShape(false);
  if (manager != nullptr) (void)manager->removeMover(this);
  // Only the pointers are dropped. The position and the segment count go with them, so that
  // addNode can fill the list afresh after the next activation.
  nodes.clear();
  segmentCount = position = 0.0f;
  nodesComplete = 0;
  return 0;
}

// Gives an empty string when there are no settings, so the log and the manager calls can use it
// unchecked.
const char* MoverBaseClass::getName() const { return settings != nullptr ? settings->name : ""; }

bool MoverBaseClass::isRunning() const { return settings != nullptr && settings->running != 0; }

KtWorldObjectComponent* MoverBaseClass::getObject() const {
  if (parent == nullptr || !KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo)) return nullptr;
  return static_cast<KtWorldObjectComponent*>(parent);
}

// Sets the object's transform and then tells each child that listens for transforms. A component
// that moves its own object can pass itself as skip, so it is not called back about its own move.
void MoverBaseClass::placeObject(const KtMatrix4& transform, const void* skip) {
  KtWorldObjectComponent* object = getObject();
  if (object == nullptr) return;
  object->transform = transform;
  for (uint32_t i = 0; i < object->childCount; ++i) {
    KtGameComponent* child = object->children[i];
    if (child == nullptr || child == skip) continue;
    if (auto* listener = static_cast<KtITransformListener*>(child->getInterface(&KtITransformListener::s_typeInfo)))
      listener->onTransformChanged(transform);
  }
}

void MoverBaseClass::fire(uint32_t eventId) {
  if (events != nullptr) events->fireOutputs(eventId);
}

// An index past the list gives 0, which update treats as a segment crossed without using any time.
float MoverBaseClass::segmentDuration(uint32_t index) const { return index < nodes.count() ? nodes[index]->AnimationTime : 0.0f; }

// Puts the mover back to its state at the start of a race: at position 0, with ghosting and
// contacts cleared. With AnimTrigger set it runs again at once, as the time passed to continueAt
// equals the current race time.
void MoverBaseClass::restart() {
  if (settings == nullptr) return;
  if (settings->StartDisabled != 0) {
    disable();
    scheduledStart = 0.0f;
  } else {
    settings->running = 0;
    position = 0.0f;
    if (settings->AnimTrigger != 0) continueAt(manager != nullptr ? manager->raceTime() : 0.0f);
  }
  if (settings->GhostOnCollision != 0 && model != nullptr) setGhostLook(false);
  ghostVisual = ghostRequested = 0;
  if (disabledByHit != 0) setQueryable(true);
  disabledByHit = 0;
  ghostTimer = 0.0f;
  currentContactCount = 0;
}

// Resumes from the current position. A time already past starts the mover now with lastTime set
// back to it, so the next update makes up the delay: called at 10.5 with t = 10.2, it also covers
// those 0.3 seconds. A later time is only stored, for update to pick up.
void MoverBaseClass::continueAt(float t) {
  if (settings == nullptr) return;
  const float now = manager != nullptr ? manager->raceTime() : 0.0f;
  if (t <= now) {
    lastTime = t;
    settings->running = 1;
  } else {
    scheduledStart = t;
  }
}

// Shows the mover and makes it queryable immediately, even if the movement itself begins only when
// race time reaches t.
void MoverBaseClass::startAt(float t) {
  continueAt(t);
  KtLog::outputArgs("GAME", "Mover %s: starts at %.2f\n", getName(), t);
  if (model != nullptr) {
    model->setVisible(1);
    ghostRequested = 0;
  }
  disabledByHit = 0;
  setQueryable(true);
}

// Goes back to position 0, whereas pause keeps the position for a later continueAt.
void MoverBaseClass::stop() {
  if (settings != nullptr) settings->running = 0;
  position = 0.0f;
  KtLog::outputArgs("GAME", "Mover %s: stops\n", getName());
  fire(MoverEvents::kOnStop);
}

void MoverBaseClass::pause() {
  if (settings != nullptr) settings->running = 0;
  fire(MoverEvents::kOnPause);
}

void MoverBaseClass::disable() {
  stop();
  if (model != nullptr) model->setVisible(0);
  if (settings != nullptr && settings->DestroyOnCollision != 0) disabledByHit = 1;
  setQueryable(false);
}

void MoverBaseClass::setQueryable(bool on) {
  forEachGeometry(staticBody, staticPhysics, [on](KtPhysicsGeometry* g) { g->setRayQueryable(on ? 1u : 0u); });
}

// Converts the time since lastTime, scaled by StartSpeed, into a budget of seconds and spends it
// segment by segment. Each path out brings lastTime up to raceTime, except when there are no
// settings, so time spent standing still is never made up later.
void MoverBaseClass::update(float raceTime) {
  if (settings == nullptr) return;
  if (settings->running == 0) {
    if (!(scheduledStart > 0.0f && raceTime >= scheduledStart)) {
      lastTime = raceTime;
      return;
    }
    // Counts from the scheduled moment, not from this update: a start set for 10.2 and seen at
    // 10.25 already moves 0.05 seconds.
    lastTime = scheduledStart;
    settings->running = 1;
    scheduledStart = 0.0f;
  }
  if (segmentCount <= 0.0f) {
    lastTime = raceTime;
    return;
  }
  if (lastTime == 0.0f) {
    // running since its load (or a restart at the race's first moment): it moves from now
    lastTime = raceTime;
    KtLog::outputArgs("GAME", "Mover %s: starts at %.2f\n", getName(), static_cast<double>(raceTime));
  }
  // A mover that stopped at its end rests on segmentCount, which has no node; running again, it
  // begins from 0.
  if (position >= segmentCount) position = 0.0f;
  float budget = settings->StartSpeed * (raceTime - lastTime);
  float budgetAtPassStart = budget;
  uint32_t passes = 0;
  while (budget > 0.0f) {
    const float index = std::trunc(position);
    const float duration = segmentDuration(static_cast<uint32_t>(index));
    // Example with segments of 2 and 3 seconds, position 0.5 and a budget of 2: the target 1.5
    // passes the end of segment 0, whose remaining half costs 1 second. The last second gives 1 +
    // 1/3, so the position ends at about 1.33. A segment without a duration is crossed for free.
    const float target = duration > 0.0f ? position + budget / duration : index + 1.0f;
    if (target < index + 1.0f) {
      position = target;
      break;
    }
    const float crossed = index + 1.0f - position;
    position = index + 1.0f;
    // The event belongs to the segment just completed, so it fires as the position reaches the
    // next whole number, even when one update crosses several segments.
    if (static_cast<uint32_t>(index) < nodes.count()) nodes[static_cast<uint32_t>(index)]->fireNodeEvent();
    if (duration > 0.0f) budget -= duration * crossed;
    if (position < segmentCount) continue;
    loopTime = raceTime;
    position = 0.0f;
    fire(MoverEvents::kPassEnd);
    ++passes;
    ++passCount;
    // a looping mover's first passes in the plain log, every one with --log-frames
    constexpr uint32_t kPlainPasses = 2;
    if (KtLog::frameTraces() || passCount <= kPlainPasses)
      KtLog::outputArgs("GAME", "Mover %s: pass %u ends at %.2f%s\n", getName(), passCount, raceTime,
                        !KtLog::frameTraces() && passCount == kPlainPasses ? " (further passes with --log-frames)" : "");
    // A pass that took no time would never end the step: one pass per update then.
    if (!(budget < budgetAtPassStart) || passes >= kMaxPassesPerUpdate) break;
    budgetAtPassStart = budget;
  }
  // Called once however many passes ended in this step, after their events have fired. It can
  // replace the position that the leftover budget has already reached in the next pass.
  if (passes > 0) endPasses();
  lastTime = raceTime;
}

// Expects settings to be present, which update has checked. A mover hidden by a hit comes back
// here, at the end of its pass, before the loop behaviour decides whether it goes on.
void MoverBaseClass::endPasses() {
  if (settings->DestroyOnCollision != 0) {
    if (model != nullptr) model->setVisible(1);
    if (disabledByHit != 0) setQueryable(true);
    disabledByHit = 0;
  }
  switch (settings->getLoopBehaviour()) {
  case MoverBaseComponent::kStop:
    // Discards any progress into the next pass, so the mover rests exactly at its end. A looping
    // mover keeps that progress and so loses no time at the seam.
    position = segmentCount;
    settings->running = 0;
    KtLog::outputArgs("GAME", "Mover %s: stops at its end\n", getName());
    fire(MoverEvents::kOnStop);
    break;
  case MoverBaseComponent::kLoop: break;
  case MoverBaseComponent::kPingPong:
    position = segmentCount;
    settings->running = 0;
    KtLog::outputArgs("GAME", "Mover %s: stops at its end, to run back when started again\n", getName());
    break;
  default:
    position = 0.0f;
    settings->running = 0;
    KtLog::outputArgs("GAME", "Mover %s: stops back at its start\n", getName());
    break;
  }
}

// Must be called with settings present; onEvent checks this first.
void MoverBaseClass::changeSpeed(const KtWorldObjectNode* sender) {
  const float* bound = sender != nullptr ? sender->getSetup().findData<const float>(MoverEvents::kNewSpeed) : nullptr;
  if (bound == nullptr) return;  // the graph gives no "NewSpeed": the speed stays
  float speed = 0.0f;
  // Copied byte by byte, so the node's data need not be aligned for a float.
  std::memcpy(&speed, bound, sizeof(speed));
  // An infinite or undefined speed would make the budget in update meaningless, so the old speed
  // is kept.
  if (!std::isfinite(speed)) {
    KtLog::warning("GAME", "Mover %s: speed %g ignored\n", getName(), speed);
    return;
  }
  settings->StartSpeed = speed;
  KtLog::outputArgs("GAME", "Mover %s: speed %.2f\n", getName(), speed);
}

KtErrorCode MoverBaseClass::onEvent(uint32_t eventId, KtWorldObjectNode* sender) {
  if (settings == nullptr) return 0;
  // Every role takes a new speed: it is the graph's own data, not a start or stop to agree on.
  if (eventId == MoverEvents::kChangeSpeed) {
    changeSpeed(sender);
    return 0;
  }
  const bool hostControl = settings->NetworkHostControlled != 0;
  const int32_t role = netGameRole();
  // A client waits for the host's word on a host-controlled mover.
  if (hostControl && role == 1) return 0;
  // Starts lie 0.2 seconds ahead in race time: an event at 12.0 gives t = 12.2, which continueAt
  // stores until update reaches it. Under host control the same t is sent with the message, so it
  // names one moment of the race and not the moment of arrival.
  const float t = (manager != nullptr ? manager->raceTime() : 0.0f) + 0.2f;
  if (hostControl && manager != nullptr) {
    switch (eventId) {
    case MoverEvents::kEnable: manager->sendStart(getName(), t); break;
    case MoverEvents::kDisable: manager->sendDisable(getName()); break;
    case MoverEvents::kStop: manager->sendStop(getName()); break;
    case MoverEvents::kPause: manager->sendPause(getName()); break;
    default: manager->sendContinue(getName(), t); break;
    }
    // The mover's state is not touched here under host control; the request only goes to the
    // manager.
    return 0;
  }
  switch (eventId) {
  case MoverEvents::kEnable: startAt(t); break;
  case MoverEvents::kDisable: disable(); break;
  case MoverEvents::kStop: stop(); break;
  case MoverEvents::kPause: pause(); break;
  // Both kActivate and kContinue end up here, and the mover goes on from where it stands.
  default: continueAt(t); break;
  }
  return 0;
}

// Returns 1 when the hit counts and 0 when it is ignored. Being hidden takes precedence over
// ghosting if both settings are on, and neither happens without a model.
int32_t MoverBaseClass::collide(Kart* kart) {
  if (kart == nullptr || settings == nullptr) return 0;
  // A client applies the host's decision even to a mover it already counts as hit.
  if (netGameRole() != 1 && (disabledByHit != 0 || ghostTimer > 0.0f)) return 0;
  if (model != nullptr) {
    if (settings->DestroyOnCollision != 0) {
      disabledByHit = 1;
      model->setVisible(0);
      // The static body's geometries are switched off only when there is no static physics
      // component; otherwise just that component's shape is.
      forEachGeometry(staticPhysics != nullptr ? nullptr : staticBody, staticPhysics,
                      [](KtPhysicsGeometry* g) { g->setRayQueryable(0); });
    } else if (settings->GhostOnCollision != 0) {
      disabledByHit = 1;
      ghostTimer = manager != nullptr ? manager->ghostTime() : 0.0f;
      ghostRequested = 1;
    }
  }
  const KartView* view = KartView::get();
  // The mover has reacted by now, but a ghosted or held kart gets no push, no message and no
  // collision event.
  if (view->isGhosted(*kart) || view->isHeld(*kart)) return 1;
  if (staticPhysics != nullptr) {
    // Only the local kart is pushed, away from the position last stored by updateBounds.
    if (view->isLocal(*kart) && settings->PushBackStrength > 0.0f) view->pushBackFromMover(*kart, currentPosition, settings->PushBackStrength);
    if (settings->SlowOnCollision == 0) {
      if (MessageSystem* bus = MessageSystem::get()) {
        MoverCollisionHit hit{{}, kart, this, 1};
        bus->post(&hit.header, "COLLISIONHIT", sizeof(hit));
      }
    }
  }
  if (events != nullptr) {
    const int32_t index = view->indexOf(*kart);
    const KtVector4 state = view->worldTransformOf(*kart).col[3];
    // The kart's index and position are written before the event fires, so that whatever handles
    // kOnCollision can read the data of this hit.
    events->writeNodeData(MoverEvents::kCollidedKart, &index, sizeof(index));
    events->writeNodeData(MoverEvents::kCollidedKartState, &state, sizeof(state));
  }
  logHit(view->indexOf(*kart));
  fire(MoverEvents::kOnCollision);
  return 1;
}

void MoverBaseClass::logHit(int32_t kartIndex) {
  // a mover sweeps the same karts lap after lap: each pair's first hit in the plain log
  const uint32_t bit = kartIndex >= 0 && kartIndex < 32 ? 1u << kartIndex : 0u;
  if (KtLog::frameTraces()) {
    KtLog::outputArgs("GAME", "Mover %s: hits kart %d\n", getName(), kartIndex);
  } else if (bit != 0 && (hitsLogged & bit) == 0) {
    KtLog::outputArgs("GAME", "Mover %s: hits kart %d%s\n", getName(), kartIndex,
                      hitsLogged == 0 ? " (a kart's further hits with --log-frames)" : "");
    hitsLogged |= bit;
  }
}

void MoverBaseClass::ghostForRocket() {
  // A mover already hit keeps its state, so a second rocket does not extend the ghost time.
  if (disabledByHit != 0) return;
  disabledByHit = 1;
  ghostTimer = manager != nullptr ? manager->ghostTime() : 0.0f;
  ghostRequested = 1;
  KtLog::outputArgs("GAME", "Mover %s: ghosted by a bottle rocket\n", getName());
}

// The same kart may be reported several times between two updates, by several geometries for
// instance, but takes one slot. A full list is an error and the kart is left out.
KtErrorCode MoverBaseClass::addContact(Kart* kart) {
  for (uint32_t i = 0; i < currentContactCount; ++i)
    if (currentContacts[i] == kart) return 0;
  KT_FAIL_IF(currentContactCount >= kMaxContacts, KtErr::kNoMemory, "Mover %s: no room for a 13th contact", getName());
  currentContacts[currentContactCount++] = kart;
  return 0;
}

// Called for both sides of a contact, as either could be the mover. Its own object is skipped, and
// so is anything that is not a local kart.
void MoverBaseClass::considerContact(KtPhysicsGeometry* geometry) {
  auto* owner = geometry != nullptr ? reinterpret_cast<KtGameComponentHierarchy*>(geometry->getUserData()) : nullptr;
  if (owner == nullptr || owner == parent) return;
  Kart* kart = KartView::on(owner);
  if (kart != nullptr && KartView::get()->isLocal(*kart)) (void)addContact(kart);
}

void MoverBaseClass::onContact(const KtPhysicsContact& contact, float, int32_t, uintptr_t user) {
  auto* self = reinterpret_cast<MoverBaseClass*>(user);
  self->considerContact(contact.geometryA);
  self->considerContact(contact.geometryB);
}

// Called with true by activate and false by deactivate, so the shape does not keep calling a mover
// that is switched off. Trigger zones are left out; gatherOverlaps asks them directly.
void MoverBaseClass::hearSolidShape(bool on) {
  // A solid shape cannot be asked for overlaps: karts touching it come through its contacts.
  KtPhysicsGeometry* shape = staticPhysics != nullptr ? staticPhysics->getGeometry() : nullptr;
  if (shape == nullptr || staticPhysics->isTriggerZone != 0) return;
  if (on) shape->setContactCallback(&MoverBaseClass::onContact, reinterpret_cast<uintptr_t>(this));
  else shape->setContactCallback(static_cast<KtPhysicsContactCallback>(nullptr), 0);
}

void MoverBaseClass::setGhostLook(bool on) {
  if (model != nullptr) model->setTechniques(on ? "ghost" : "main", on ? "ghost" : "main");
  ghostVisual = on ? 1 : 0;
}

void MoverBaseClass::stepGhost(float dt) {
  if (settings == nullptr || settings->GhostOnCollision == 0 || ghostTimer < 0.0f) return;
  if (ghostRequested == 0 && ghostTimer == 0.0f) return;  // never ghosted
  ghostTimer -= dt;
  bool look = ghostRequested != 0;
  // The ghost time is over: clear the state whatever the look (a long step may end it while
  // the blink had the look off, which would otherwise keep it ghosted until a restart).
  if (ghostTimer <= 0.0f) {
    disabledByHit = 0;
    ghostRequested = 0;
    ghostTimer = 0.0f;
    look = false;
  } else if (look && manager != nullptr && ghostTimer < manager->ghostFlashTime()) {
    // Blinks near the end in turns of 0.2 seconds: with 0.75 left, 7 % 4 = 3 turns the look off,
    // and with 0.55 left, 5 % 4 = 1 turns it on.
    look = static_cast<int32_t>(ghostTimer * 10.0f) % 4 <= 1;
  }
  // The model's techniques are switched only when the look changes, not on every step.
  if (look != (ghostVisual != 0)) setGhostLook(look);
}

// Works on the karts collected since the last call, then compares them with the previous list: a
// new kart is reported to the manager once, and one that has left loses its touching mark. The
// slowdown is applied on every call while the touch lasts.
void MoverBaseClass::updateContacts(float dt) {
  stepGhost(dt);
  if (staticBody != nullptr || staticPhysics != nullptr) {
    for (uint32_t i = 0; i < currentContactCount; ++i) {
      Kart* kart = currentContacts[i];
      const KartView* view = KartView::get();
      view->setTouchingMover(*kart, true);
      bool known = false;
      for (uint32_t j = 0; j < previousContactCount; ++j) known = known || previousContacts[j] == kart;
      if (!known) {
        if (KtLog::frameTraces() || touchLogged == 0)
          KtLog::outputArgs("GAME", "Mover %s: kart %d touches it\n", getName(), view->indexOf(*kart));
        touchLogged = 1;
        if (manager != nullptr) manager->reportContact(getName(), kart);
      }
      if (settings != nullptr && settings->SlowOnCollision != 0) view->applyMoverSlowdown(*kart);
    }
    for (uint32_t j = 0; j < previousContactCount; ++j) {
      bool still = false;
      for (uint32_t i = 0; i < currentContactCount; ++i) still = still || currentContacts[i] == previousContacts[j];
      if (!still) KartView::get()->setTouchingMover(*previousContacts[j], false);
    }
    for (uint32_t i = 0; i < currentContactCount; ++i) previousContacts[i] = currentContacts[i];
    previousContactCount = currentContactCount;
    currentContactCount = 0;
  }
  // Must come after the list is emptied above, or these karts would be lost. What it finds is
  // handled in the next call.
  if (staticPhysics != nullptr && disabledByHit == 0) gatherOverlaps();
}

void MoverBaseClass::gatherOverlaps() {
  // A shape that is not queryable, such as that of a disabled mover, collects no karts.
  KtPhysicsGeometry* shape = staticPhysics->getGeometry();
  // A solid shape's touches come through its contacts (hearSolidShape).
  if (shape == nullptr || staticPhysics->isTriggerZone == 0 || !shape->isRayQueryable()) return;
  KtVector<KtPhysicsGeometry*> overlaps(&KtMemorySystem::getDefault());
  if (overlaps.setCapacity(0, 64) == 0 && staticPhysics->getOverlappingGeometries(overlaps, 7) == 0)
    for (uint32_t i = 0; i < overlaps.count(); ++i) considerContact(overlaps[i]);
}

void MoverBaseClass::updateBounds() {
  KtPhysicsGeometry* shape = staticPhysics != nullptr ? staticPhysics->getGeometry() : nullptr;
  if (shape == nullptr) return;
  // The old position has to be saved before the new one is read, since getPositions hands out the
  // pair.
  previousPosition = currentPosition;
  KtMatrix4 world;
  shape->getTransform(world);
  currentPosition = KtVector4{world.col[3].x, world.col[3].y, world.col[3].z, 0.0f};
  shape->computeBounds(world, worldBoundsMin, worldBoundsMax);
  // With the identity as transform the box comes out in the shape's own space; getLocalBounds
  // returns it along with the shape's transform.
  shape->computeBounds(KtMatrix4{}, localBoundsMin, localBoundsMax);
}

bool MoverBaseClass::getPositions(KtVector4& current, KtVector4& previous) const {
  if (staticPhysics == nullptr) return false;
  current = currentPosition;
  previous = previousPosition;
  return true;
}

bool MoverBaseClass::getLocalBounds(KtVector4& boxMin, KtVector4& boxMax, KtMatrix4& transform) const {
  KtPhysicsGeometry* shape = staticPhysics != nullptr ? staticPhysics->getGeometry() : nullptr;
  if (shape == nullptr) return false;
  boxMin = localBoundsMin;
  boxMax = localBoundsMax;
  // Read from the shape at the time of the call, whereas the box is the one stored by the last
  // updateBounds.
  shape->getTransform(transform);
  return true;
}

// Each node adds one segment, so the end of the path moves as nodes arrive. With 3 names in the
// collection, the third node marks the list complete; without a collection the first one does.
KtErrorCode MoverBaseClass::addNode(MoverNodeComponent* node) {
  KT_FAIL_IF(nodes.append(node) != 0, KtErr::kNoMemory, "Mover %s: no room for node %s", getName(), node->name);
  segmentCount = static_cast<float>(nodes.count());
  if (collection == nullptr || nodes.count() >= collection->getCount()) nodesComplete = 1;
  return 0;
}

// The number of nodes already added is also the index of the next name, so nodes have to be added
// in the collection's order.
const char* MoverBaseClass::nextNodeName() const {
  return collection != nullptr ? collection->getName(nodes.count()) : nullptr;
}
