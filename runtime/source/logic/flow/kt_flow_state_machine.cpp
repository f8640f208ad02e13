// The flow state machine: the document's parse, the per-state tick and the tree's end.
#include "logic/flow/kt_flow_state_machine.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"

#include <cstdlib>

namespace {
using Children = KtVector<KtFlowState*>;

// One step round the cycle inactive, entering, running, exiting, whatever the phase was.
void advance(int32_t& phase) { phase = (phase + 1) & 3; }
} // namespace

// Builds a tree of states from an XML document and runs its active path on each update. States
// come from factories looked up by name, so registration has to precede load. A load that succeeds
// sets the root to entering, and update then ticks from the root down through the active children.
// A tick hands back the name of the state to go to next, which the level above looks up among its
// own children. The tree hangs on raw pointers from m_root and is freed through m_pool; reset
// drops it together with the factories.
KtFlowStateMachine::KtFlowStateMachine(KtIAllocPool* pool, KtModuleSystem* moduleSystem)
    : m_pool(pool), m_moduleSystem(moduleSystem), m_registry(pool) {
  m_registry.setMaxCount(kMaxRegistered);
}

KtFlowStateMachine::~KtFlowStateMachine() { reset(); }

KtErrorCode KtFlowStateMachine::registerState(KtInternedName name, KtFlowStateFactory factory) {
  KT_FAIL_IF(!name.isValid() || factory == nullptr, KtErr::kInvalid, "flow: a state factory needs a name");
  const KtErrorCode code = m_registry.insert(name.c_str(), factory);
  if (code == KtErr::kAlreadyExists || code == KtErr::kNoRoom) return KtError::setLast(code);
  return code;
}

KtFlowStateFactory KtFlowStateMachine::findFactory(KtInternedName name) {
  KtFlowStateFactory* factory = name.isValid() ? m_registry.find(name.c_str()) : nullptr;
  return factory != nullptr ? *factory : nullptr;
}

void KtFlowStateMachine::reset() {
  destroyTree();
  m_registry.clear();
}

// Works bottom up: the vector holds plain pointers, so the children go before it, and it goes
// before the state that points to it. A state whose vector could not be made arrives here with
// null.
void KtFlowStateMachine::destroyState(KtFlowState* state) {
  if (state->m_children != nullptr) {
    for (KtFlowState* child : *state->m_children) destroyState(child);
    ktPoolDelete(m_pool, state->m_children);
  }
  ktPoolDelete(m_pool, state);
}

void KtFlowStateMachine::destroyTree() {
  if (m_root != nullptr) destroyState(m_root);
  m_root = nullptr;
}

KtErrorCode KtFlowStateMachine::load(const void* data, uint32_t size) {
  // The old tree goes first, so a load that fails, even on null data, does not bring it back.
  destroyTree();
  KT_FAIL_IF(data == nullptr, KtErr::kMissingObject, "flow: no document to load");
  KtMemoryReadStream stream(data, size);
  KtXmlReader reader(&stream, m_pool, kReaderWorkSize);
  if (KtErrorCode code = reader.begin()) return KT_FAIL(code, "flow: the document cannot be read");
  KtXmlReaderNode node;
  if (KtErrorCode code = reader.findNode(node, KtXmlReaderNode::kElement, "state_machine")) {
    (void)reader.end();
    return KT_FAIL(code, "flow: the document is no state_machine");
  }
  KtErrorCode code = parseLevel(reader, nullptr);
  const KtErrorCode left = reader.leaveNode();
  // An error from the parse wins over one from closing the element, which is then just its
  // consequence.
  if (code == 0) code = left != 0 ? KT_FAIL(left, "flow: the document ends badly") : 0;
  (void)reader.end();
  // The root starts entering only after a complete parse; a tree cut short by an error is left
  // unstarted.
  if (code == 0 && m_root != nullptr) advance(m_root->m_phase);
  return code;
}

// Reads the elements of one level until none is left. An element that is neither state nor link is
// closed by leaveNode without effect.
KtErrorCode KtFlowStateMachine::parseLevel(KtIXmlReader& reader, KtFlowState* parent) {
  for (;;) {
    KtXmlReaderNode node;
    KtErrorCode code = reader.findNodeOfType(node, KtXmlReaderNode::kElement);
    if (code == KtErr::kNoItemLeft) return 0;
    if (code != 0) return KT_FAIL(code, "flow: the document is malformed");
    if (KtString::compare(node.text, "state") == 0) code = parseState(reader, parent);
    else if (KtString::compare(node.text, "link") == 0) code = parseLink(reader, parent);
    if (code != 0) return code;
    if (KtErrorCode left = reader.leaveNode()) return KT_FAIL(left, "flow: the document is malformed");
  }
}

// parent is a reference to the level's own variable, so the first state made at the top level can
// become the parent of the links and states after it.
KtErrorCode KtFlowStateMachine::parseState(KtIXmlReader& reader, KtFlowState*& parent) {
  KtXmlAttribute name;
  KT_FAIL_IF(reader.findAttribute(name, "name") != 0 || name.value == nullptr, KtErr::kBadNumber,
             "flow: a state without a name");
  KtFlowStateFactory factory = findFactory(KtInternedName::intern(name.value));
  // A document naming a state nobody registered cannot run as written.
  KT_FAIL_IF(factory == nullptr, KtErr::kNotFound, "flow: no state is registered as %s", name.value);
  KtFlowState* state = factory(m_pool);
  if (state == nullptr) return 0;  // skipped with its content
  state->m_children = ktPoolNew<Children>(m_pool, m_pool);
  if (state->m_children == nullptr || state->m_children->setCapacity(0, Children::kUnbounded) != 0) {
    (void)KT_FAIL(KtErr::kNoMemory, "flow: no room for the children of %s", state->getName().c_str());
    destroyState(state);
    return 0;
  }
  // Modules are resolved before the content is parsed, so a parent resolves ahead of its children.
  // The state is not in the tree yet and has to be destroyed here on failure.
  if (KtErrorCode code = state->resolveModules(m_moduleSystem)) {
    destroyState(state);
    return KT_FAIL(code, "flow: state %s does not resolve its modules", name.value);
  }
  if (parent == nullptr) {
    m_root = state;
    parent = state;  // the root is the parent of the rest of the top level
  } else if (parent->m_children->append(state) != 0) {
    (void)KT_FAIL(KtErr::kNoMemory, "flow: no room for state %s", state->getName().c_str());
    destroyState(state);
    return 0;
  }
  // By now the tree owns the state, so an error deeper down needs no cleanup here: destroyTree
  // reaches it.
  return parseLevel(reader, state);
}

KtErrorCode KtFlowStateMachine::parseLink(KtIXmlReader& reader, KtFlowState* parent) {
  KT_FAIL_IF(parent == nullptr, KtErr::kNotFound, "flow: a link before any state");
  KtXmlAttribute id;
  KT_FAIL_IF(reader.findAttribute(id, "id") != 0 || id.value == nullptr, KtErr::kBadNumber,
             "flow: a link of %s without an id", parent->getName().c_str());
  if (KtString::compare(id.value, "_exit") == 0) {
    parent->m_links[KtFlowState::kExitLink - 1] = KtFlowState::exitName();
    return 0;
  }
  // Base 0 also takes hex and octal: "0x2" is 2, while "010" is 8 and refused. Text that is no
  // number gives 0 and is ignored below.
  const long number = std::strtol(id.value, nullptr, 0);
  KT_FAIL_IF(number > 3, KtErr::kOutOfRange, "flow: link id %s of %s is over 3", id.value, parent->getName().c_str());
  if (number < 1) return 0;
  KtXmlAttribute target;
  const bool hasTarget = reader.findAttribute(target, "target") == 0 && target.value != nullptr;
  // Ids count from 1 and slots from 0, so id 3 fills m_links[2]. Without a target the slot gets an
  // invalid name, which tick treats as no link.
  parent->m_links[number - 1] = hasTarget ? KtInternedName::intern(target.value) : KtInternedName();
  return 0;
}

// Moves a state at most one phase per call. If update returns 2, m_links[1] becomes pending and
// the state turns to exiting; a later tick whose exit returns 1 hands that name to the parent,
// which sets the sibling to entering in the same tick. The sibling's enter is first called one
// tick after that.
KtInternedName KtFlowStateMachine::tick(KtFlowState* state, double dt) {
  switch (state->m_phase) {
    case kFlowEntering:
      if (state->enter(dt) == 1) {
        if (state->getChildCount() > 0) {
          // The first child in document order is the starting one. It is ticked from the next tick
          // on, once this state is running.
          state->m_activeChild = state->getChild(0);
          advance(state->m_activeChild->m_phase);
        }
        advance(state->m_phase);
      }
      return KtFlowState::none();
    case kFlowRunning: {
      if (state->m_activeChild != nullptr) {
        const KtInternedName next = tick(state->m_activeChild, dt);
        if (next == KtFlowState::exitName()) {
          // The child left without a successor; this state keeps running with no active child.
          state->m_activeChild = nullptr;
        } else if (next != KtFlowState::none()) {
          KtFlowState* found = nullptr;
          for (uint32_t i = 0; i < state->getChildCount() && found == nullptr; ++i)
            if (state->getChild(i)->getName() == next) found = state->getChild(i);
          // Read before m_activeChild is replaced below, as the log names the state being left.
          const char* from = state->m_activeChild->getName().c_str();
          if (found == nullptr) {
            KtLog::outputArgs("ENGINE", "flow: %s has no child %s to go to\n", state->getName().c_str(), next.c_str());
          } else {
            KtLog::outputArgs("ENGINE", "flow: %s -> %s\n", from, next.c_str());
            advance(found->m_phase);
          }
          state->m_activeChild = found;
        }
      }
      // Runs after the child's tick, so a state sees its child's transition in the same tick.
      const int32_t id = state->update(dt);
      if (id != 0) {
        // A link without a target is as good as no link: the state keeps running.
        const bool known = id >= 1 && id <= KtFlowState::kExitLink && state->m_links[id - 1].isValid();
        state->m_pending = known ? state->m_links[id - 1] : KtFlowState::none();
        if (state->m_pending != KtFlowState::none()) advance(state->m_phase);
      }
      return KtFlowState::none();
    }
    case kFlowExiting:
      if (state->exit(dt) == 1) {
        advance(state->m_phase);
        const KtInternedName next = state->m_pending;
        // Cleared before the name is returned, so the next stay in this state starts with no
        // pending link.
        state->m_pending = KtFlowState::none();
        return next;
      }
      return KtFlowState::none();
    default:
      return KtFlowState::none();
  }
}

void KtFlowStateMachine::update(double dt) {
  if (m_root == nullptr) return;
  if (tick(m_root, dt) != KtFlowState::exitName()) return;
  // The machine ends with its root: the factories go too, a later document registers anew.
  KtLog::outputArgs("ENGINE", "flow: %s left by \"_exit\", the tree and its factories end\n", m_root->getName().c_str());
  // Comes after the log line, which still reads the root's name.
  reset();
}

KtFlowState* KtFlowStateMachine::getActiveLeaf() const {
  KtFlowState* state = m_root;
  while (state != nullptr && state->m_activeChild != nullptr) state = state->m_activeChild;
  return state;
}

namespace {
// Depth first, a state before its children, so of two states with the same name the earlier in the
// document is found.
KtFlowState* findIn(KtFlowState* state, const char* name) {
  if (KtString::compare(state->getName().c_str(), name) == 0) return state;
  for (uint32_t i = 0; i < state->getChildCount(); ++i)
    if (KtFlowState* found = findIn(state->getChild(i), name)) return found;
  return nullptr;
}
} // namespace

KtFlowState* KtFlowStateMachine::findState(const char* name) const {
  return m_root != nullptr && name != nullptr ? findIn(m_root, name) : nullptr;
}
