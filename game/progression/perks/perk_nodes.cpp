// The perk node classes: attribute reading, the shared nodes and their instances.
#include "progression/perks/perk_nodes.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "progression/entrants/entrant.h"
#include "progression/perks/perk_codes.h"
#include "progression/perks/perk_nodes_database.h"
#include "progression/perks/perk_process_machine.h"
#include "ui/utils/utils_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

// Loads perk nodes from XML attributes and runs the instances made from them. A node is shared
// data that its instances point to, while an instance holds the state of one running perk: age,
// timer, stack count or whether a property is applied. Loading passes through PerkBase::load
// first, which gives the node its id and registers it. Handler, repeater and effect instances link
// themselves into their machine's lists when built and unlink when destroyed. Actions then steer a
// listed effect by walking its children, and the property children pass the result on to flags and
// value slots.
KT_DEFINE_TYPE(PerkBase, "PerkBase", &KtOtiNullClass);
KT_DEFINE_TYPE(PerkNode, "PerkNode", &PerkBase::s_typeInfo);
KT_DEFINE_TYPE(PerkObject, "PerkObject", &PerkNode::s_typeInfo);
KT_DEFINE_TYPE(PerkHandler, "PerkHandler", &PerkNode::s_typeInfo);
KT_DEFINE_TYPE(PerkEffect, "PerkEffect", &PerkNode::s_typeInfo);
KT_DEFINE_TYPE(PerkRepeater, "PerkRepeater", &PerkNode::s_typeInfo);
KT_DEFINE_TYPE(PerkFilter, "PerkFilter", &PerkNode::s_typeInfo);
// The parent given here must match the C++ base class, since KtObjectTypeInfo::isA answers along
// this chain: PerkFilterDice, PerkFilter, PerkNode, PerkBase. The perk messages rely on that
// answer before they cast a node.
KT_DEFINE_TYPE(PerkFilterDice, "PerkFilterDice", &PerkFilter::s_typeInfo);
KT_DEFINE_TYPE(PerkFilterFlag, "PerkFilterFlag", &PerkFilter::s_typeInfo);
KT_DEFINE_TYPE(PerkFilterProperty, "PerkFilterProperty", &PerkFilter::s_typeInfo);
KT_DEFINE_TYPE(PerkInstant, "PerkInstant", &PerkBase::s_typeInfo);
KT_DEFINE_TYPE(PerkAction, "PerkAction", &PerkBase::s_typeInfo);
KT_DEFINE_TYPE(PerkActionCancel, "PerkActionCancel", &PerkAction::s_typeInfo);
KT_DEFINE_TYPE(PerkActionKick, "PerkActionKick", &PerkAction::s_typeInfo);
KT_DEFINE_TYPE(PerkActionPause, "PerkActionPause", &PerkAction::s_typeInfo);
KT_DEFINE_TYPE(PerkActionPlay, "PerkActionPlay", &PerkAction::s_typeInfo);
KT_DEFINE_TYPE(PerkActionReset, "PerkActionReset", &PerkAction::s_typeInfo);
KT_DEFINE_TYPE(PerkActionSetStack, "PerkActionSetStack", &PerkAction::s_typeInfo);
KT_DEFINE_TYPE(PerkProperty, "PerkProperty", &PerkBase::s_typeInfo);
KT_DEFINE_TYPE(PerkPropertyFlag, "PerkPropertyFlag", &PerkProperty::s_typeInfo);
KT_DEFINE_TYPE(PerkPropertyValue, "PerkPropertyValue", &PerkProperty::s_typeInfo);
KT_DEFINE_TYPE(PerkPropertyValueDefault, "PerkPropertyValueDefault", &PerkPropertyValue::s_typeInfo);
KT_DEFINE_TYPE(PerkPropertyValueStack, "PerkPropertyValueStack", &PerkPropertyValue::s_typeInfo);

namespace PerkAttributes {
// Returns false and leaves out alone when the attribute is missing or has no number at its front,
// so a caller's default survives. Text after the number is ignored: "12abc" reads as 12.
bool readUInt(const KtIXmlTreeNode& element, const char* name, uint32_t& out) {
  const char* text = element.getAttributeValue(name);
  if (text == nullptr) return false;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // strtoull accepts a sign of its own, so without this test "--5" would be read as a number after
  // the first minus was skipped.
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  char* end = nullptr;
  // Base 0 follows the C prefixes: "0x1F" is 31 and "010" is 8, not 10. The result is then cut to
  // its low 32 bits, so 4294967297 becomes 1.
  const unsigned long long value = std::strtoull(p, &end, 0);
  // as an unsigned 32-bit read: a minus wraps, as the C library's does
  const uint32_t bits = static_cast<uint32_t>(value);
  out = negative ? 0u - bits : bits;
  return true;
}

bool readInt(const KtIXmlTreeNode& element, const char* name, int32_t& out) {
  uint32_t value = 0;
  if (!readUInt(element, name, value)) return false;
  // "-1" arrives as 4294967295 and turns back into -1 here; "0xFFFFFFFF" gives the same result.
  out = static_cast<int32_t>(value);
  return true;
}

// Unlike readUInt, an attribute that is present but holds no number counts as read: "abc" sets out
// to 0 and returns true. Only a missing attribute keeps the default.
bool readFloat(const KtIXmlTreeNode& element, const char* name, float& out) {
  const char* text = element.getAttributeValue(name);
  if (text == nullptr) return false;
  // sign, digits, point, digits, exponent: the decimal number at the front and nothing else
  // (no hexadecimal, infinities or NaNs)
  char number[64];
  uint32_t n = 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  auto take = [&](char c) {
    // Keeps one place for the terminator, so at most 63 characters are stored; the rest are
    // skipped while the scan goes on.
    if (n + 1 < sizeof(number)) number[n++] = c;
  };
  if (*p == '-' || *p == '+') take(*p++);
  // Digits on both sides of the point are counted together, so ".5" and "5." are numbers and a
  // lone "." is not.
  uint32_t digits = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p, ++digits) take(*p);
  if (*p == '.') {
    take(*p++);
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p, ++digits) take(*p);
  }
  if (digits != 0 && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (*q == '-' || *q == '+') ++q;
    // The exponent is taken only when a digit follows it. "2e+3" gives 2000, while "2e" and "2e+"
    // stop before the letter and give 2.
    if (std::isdigit(static_cast<unsigned char>(*q))) {
      for (; p != q; ++p) take(*p);
      for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) take(*p);
    }
  }
  number[n] = '\0';
  out = digits == 0 ? 0.0f : std::strtof(number, nullptr);
  return true;
}

bool readBool(const KtIXmlTreeNode& element, const char* name, bool& out) {
  const char* text = element.getAttributeValue(name);
  if (text == nullptr) return false;
  // The match is exact and case-sensitive. "True" or "yes" matches neither line, so out keeps its
  // value and the result is false.
  if (std::strcmp(text, "true") == 0 || std::strcmp(text, "1") == 0) return out = true, true;
  if (std::strcmp(text, "false") == 0 || std::strcmp(text, "0") == 0) return out = false, true;
  return false;
}

uint32_t readFlagPicture(const KtIXmlTreeNode& element, const char* name, uint32_t positions) {
  const char* text = element.getAttributeValue(name);
  uint32_t bits = 0;
  // Character i stands for bit i: "-|-|" sets bits 1 and 3, which is 10. A missing attribute gives
  // 0, and a short text leaves the higher bits clear. positions must not exceed 32, the width of
  // the shifted value.
  for (uint32_t i = 0; text != nullptr && i < positions && text[i] != '\0'; ++i)
    if (text[i] == '|') bits |= 1u << i;
  return bits;
}
} // namespace PerkAttributes

using namespace PerkAttributes;

void PerkBase::load(const KtIXmlTreeNode&, uint32_t nodeId, PerkNodesDatabase& database) {
  // The id is set before the registration, so that the database receives the node with its id in
  // place.
  id = nodeId;
  (void)database.registerNode(this);  // the loader goes on without it
}

void PerkBase::unregister(PerkNodesDatabase& database) { database.unregisterNode(this); }

void PerkNode::append(PerkBase* child) {
  // children points at the newest child, and the list is followed through prevSibling toward older
  // ones: after adding A, B and C, children is C and C's prevSibling is B.
  child->prevSibling = children;
  child->nextSibling = nullptr;
  if (children != nullptr) children->nextSibling = child;
  children = child;
  child->parent = this;
  ++childCount;
}

PerkNode::Instance::~Instance() {
  // Each child is detached before it is deleted, so children already points at the next older one
  // and the loop never reads freed memory. The children must come from this instance's pool.
  while (children != nullptr) {
    PerkBase::Instance* child = children;
    detach(child);
    ktPoolDelete(pool, child);
  }
}

void PerkNode::Instance::append(PerkBase::Instance* child) {
  child->prev = children;
  child->next = nullptr;
  if (children != nullptr) children->next = child;
  children = child;
  ++childCount;
  // These four kinds are cast to PerkNode::Instance, the type that has a parent. A new kind
  // derived from it must be added here to get its parent set, and a property instance must not be,
  // as the cast would be wrong for it.
  if (child->kind() == PerkInstanceKind::kEffect || child->kind() == PerkInstanceKind::kRepeater ||
      child->kind() == PerkInstanceKind::kHandler || child->kind() == PerkInstanceKind::kObject)
    static_cast<PerkNode::Instance*>(child)->parent = this;
}

void PerkNode::Instance::detach(PerkBase::Instance* child) {
  // The newest child has no next, so children moves back to the one before it. A child that has no
  // next and is not the newest is not in this list, and the call returns with the count unchanged.
  // Detaching does not delete the child or clear its parent.
  if (child->next != nullptr) child->next->prev = child->prev;
  else if (children == child) children = child->prev;
  else return;
  if (child->prev != nullptr) child->prev->next = child->next;
  child->prev = child->next = nullptr;
  --childCount;
}

void PerkObject::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkBase::load(element, nodeId, database);
  (void)readUInt(element, "AddrId", AddrId);
}

void PerkHandler::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkBase::load(element, nodeId, database);
  uint32_t code = 0;
  // a code that is not in the table leaves a handler that never fires
  if (readUInt(element, "Event", code)) event = PerkEvents::idFromCode(code);
}

void PerkEffect::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkBase::load(element, nodeId, database);
  (void)readInt(element, "Target", Target);
  (void)readBool(element, "Persist", Persist);
  (void)readFloat(element, "Lifetime", Lifetime);
  (void)readInt(element, "Duplication", Duplication);
  // Icon receives the database's copy of the text, not the string held by the XML element.
  if (const char* icon = element.getAttributeValue("Icon")) Icon = database.copyText(icon);
  const uint32_t pieces = forEachPiece(element.getAttributeValue("Context"), [&](const char* piece) {
    char* end = nullptr;
    const uint32_t value = static_cast<uint32_t>(std::strtoul(piece, &end, 0));
    // Pieces past the limit are still counted by forEachPiece, which is how the warning below can
    // give the full number. A piece that is not a number is stored as 0 and takes up a place.
    if (contextCount < kMaxContexts) contexts[contextCount++] = static_cast<int32_t>(value);
  });
  if (pieces > kMaxContexts)
    KtLog::warning("GAME", "Perks: effect %u has %u contexts, the ones past %u are ignored\n", id, pieces, kMaxContexts);
}

namespace {
// The machine's list of one instance kind: newest at the head, walked toward older ones.
template <class T>
void linkIntoMachine(T* instance, T*& head, uint32_t& count) {
  // The instance goes in at the head, as in the child lists, so a walk meets the newest first. It
  // must not be linked already, or its old neighbours would keep pointing at it.
  instance->machinePrev = head;
  if (head != nullptr) head->machineNext = instance;
  head = instance;
  ++count;
}

template <class T>
void unlinkFromMachine(T* instance, T*& head, uint32_t& count) {
  // Follows the rule of detach: an instance with no newer neighbour that is not the head is not in
  // the list, and the count stays as it is.
  if (instance->machineNext != nullptr) instance->machineNext->machinePrev = instance->machinePrev;
  else if (head == instance) head = instance->machinePrev;
  else return;
  if (instance->machinePrev != nullptr) instance->machinePrev->machineNext = instance->machineNext;
  instance->machinePrev = instance->machineNext = nullptr;
  --count;
}
} // namespace

PerkHandler::Instance::Instance(const PerkHandler* n, PerkProcessMachine* m, Entrant* o, int32_t v)
    : node(n), machine(m), owner(o), value(v) {
  // A null machine is allowed. The instance is then in no list, and the destructor skips the
  // unlinking for the same reason.
  if (machine != nullptr) linkIntoMachine(this, machine->handlers, machine->handlerCount);
}

PerkHandler::Instance::~Instance() {
  if (machine != nullptr) unlinkFromMachine(this, machine->handlers, machine->handlerCount);
}

PerkRepeater::Instance::Instance(const PerkRepeater* n, PerkProcessMachine* m, Entrant* o, int32_t v)
    : node(n), machine(m), owner(o), value(v) {
  // Armed before it is linked, so the machine never lists a repeater with an unset timer.
  arm();
  if (machine != nullptr) linkIntoMachine(this, machine->repeaters, machine->repeaterCount);
}

PerkRepeater::Instance::~Instance() {
  if (machine != nullptr) unlinkFromMachine(this, machine->repeaters, machine->repeaterCount);
}

PerkEffect::Instance::Instance(const PerkEffect* n, PerkProcessMachine* m) : node(n), machine(m) {
  if (machine != nullptr) linkIntoMachine(this, machine->effects, machine->effectCount);
}

PerkEffect::Instance::~Instance() {
  // children go first, so their properties are removed while the machine still lists the effect
  while (children != nullptr) {
    // The base destructor has the same loop, but it would run only after the effect had left the
    // machine's list. Emptying the children here leaves it nothing to do.
    PerkBase::Instance* child = children;
    detach(child);
    ktPoolDelete(pool, child);
  }
  if (machine != nullptr) unlinkFromMachine(this, machine->effects, machine->effectCount);
}

bool PerkEffect::Instance::update(float dt) {
  // A paused effect neither ages nor ends. A persistent one ages but never reports its end. The
  // comparison is strict, so with a Lifetime of 5 an age of exactly 5 goes on. True only reports
  // that the time is up; nothing is deleted here.
  if (!playing) return false;
  age += dt;
  return !node->Persist && age > node->Lifetime;
}

void PerkRepeater::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkBase::load(element, nodeId, database);
  (void)readFloat(element, "Delay", Delay);
  (void)readBool(element, "DisableInitialTick", DisableInitialTick);
}

// Starting just above Delay makes the first tick fire at once. With a Delay of 2 the timer starts
// at 2.001, a tick of 0.016 brings it to 2.017, and 0.017 is left after firing. With
// DisableInitialTick it starts at 0 and a full Delay passes first.
void PerkRepeater::Instance::arm() { timer = node->DisableInitialTick ? 0.0f : node->Delay + 0.001f; }

bool PerkRepeater::Instance::tick(float dt, bool ownerAway) {
  // While the repeater is inactive or its owner is away the timer stands still, so the wait
  // resumes where it stopped.
  if (!active || ownerAway) return false;
  timer += dt;
  if (!(timer > node->Delay)) return false;
  // Subtracting Delay instead of setting 0 keeps the remainder, so the rhythm does not drift. At
  // most one firing comes from a call: with a Delay of 0.5 and a step of 1.2 from 0, it fires
  // once, keeps 0.7 and fires again on the next call.
  timer -= node->Delay;
  return true;
}

void PerkFilterDice::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkBase::load(element, nodeId, database);
  if (readFloat(element, "Chance", Chance)) Chance = std::clamp(Chance, 0.0f, 100.0f);
}

// The entrant plays no part. With a Chance of 25 a draw up to and including 25 passes, and a new
// number is drawn on each call, so two tests of the same filter can differ.
bool PerkFilterDice::test(const Entrant*) const { return Utils::randomFloat(0.0f, 100.0f) <= Chance; }

void PerkFilterFlag::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkBase::load(element, nodeId, database);
  (void)readInt(element, "Target", Target);
  (void)readUInt(element, "Flag", Flag);
  (void)readInt(element, "Test", Test);
}

bool PerkFilterFlag::test(const Entrant* entrant) const {
  // Flag is used directly as an index into the readable block, with no code table in between as
  // PerkPropertyFlag has. A missing entrant counts as a clear flag, so a filter whose Test is not
  // 1 passes for it.
  const bool set = entrant != nullptr && entrant->perkMachine.flags.readable.getFlag(Flag);
  return Test == 1 ? set : !set;
}

void PerkFilterProperty::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkBase::load(element, nodeId, database);
  (void)readInt(element, "Target", Target);
  (void)readUInt(element, "Property", Property);
  (void)readInt(element, "Test", Test);
  (void)readFloat(element, "Value", Value);
}

bool PerkFilterProperty::test(const Entrant* entrant) const {
  // A missing entrant fails whatever the Test, unlike in PerkFilterFlag.
  if (entrant == nullptr) return false;
  // On a device that does not simulate the entrant these are the quantised values of message 93,
  // which matters most for Test 0 and 1, since they compare exactly.
  const float v = entrant->perkMachine.values.readable.getValue(Property);
  switch (Test) {
    case 0: return v == Value;
    case 1: return v != Value;
    case 2: return v > Value;
    case 3: return v >= Value;
    case 4: return v < Value;
    case 5: return v <= Value;
    default: return false;
  }
}

void PerkInstant::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkBase::load(element, nodeId, database);
  (void)readInt(element, "Target", Target);
}

void PerkInstant::execute(Entrant*, Entrant*) const {}

void PerkAction::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkBase::load(element, nodeId, database);
  (void)readBool(element, "Override", Override);
  (void)readInt(element, "Target", Target);
}

void PerkAction::apply(PerkEffect::Instance* effect, PerkProcessMachine& machine) const {
  // The machine must still list the effect before act uses it. A cancel deletes the instance, so a
  // pointer held from before may no longer stand for a running effect.
  if (effect != nullptr && machine.hasEffect(effect)) act(*effect, machine);
}

namespace {
template <class F>
void forEachChild(PerkEffect::Instance& effect, PerkInstanceKind kind, F f) {
  // Runs from the newest child to the oldest. The callback must not delete or detach the child it
  // is given, because its prev is read afterwards.
  for (PerkBase::Instance* child = effect.children; child != nullptr; child = child->prev)
    if (child->kind() == kind) f(child);
}

// The stack instances among the effect's children.
template <class F>
void forEachStack(PerkEffect::Instance& effect, F f) {
  forEachChild(effect, PerkInstanceKind::kPropertyValue, [&](PerkBase::Instance* child) {
    auto* value = static_cast<PerkPropertyValue::Instance*>(child);
    // Default and stack properties share one instance kind, so the node's exact type decides. Only
    // PerkPropertyValueStack builds a StackInstance, and the cast holds for no other.
    if (value->node->getType() == &PerkPropertyValueStack::s_typeInfo) f(*static_cast<PerkPropertyValueStack::StackInstance*>(value));
  });
}

void forEachProperty(PerkEffect::Instance& effect, bool apply) {
  for (PerkBase::Instance* child = effect.children; child != nullptr; child = child->prev)
    if (child->kind() == PerkInstanceKind::kPropertyFlag || child->kind() == PerkInstanceKind::kPropertyValue) {
      auto* property = static_cast<PerkProperty::Instance*>(child);
      if (apply) property->apply();
      else property->remove();
    }
}
} // namespace

void PerkActionCancel::act(PerkEffect::Instance& effect, PerkProcessMachine& machine) const {
  // Only the simulating device ends the effect; elsewhere the action does nothing.
  if (!machine.isSimulatedHere()) return;
  // The destructor removes the children with their properties and takes the effect off the
  // machine's list. The effect is gone after this line, so a caller of apply must not use its
  // pointer again.
  ktPoolDelete(effect.pool, &effect);
}

void PerkActionKick::act(PerkEffect::Instance& effect, PerkProcessMachine&) const {
  forEachStack(effect, [](PerkPropertyValueStack::StackInstance& stack) {
    // The return leaves only the callback, so a full stack does not keep the others from growing.
    // With a StackSize of 3 the count goes from 2 to 3 and then stays.
    if (stack.count >= static_cast<const PerkPropertyValueStack*>(stack.node)->StackSize) return;
    ++stack.count;
    stack.slot->recompute(false);
  });
}

void PerkActionPause::act(PerkEffect::Instance& effect, PerkProcessMachine&) const {
  if (!effect.playing) return;
  forEachChild(effect, PerkInstanceKind::kRepeater,
               [](PerkBase::Instance* child) { static_cast<PerkRepeater::Instance*>(child)->active = false; });
  // The properties lose their influence but their instances stay in the child list, ready for
  // PerkActionPlay to apply them again.
  forEachProperty(effect, false);
  effect.playing = false;
}

void PerkActionPlay::act(PerkEffect::Instance& effect, PerkProcessMachine&) const {
  if (effect.playing) return;
  effect.playing = true;
  forEachChild(effect, PerkInstanceKind::kRepeater, [](PerkBase::Instance* child) {
    auto* repeater = static_cast<PerkRepeater::Instance*>(child);
    if (repeater->active) return;
    // The repeater starts a fresh wait instead of resuming the old one. Unless DisableInitialTick
    // is set, it therefore fires on its first tick after the pause. The effect's age, by contrast,
    // goes on from where it stopped.
    repeater->arm();
    repeater->active = true;
  });
  forEachProperty(effect, true);
}

void PerkActionReset::act(PerkEffect::Instance& effect, PerkProcessMachine&) const {
  // Age and repeater timers start over, but whether the effect plays and how high its stacks are
  // does not change. A paused effect stays paused with its new timers.
  effect.age = 0.0f;
  forEachChild(effect, PerkInstanceKind::kRepeater,
               [](PerkBase::Instance* child) { static_cast<PerkRepeater::Instance*>(child)->arm(); });
}

void PerkActionSetStack::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkAction::load(element, nodeId, database);
  (void)readUInt(element, "Value", Value);
}

void PerkActionSetStack::act(PerkEffect::Instance& effect, PerkProcessMachine&) const {
  forEachStack(effect, [this](PerkPropertyValueStack::StackInstance& stack) {
    const uint32_t size = static_cast<uint32_t>(static_cast<const PerkPropertyValueStack*>(stack.node)->StackSize);
    // The wanted count is capped by each stack's own size: a Value of 8 on a StackSize of 5 gives
    // 5. An unchanged count skips the recompute.
    const int32_t count = static_cast<int32_t>(std::min(size, Value));
    if (count == stack.count) return;
    stack.count = count;
    stack.slot->recompute(false);
  });
}

void PerkPropertyFlag::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkBase::load(element, nodeId, database);
  uint32_t code = 0;
  if (readUInt(element, "Flag", code)) flag = static_cast<int32_t>(PerkPropertiesWritableFlags::indexFromCode(code));
  (void)readBool(element, "Checked", Checked);
}

PerkPropertyFlag::Instance::Instance(const PerkPropertyFlag* n, PerkPropertiesWritableFlags* f) : node(n), flags(f) {
  // Has to be false before apply runs, which otherwise returns at once without counting the flag.
  applied = false;
  apply();
}

void PerkPropertyFlag::Instance::apply() {
  // The applied guard keeps raise and lower in pairs. A second apply without a remove between
  // would count this property twice, and one remove could not undo it.
  if (applied) return;
  applied = true;
  if (node->Checked) flags->raise(static_cast<uint32_t>(node->flag));
  else flags->lower(static_cast<uint32_t>(node->flag));
}

void PerkPropertyFlag::Instance::remove() {
  if (!applied) return;
  applied = false;
  // The exact opposite of apply: an unchecked property lowered the flag while it was applied, so
  // removing it raises the flag again.
  if (node->Checked) flags->lower(static_cast<uint32_t>(node->flag));
  else flags->raise(static_cast<uint32_t>(node->flag));
}

void PerkPropertyValue::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkBase::load(element, nodeId, database);
  (void)readInt(element, "Op", Op);
  uint32_t code = 0;
  // The attribute holds a code, which the table turns into the slot's index. Without the attribute
  // slot keeps its default.
  if (readUInt(element, "Property", code)) slot = static_cast<int32_t>(PerkPropertiesWritableValues::indexFromCode(code));
  (void)readFloat(element, "Value", Value);
  (void)readBool(element, "StackMultiplicatively", StackMultiplicatively);
  (void)readBool(element, "IsMinimum", IsMinimum);
}

// Pairs with the add in createInstance, so that the slot does not keep a pointer to a deleted
// instance. The slot must therefore outlive its instances.
PerkPropertyValue::Instance::~Instance() { slot->remove(this); }

void PerkPropertyValue::Instance::apply() {
  if (applied) return;
  // The state changes before the recompute, so the slot works with the new one; remove keeps the
  // same order.
  applied = true;
  slot->recompute(false);
}

void PerkPropertyValue::Instance::remove() {
  if (!applied) return;
  applied = false;
  slot->recompute(false);
}

PerkPropertyValue::Instance* PerkPropertyValueDefault::createInstance(KtIAllocPool* pool, PerkPropertyValueSlot* target) const {
  if (target == nullptr) return nullptr;
  Instance* instance = ktPoolNew<Instance>(pool, this, target);
  // Added only once the instance exists. The result is null both for a missing slot and for a pool
  // without memory, and the slot is then unchanged.
  if (instance != nullptr) target->add(instance);
  return instance;
}

void PerkPropertyValueStack::load(const KtIXmlTreeNode& element, uint32_t nodeId, PerkNodesDatabase& database) {
  PerkPropertyValue::load(element, nodeId, database);
  (void)readInt(element, "StackSize", StackSize);
  (void)readInt(element, "StackValue", StackValue);
}

PerkPropertyValue::Instance* PerkPropertyValueStack::createInstance(KtIAllocPool* pool, PerkPropertyValueSlot* target) const {
  if (target == nullptr) return nullptr;
  // Building a StackInstance here is what allows PerkActionKick and PerkActionSetStack to cast the
  // children of this node type and change their count.
  Instance* instance = ktPoolNew<StackInstance>(pool, this, target);
  if (instance != nullptr) target->add(instance);
  return instance;
}
