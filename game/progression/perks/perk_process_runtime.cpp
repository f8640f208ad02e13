// The perk machine's runtime: the trees of instances, the dispatch of perk events into them, the
// routing of instants and effects to the device that simulates their target, the action queue,
// the ageing of effects and the report of the effect the HUD shows.
#include "progression/perks/perk_process_machine.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/game_clock.h"
#include "progression/entrants/entrant.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/perks/perk_network_sync.h"
#include "progression/perks/perk_process_machine_registry.h"

#include <algorithm>

namespace {
// Builds trees of instances for perks, jumpsuits and assists, and lets events and time drive them.
// A handler or repeater that fires runs its children: filters decide whether their own children
// run, instants and effects are routed to their targets' machines, and actions wait in a queue
// until the handlers or repeaters of that pass are done. Routing normally goes through
// PerkNetworkSync when there is one and straight to the target's machine otherwise. Handlers and
// repeaters are collected before they run and looked up again before use, since one may destroy
// another; new code must keep to that.
bool nodeIs(const PerkBase* node, const KtObjectTypeInfo& type) {
  return node != nullptr && KtObjectTypeInfo::isA(node->getType(), &type) != 0;
}

// Used for log lines: a machine without an entrant prints 4294967295 instead of dereferencing
// null.
uint32_t entrantNumber(const Entrant* entrant) { return entrant != nullptr ? entrant->id : 0xFFFFFFFFu; }

// The entrants a target code selects, in the entrants' order; null entrants are never listed.
struct PerkTargetList {
  static constexpr uint32_t kMax = 16;
  Entrant* entrants[kMax] = {};
  // Runs parallel to entrants. A source may be null, which routeInstant skips and routeEffect does
  // not look at.
  Entrant* sources[kMax] = {};
  uint32_t count = 0;
  void add(Entrant* target, Entrant* source) {
    if (target == nullptr) return;  // target 2 on an event without a second entrant, and the like
    if (count == kMax) {
      KtLog::warning("GAME", "Perks: more than %u targets, entrant %u is left out\n", kMax, target->id);
      return;
    }
    entrants[count] = target, sources[count] = source, ++count;
  }
  // 0 own (own source), 1 the event's entrant, 2 its other, 3 all but its entrant, 4 all (the
  // event's entrant the source); anything else: own when asked, else nothing.
  void select(int32_t target, const PerkEvent& e, Entrant* own, bool ownForOthers) {
    switch (target) {
      case 0: add(own, own); break;
      case 1: add(e.entrant, e.entrant); break;
      case 2: add(e.other, e.entrant); break;
      // Without an event entrant, target 3 lists everyone, since no listed entrant equals null.
      case 3:
      case 4:
        for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next())
          if (target == 4 || entrant != e.entrant) add(entrant, e.entrant);
        break;
      // Only runFilter asks for the fallback to own; an instant or effect with an unknown code
      // reaches nobody.
      default:
        if (ownForOthers) add(own, own);
        break;
    }
  }
};

// Null for a node that hangs directly under a description, so an action without Override queued
// from there has no effect to work on.
PerkEffect::Instance* parentEffect(const PerkNode::Instance& instance) {
  PerkNode::Instance* parent = instance.parent;
  return parent != nullptr && parent->kind() == PerkInstanceKind::kEffect ? static_cast<PerkEffect::Instance*>(parent) : nullptr;
}

bool hasContext(const PerkEffect& effect, int32_t context) {
  for (uint32_t i = 0; i < effect.contextCount; ++i)
    if (effect.contexts[i] == context) return true;
  return false;
}
} // namespace

// The registry's list points at the machine itself, so a machine that stayed linked would leave a
// dangling pointer there.
PerkProcessMachine::~PerkProcessMachine() {
  clear();
  if (linked)
    if (PerkProcessMachineRegistry* registry = PerkProcessMachineRegistry::get()) registry->unlink(*this);
}

// A machine that was given no pool, or a null one, falls back to the default pool.
KtIAllocPool* PerkProcessMachine::instancePool() const { return pool != nullptr ? pool : &KtMemorySystem::getDefault(); }

// Detaching first keeps the parent from holding a pointer to freed memory. The memory goes back to
// the pool recorded in the instance, because setPool may have given the machine another one since.
void PerkProcessMachine::destroy(PerkNode::Instance* instance) {
  if (instance == nullptr) return;
  if (instance->parent != nullptr) instance->parent->detach(instance);
  ktPoolDelete(instance->pool, instance);
}

// Returns null, which the callers take as nothing to build, for a null description, an entrant
// simulated elsewhere or a failed allocation. Otherwise the new root becomes the head of its list,
// newest first.
PerkDescriptionInstance* PerkProcessMachine::addDescription(const PerkObject* description, DescriptionList list) {
  if (description == nullptr || !isSimulatedHere()) return nullptr;
  KtIAllocPool* from = instancePool();
  auto* instance = ktPoolNew<PerkDescriptionInstance>(from, description);
  if (instance == nullptr) {
    KtLog::warning("GAME", "Perks: no memory for description %u of entrant %u, skipped\n", description->AddrId, entrantNumber(owner));
    return nullptr;
  }
  instance->pool = from;
  instance->prev = descriptions[list];
  descriptions[list] = instance;
  ++descriptionCounts[list];
  return instance;
}

bool PerkProcessMachine::addProperty(const PerkProperty& node, PerkNode::Instance& parent) {
  if (!node.isUsable()) return false;
  KtIAllocPool* from = instancePool();
  PerkProperty::Instance* instance = nullptr;
  // The instance is bound here to what it changes: a flag property gets the whole block of counted
  // flags, a value property just the slot it names.
  if (nodeIs(&node, PerkPropertyFlag::s_typeInfo)) {
    instance = ktPoolNew<PerkPropertyFlag::Instance>(from, static_cast<const PerkPropertyFlag*>(&node), &flags.writable);
  } else if (nodeIs(&node, PerkPropertyValue::s_typeInfo)) {
    const auto& value = static_cast<const PerkPropertyValue&>(node);
    instance = value.createInstance(from, values.writable.getSlot(static_cast<uint32_t>(value.slot)));
  }
  if (instance == nullptr) {
    KtLog::warning("GAME", "Perks: no memory for property %u of entrant %u, skipped\n", node.id, entrantNumber(owner));
    return false;
  }
  parent.append(instance);
  return true;
}

// Handlers and properties become instances under the root, while effects start at once on their
// targets. Children of other kinds are passed over.
void PerkProcessMachine::instantiateDescription(PerkDescriptionInstance& root, int32_t value) {
  KtIAllocPool* from = instancePool();
  for (const PerkBase* child = root.node->children; child != nullptr; child = child->prevSibling) {
    if (nodeIs(child, PerkHandler::s_typeInfo)) {
      auto* handler = ktPoolNew<PerkHandler::Instance>(from, static_cast<const PerkHandler*>(child), this, owner, value);
      if (handler == nullptr) {
        KtLog::warning("GAME", "Perks: no memory for handler %u of entrant %u, skipped\n", child->id, entrantNumber(owner));
        continue;
      }
      handler->pool = from;
      root.append(handler);
    } else if (nodeIs(child, PerkProperty::s_typeInfo)) {
      (void)addProperty(*static_cast<const PerkProperty*>(child), root);
    } else if (nodeIs(child, PerkEffect::s_typeInfo)) {
      // The start event has id 0, the owner as its entrant and no second entrant, so an effect
      // with target 0 or 1 lands on the owner and one with target 2 on nobody.
      routeEffect(*static_cast<const PerkEffect*>(child), PerkEvent{0, owner, nullptr, nullptr, owner, value});
    }
  }
}

void PerkProcessMachine::addPerk(const PerkDescription* description, int32_t slot) {
  PerkDescriptionInstance* root = addDescription(description, kPerks);
  if (root == nullptr) return;
  // Each description adds its bits, 0x1 and then 0x4 giving 0x5; clear sets them back to 0 as a
  // whole.
  weaponFlags = static_cast<uint16_t>(weaponFlags | description->WeaponFlags);
  instantiateDescription(*root, slot);
}

void PerkProcessMachine::addJumpsuit(const JumpsuitDescription* description) {
  PerkDescriptionInstance* root = addDescription(description, kJumpsuits);
  if (root == nullptr) return;
  weaponFlags = static_cast<uint16_t>(weaponFlags | description->WeaponFlags);
  instantiateDescription(*root, kJumpsuitValue);
}

// A livery's children are never run: only its root is kept.
void PerkProcessMachine::addLivery(const LiveryDescription* description) { (void)addDescription(description, kLiveries); }

void PerkProcessMachine::addAssist(const AssistDescription* description, int32_t value) {
  PerkDescriptionInstance* root = addDescription(description, kAssists);
  if (root != nullptr) instantiateDescription(*root, value);
}

void PerkProcessMachine::handleEvent(const PerkEvent& event) {
  // Recorded before the simulation check, so a machine simulated elsewhere keeps its events too.
  // The index wraps and overwrites the oldest entry, while eventCount goes on counting the total.
  events[eventCount++ % kKept] = event;
  if (!isSimulatedHere() || handlers == nullptr) return;
  // Collected first because a running handler can start or end effects and so change the list. A
  // handler created along the way is not in the array and does not hear this event.
  PerkHandler::Instance* collected[kMaxHandlersPerEvent];
  uint32_t count = 0, dropped = 0;
  for (PerkHandler::Instance* h = handlers; h != nullptr; h = h->machinePrev)
    if (h->node->event == event.id) {
      if (count < kMaxHandlersPerEvent) collected[count++] = h;
      else ++dropped;
    }
  if (count != 0) KtLog::outputArgs("GAME", "Perks: entrant %u hears event %d (%u handlers)\n", entrantNumber(owner), event.id, count + dropped);
  if (dropped != 0)
    KtLog::warning("GAME", "Perks: %u handlers of event %d on entrant %u past the %u a dispatch runs, dropped\n", dropped, event.id,
                   entrantNumber(owner), kMaxHandlersPerEvent);
  for (uint32_t i = 0; i < count; ++i) {
    PerkHandler::Instance* h = collected[i];
    if (!hasHandler(h)) continue;  // destroyed by an earlier handler of this event
    PerkEvent e = event;
    // Effect, owner and value come from the handler, while entrant and other stay those of the
    // event, so each handler needs its own copy.
    e.effectInstance = parentEffect(*h);
    e.owner = h->owner;
    e.value = h->value;
    runChildren(*h->node, e, true);
  }
  // Actions wait until the collected handlers have run, so their changes come after the handlers'
  // own.
  runActionQueue();
}

// Handlers pass true for withEffects and repeaters false, so an effect directly under a repeater
// is not started. The flag does not reach runFilter, which starts the effects below it in both
// cases.
void PerkProcessMachine::runChildren(const PerkNode& node, const PerkEvent& event, bool withEffects) {
  for (const PerkBase* child = node.children; child != nullptr; child = child->prevSibling) {
    if (nodeIs(child, PerkFilter::s_typeInfo)) runFilter(*static_cast<const PerkFilter*>(child), event);
    else if (nodeIs(child, PerkInstant::s_typeInfo)) routeInstant(*static_cast<const PerkInstant*>(child), event);
    else if (nodeIs(child, PerkAction::s_typeInfo)) queueAction(*static_cast<const PerkAction*>(child), event);
    else if (withEffects && nodeIs(child, PerkEffect::s_typeInfo)) routeEffect(*static_cast<const PerkEffect*>(child), event);
  }
}

void PerkProcessMachine::runFilter(const PerkFilter& filter, const PerkEvent& event) {
  PerkTargetList targets;
  // A dice filter is tested a single time, on the owner, whatever the event's entrants are.
  const int32_t target = nodeIs(&filter, PerkFilterDice::s_typeInfo) ? 0 : filter.target();
  targets.select(target, event, owner, true);
  // The children run once for each target that passes, with the event unchanged: they pick their
  // targets from it, not from the entrant just tested. If the second and third of three targets
  // pass, an instant is routed twice and an action is not queued at all.
  for (uint32_t t = 0; t < targets.count; ++t) {
    if (!filter.test(targets.entrants[t])) continue;
    for (const PerkBase* child = filter.children; child != nullptr; child = child->prevSibling) {
      if (nodeIs(child, PerkFilter::s_typeInfo)) runFilter(*static_cast<const PerkFilter*>(child), event);
      else if (nodeIs(child, PerkInstant::s_typeInfo)) routeInstant(*static_cast<const PerkInstant*>(child), event);
      else if (nodeIs(child, PerkEffect::s_typeInfo)) routeEffect(*static_cast<const PerkEffect*>(child), event);
      // one request per pass, and only when the first target passed
      else if (t == 0 && nodeIs(child, PerkAction::s_typeInfo)) queueAction(*static_cast<const PerkAction*>(child), event);
    }
  }
}

void PerkProcessMachine::queueAction(const PerkAction& action, const PerkEvent& event) {
  if (actionCount == kMaxActions) {
    KtLog::warning("GAME", "Perks: action queue of entrant %u full (%u), action %u dropped\n", entrantNumber(owner), kMaxActions, action.id);
    return;
  }
  // The event is stored by value, since the copy handleEvent made for the handler is gone when the
  // queue runs.
  actionQueue[actionCount++] = PerkActionRequest{&action, event};
}

void PerkProcessMachine::routeInstant(const PerkInstant& instant, const PerkEvent& event) {
  PerkTargetList targets;
  targets.select(instant.Target, event, owner, false);
  PerkNetworkSync* sync = PerkNetworkSync::get();
  for (uint32_t t = 0; t < targets.count; ++t) {
    Entrant* target = targets.entrants[t];
    // Target 4 on an event without an entrant lists everyone with a null source, so nothing is
    // executed.
    if (targets.sources[t] == nullptr) continue;  // an instant needs the entrant that causes it
    // The path depends on whether a sync exists, not on where the target is simulated; without
    // one, executeInstant ignores a target simulated elsewhere.
    if (sync != nullptr) sync->sendInstant(*target, *targets.sources[t], instant);
    else target->perkMachine.executeInstant(&instant, targets.sources[t]);
  }
}

void PerkProcessMachine::routeEffect(const PerkEffect& effect, const PerkEvent& event) {
  PerkTargetList targets;
  targets.select(effect.Target, event, owner, false);
  PerkNetworkSync* sync = PerkNetworkSync::get();
  for (uint32_t t = 0; t < targets.count; ++t) {
    Entrant* target = targets.entrants[t];
    // The message takes the owner by reference, so a start without one goes straight to the
    // target's machine.
    if (sync != nullptr && event.owner != nullptr) sync->sendEffectStart(*target, effect, *event.owner, event.value);
    else target->perkMachine.startEffect(&effect, event.owner, event.value);
  }
}

// Duplication decides what a second start does: 0 replaces the matching instance, 1 keeps the
// running one whoever owns it, and other values let instances pile up.
void PerkProcessMachine::startEffect(const PerkEffect* effect, Entrant* effectOwner, int32_t value) {
  if (effect == nullptr || !isSimulatedHere()) return;
  // With 0, a start from perk slot 1 leaves the instance from slot 0 alone because the value
  // differs, while another start from slot 0 replaces it.
  if (effect->Duplication == 0) {
    // a new start replaces the one of the same owner and value
    for (PerkEffect::Instance* e = effects; e != nullptr;) {
      // Read before destroy, which frees e along with its link.
      PerkEffect::Instance* older = e->machinePrev;
      if (e->node == effect && e->owner == effectOwner && e->value == value) destroy(e);
      e = older;
    }
  } else if (effect->Duplication == 1) {
    for (const PerkEffect::Instance* e = effects; e != nullptr; e = e->machinePrev)
      if (e->node == effect) return;  // a single effect is not restarted
  }
  KtIAllocPool* from = instancePool();
  auto* instance = ktPoolNew<PerkEffect::Instance>(from, effect, this);
  if (instance == nullptr) {
    KtLog::warning("GAME", "Perks: no memory for effect %u of entrant %u, skipped\n", effect->id, entrantNumber(owner));
    return;
  }
  instance->pool = from;
  // Owner and value, together with the node, are what a later start with Duplication 0 compares.
  instance->owner = effectOwner;
  instance->value = value;
  for (const PerkBase* child = effect->children; child != nullptr; child = child->prevSibling) {
    PerkNode::Instance* made = nullptr;
    // Handlers and repeaters inherit the effect's owner and value, so whatever they run still
    // counts as coming from the entrant that started the effect.
    if (nodeIs(child, PerkHandler::s_typeInfo)) {
      made = ktPoolNew<PerkHandler::Instance>(from, static_cast<const PerkHandler*>(child), this, effectOwner, value);
    } else if (nodeIs(child, PerkRepeater::s_typeInfo)) {
      made = ktPoolNew<PerkRepeater::Instance>(from, static_cast<const PerkRepeater*>(child), this, effectOwner, value);
    } else {
      // addProperty appends its own instance, hence the continue. Children of other kinds are
      // passed over without a log line.
      if (nodeIs(child, PerkProperty::s_typeInfo)) (void)addProperty(*static_cast<const PerkProperty*>(child), *instance);
      continue;
    }
    if (made == nullptr) {
      KtLog::warning("GAME", "Perks: no memory for node %u of effect %u, skipped\n", child->id, effect->id);
      continue;
    }
    made->pool = from;
    instance->append(made);
  }
  KtLog::outputArgs("GAME", "Perks: entrant %u starts effect %u (owner %u, value %d)\n", entrantNumber(owner), effect->id,
                    entrantNumber(effectOwner), value);
}

void PerkProcessMachine::executeInstant(const PerkInstant* instant, Entrant* source) {
  // The instant acts on this machine's owner, so a machine without one has no target to offer.
  if (instant == nullptr || owner == nullptr || !isSimulatedHere()) return;
  instant->execute(owner, source);
}

void PerkProcessMachine::runActionQueue() {
  // actionCount is read anew on every turn, so a request queued while an earlier one is applied
  // still runs in this pass.
  for (uint32_t q = 0; q < actionCount; ++q) {
    const PerkActionRequest request = actionQueue[q];
    // Without Override the action works on the effect its handler or repeater sits in; with it, on
    // the effects of this machine that list Target among their contexts.
    if (!request.action->Override) {
      // an action outside any effect has nothing to act on
      if (request.event.effectInstance != nullptr) request.action->apply(request.event.effectInstance, *this);
      continue;
    }
    // Gathered first, so the walk does not depend on what apply does to the list.
    PerkEffect::Instance* matched[kMaxEffectsPerPass];
    uint32_t count = 0, dropped = 0;
    for (PerkEffect::Instance* e = effects; e != nullptr; e = e->machinePrev)
      if (hasContext(*e->node, request.action->Target)) {
        if (count < kMaxEffectsPerPass) matched[count++] = e;
        else ++dropped;
      }
    if (dropped != 0) KtLog::warning("GAME", "Perks: action %u reaches %u effects past %u, they are left\n", request.action->id, dropped, kMaxEffectsPerPass);
    for (uint32_t i = 0; i < count; ++i) request.action->apply(matched[i], *this);  // apply skips cancelled ones
  }
  actionCount = 0;
}

void PerkProcessMachine::update(float dt) {
  if (!isSimulatedHere()) return;
  // Expired effects are destroyed only after the walk, which still needs their machinePrev links.
  // Those past the array have been aged as well and stay listed.
  PerkEffect::Instance* expired[kMaxEffectsPerPass];
  uint32_t count = 0, left = 0;
  for (PerkEffect::Instance* e = effects; e != nullptr; e = e->machinePrev)
    if (e->update(dt)) {
      if (count < kMaxEffectsPerPass) expired[count++] = e;
      else ++left;
    }
  if (left != 0) KtLog::warning("GAME", "Perks: %u more effects of entrant %u expired than a pass ends, they end next frame\n", left, entrantNumber(owner));
  for (uint32_t i = 0; i < count; ++i) destroy(expired[i]);
  // Read only after the expired effects are destroyed, so the walk starts from the list as they
  // left it.
  if (repeaters != nullptr) {
    PerkRepeater::Instance* fired[kMaxEffectsPerPass];
    uint32_t firedCount = 0;
    for (PerkRepeater::Instance* r = repeaters; r != nullptr && firedCount < kMaxEffectsPerPass; r = r->machinePrev)
      if (r->tick(dt, false)) fired[firedCount++] = r;
    // The ticking is over before any children run, so a repeater created by a child does not
    // receive this frame's dt.
    for (uint32_t i = 0; i < firedCount; ++i) {
      PerkRepeater::Instance* r = fired[i];
      if (!hasRepeater(r)) continue;
      // A tick names the owner as the event's entrant and has no second one, so target 1 means the
      // owner and target 2 nobody.
      runChildren(*r->node, PerkEvent{kRepeaterTick, owner, nullptr, parentEffect(*r), r->owner, r->value}, false);
    }
    runActionQueue();
  }
  // Comes last so that the icon reflects the effects ended and started in this frame.
  reportIcon();
}

// Prefers the timed effect that runs out soonest. If the choice so far has 5 s left and another
// effect has a Lifetime of 8 and an age of 5, its 3 s win.
void PerkProcessMachine::reportIcon() {
  // The first effect is the starting choice even without an icon, and stays so when no other
  // effect has one.
  const PerkEffect::Instance* best = effects;
  for (const PerkEffect::Instance* e = effects; e != nullptr; e = e->machinePrev) {
    if (e == best || e->node->Icon == nullptr || e->node->Icon[0] == '\0') continue;
    const PerkEffect& x = *e->node;
    const PerkEffect& b = *best->node;
    const float left = x.Lifetime - e->age;
    const float bestLeft = b.Lifetime - best->age;
    // With 1 s or less left, an effect no longer takes the place of another that has an icon.
    const bool timed = x.Lifetime > 0.0f && !x.Persist && left > 1.0f;
    if ((timed && (bestLeft <= 0.0f || b.Persist || left < bestLeft)) || b.Icon == nullptr || b.Icon[0] == '\0') best = e;
  }
  const PerkEffect* effect = best != nullptr ? best->node : nullptr;
  const float age = best != nullptr ? best->age : 0.0f;
  const bool paused = best != nullptr && !best->playing;
  // iconEffect is the node, not the instance, so a restart of the same effect shows only as a drop
  // in age: 4.0 last frame and 0.1 now is reported again.
  const bool younger = !paused && effect != nullptr && effect->Lifetime > 0.0f && age < lastReportedAge;
  if (effect != iconEffect || paused != (iconPaused != 0) || younger) {
    if (PerkNetworkSync* sync = PerkNetworkSync::get(); sync != nullptr && owner != nullptr) sync->sendIcon(*owner, effect, age, paused);
    else setIcon(effect, age, paused);
  }
  // Kept on every pass, reported or not, so that a drop is measured against the latest age.
  lastReportedAge = age;
}

void PerkProcessMachine::setIcon(const PerkEffect* effect, float age, bool paused) {
  iconEffect = effect;
  iconAge = age;
  iconPaused = paused ? 1 : 0;
  // The stamp lets getIcon run the age on by itself, so a steadily ageing effect needs no further
  // report.
  iconStamp = GameClock::getRaceTime();
  ++iconReports;
  KtLog::outputArgs("GAME", "Perks: entrant %u shows effect %u (age %.1f%s)\n", entrantNumber(owner), effect != nullptr ? effect->id : 0u,
                    static_cast<double>(age), paused ? ", paused" : "");
}

const PerkEffect* PerkProcessMachine::getIcon(float& age) const {
  age = 0.0f;
  if (iconEffect == nullptr) return nullptr;
  const float running = iconPaused != 0 ? 0.0f : GameClock::getRaceTime() - iconStamp;
  // An age of 2.0 reported at race time 30.0 and read at 33.5 gives 5.5, or 5.0 if that is the
  // Lifetime. A Lifetime of 0 gives an age of 0 unless the reported age was negative.
  age = std::min(iconAge + running, iconEffect->Lifetime);
  return iconEffect;
}

void PerkProcessMachine::clear() {
  // every tree goes, whatever device simulates the entrant: nothing outlives the race
  for (uint32_t l = 0; l < kDescriptionLists; ++l) {
    while (PerkDescriptionInstance* root = descriptions[l]) {
      // The list moves on before the delete, since the root's prev link goes with it.
      descriptions[l] = static_cast<PerkDescriptionInstance*>(root->prev);
      ktPoolDelete(root->pool, root);
    }
    descriptionCounts[l] = 0;
  }
  while (effects != nullptr) destroy(effects);
  while (handlers != nullptr) destroy(handlers);
  while (repeaters != nullptr) destroy(repeaters);
  // Requests still queued can point at effects just freed, so they are dropped without running.
  actionCount = 0;
  weaponFlags = 0;
  iconEffect = nullptr;
  iconAge = 0.0f;
  iconPaused = 0;
  iconStamp = 0.0f;
  lastReportedAge = 0.0f;
  // Only the count goes back to 0; the array keeps its old entries until new events overwrite
  // them.
  eventCount = 0;
  damageNotices = 0;
  heldPowerup = usedPowerup = kNoPowerup;
}
