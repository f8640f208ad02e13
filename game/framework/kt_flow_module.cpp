// The stand-in flow machine: the flow asset, the states it names and the frame's run.
#include "kt_engine_module_stand_ins.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/kt_path.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/module/kt_module_system.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {
// Builds a tree of states from an XML asset and runs it one step per frame. loadFlow parses the
// text, addStates makes the states through their registered factories, and linkTransitions then
// fills in the numbered moves between siblings. Nodes refer to each other by index into m_nodes,
// with -1 for none. updateStep loads the asset at the first frame and then calls step, which
// starts at node 0 and walks down the active children.
constexpr uint32_t kXmlWorkSize = 4096;
constexpr uint32_t kXmlStringPool = 8192;
} // namespace

KtFlowModule::~KtFlowModule() { unloadFlow(); }

KtErrorCode KtFlowModule::resolveModules(KtModuleSystem* system) {
  m_system = system;
  return 0;
}

KtErrorCode KtFlowModule::shutdown() {
  unloadFlow();
  return 0;
}

// States are returned to m_pool, so it must still be the pool that made them; updateStep changes
// it only while there are no nodes. The whole array is reset, which clears old links before the
// next load.
void KtFlowModule::unloadFlow() {
  for (uint32_t i = 0; i < m_nodeCount; ++i) ktPoolDelete(m_pool, m_nodes[i].state);
  for (Node& node : m_nodes) node = Node();
  m_nodeCount = 0;
}

// A linear search over the whole tree, not just one level. A name finds at most one node because
// addStates rejects duplicates.
int32_t KtFlowModule::indexOf(const char* name) const {
  for (uint32_t i = 0; i < m_nodeCount; ++i)
    if (KtString::compare(m_nodes[i].state->getName().c_str(), name) == 0) return static_cast<int32_t>(i);
  return -1;
}

KtFlowState* KtFlowModule::findState(const char* name) const {
  const int32_t index = name != nullptr ? indexOf(name) : -1;
  return index >= 0 ? m_nodes[index].state : nullptr;
}

// Follows activeChild down from node 0 to the deepest active state. A state still entering counts
// as active, as its parent points at it before its enter has finished.
KtFlowState* KtFlowModule::getActiveState() const {
  if (m_nodeCount == 0) return nullptr;
  int32_t index = 0;
  while (m_nodes[index].activeChild >= 0) index = m_nodes[index].activeChild;
  return m_nodes[index].state;
}

// Adds states depth first, so a parent's index is lower than its children's. A root holding B and
// C, where B holds D, gives root 0, B 1, D 2, C 3. Only the first child is recorded in firstChild;
// its siblings are reached through transitions.
KtErrorCode KtFlowModule::addStates(const KtIXmlTreeNode* element, int32_t parent) {
  for (KtIXmlTreeNode* child = element->findChild("state"); child != nullptr; child = child->findNextSibling("state")) {
    const char* name = child->getAttributeValue("name");
    KT_FAIL_IF(name == nullptr || name[0] == '\0', KtErr::kMalformed, "Flow: a state without a name");
    KT_FAIL_IF(m_nodeCount == kMaxStates, KtErr::kMalformed, "Flow: more than %u states", kMaxStates);
    KT_FAIL_IF(indexOf(name) >= 0, KtErr::kMalformed, "Flow: state %s named twice", name);
    KtFlowStateFactory factory = findStateFactory(KtInternedName::intern(name));
    KT_FAIL_IF(factory == nullptr, KtErr::kNotFound, "Flow: no factory for state %s", name);
    KtFlowState* state = factory(m_pool, KtInternedName::intern(name));
    KT_FAIL_IF(state == nullptr, KtErr::kNoMemory, "Flow: cannot make state %s", name);
    // The node is counted before resolveModules and the recursion, so if either fails, unloadFlow
    // in loadFlow finds the state and deletes it.
    const int32_t index = static_cast<int32_t>(m_nodeCount++);
    m_nodes[index].state = state;
    m_nodes[index].parent = parent;
    if (parent >= 0 && m_nodes[parent].firstChild < 0) m_nodes[parent].firstChild = index;
    if (KtErrorCode code = state->resolveModules(m_system)) return KT_FAIL(code, "Flow: state %s cannot resolve", name);
    if (KtErrorCode code = addStates(child, index)) return code;
  }
  return 0;
}

// Runs after addStates has finished, because a transition may name a state that comes later in the
// document. The state names are known to be present and unique by then.
KtErrorCode KtFlowModule::linkTransitions(const KtIXmlTreeNode* element) {
  for (KtIXmlTreeNode* child = element->findChild("state"); child != nullptr; child = child->findNextSibling("state")) {
    const int32_t from = indexOf(child->getAttributeValue("name"));
    for (KtIXmlTreeNode* link = child->findChild("transition"); link != nullptr;
         link = link->findNextSibling("transition")) {
      uint32_t number = 0;
      const int32_t to = indexOf(link->getAttributeValue("to") != nullptr ? link->getAttributeValue("to") : "");
      // Numbers run from 1 to kMaxTransitions and index the transitions array directly, matching
      // the results that runNode accepts from update. If a state uses a number twice, the last
      // target stays.
      KT_FAIL_IF(link->getAttributeUInt32("number", number) != 0 || number < 1 || number > kMaxTransitions || to < 0,
                 KtErr::kMalformed, "Flow: bad transition of state %s", m_nodes[from].state->getName().c_str());
      // Only siblings can be linked, since leaveFor puts the target in the activeChild slot of the
      // left state's parent.
      KT_FAIL_IF(m_nodes[to].parent != m_nodes[from].parent, KtErr::kMalformed,
                 "Flow: transition %u of %s leaves its parent", number, m_nodes[from].state->getName().c_str());
      m_nodes[from].transitions[number] = to;
    }
    if (KtErrorCode code = linkTransitions(child)) return code;
  }
  return 0;
}

// Replaces the current flow as a whole: the old one is unloaded first, and an error on the way
// leaves no states at all. Without a pool chosen earlier the default one is used.
KtErrorCode KtFlowModule::loadFlow(const char* text, uint32_t length) {
  unloadFlow();
  if (m_pool == nullptr) m_pool = &KtMemorySystem::getDefault();
  KtMemoryReadStream stream(text, length);
  KtXmlReader reader(&stream, m_pool, kXmlWorkSize);
  KtXmlDocument document(m_pool, reader, kXmlStringPool);
  const KtIXmlTreeNode* root = document.getRootElement();
  KT_FAIL_IF(document.getLoadResult() != 0 || root == nullptr || KtString::compare(root->getName(), "flow") != 0,
             KtErr::kMalformed, "Flow: the flow asset is not a <flow> document");
  KtErrorCode code = addStates(root, -1);
  if (code == 0) code = linkTransitions(root);
  if (code == 0 && m_nodeCount == 0) code = KT_FAIL(KtErr::kMalformed, "Flow: no states");
  if (code != 0) {
    unloadFlow();
    return code;
  }
  KtLog::outputArgs("GAME", "Flow: %u states\n", m_nodeCount);
  return 0;
}

// The left state goes back to kEntering with no active child, so a later return enters it anew and
// starts again at its first child. The target is only marked here; its enter runs in a later step.
void KtFlowModule::leaveFor(int32_t index, int32_t target) {
  Node& node = m_nodes[index];
  node.phase = kEntering;
  node.activeChild = -1;
  const int32_t parent = node.parent;
  if (parent >= 0) m_nodes[parent].activeChild = target;
  m_nodes[target].phase = kEntering;
  KtLog::outputArgs("GAME", "Flow: %s -> %s\n", node.state->getName().c_str(), m_nodes[target].state->getName().c_str());
}

// Advances one node by one step. enter and exit are called again in each step until they return 1,
// so a state can spread either over several frames.
void KtFlowModule::runNode(int32_t index) {
  Node& node = m_nodes[index];
  switch (node.phase) {
    case kEntering:
      if (node.state->enter() == 1) {
        node.phase = kUpdating;
        node.activeChild = node.firstChild;
        // The child is only marked, and the return below ends the step, so a tree of three levels
        // needs at least three steps to be fully entered.
        if (node.firstChild >= 0) m_nodes[node.firstChild].phase = kEntering;
        KtLog::outputArgs("GAME", "Flow: %s entered\n", node.state->getName().c_str());
      }
      return;
    case kUpdating: {
      // The active child runs before its parent's update, so a move made by the child is already
      // in place when the parent decides on its own.
      if (node.activeChild >= 0) runNode(node.activeChild);
      const int32_t result = node.state->update();
      // A result outside 1 to kMaxTransitions, such as 0, means the state stays.
      if (result < 1 || result > static_cast<int32_t>(kMaxTransitions)) return;
      const int32_t target = node.transitions[result];
      if (target < 0) return;  // no such transition: the state stays
      // The target is stored because exit may need several steps, and update is not called again
      // in kExiting. The first try at exit follows in this same step.
      node.pending = target;
      node.phase = kExiting;
      [[fallthrough]];
    }
    case kExiting:
      if (node.state->exit() == 1) leaveFor(index, node.pending);
      return;
  }
}

void KtFlowModule::step() {
  if (m_nodeCount > 0) runNode(0);
}

KtErrorCode KtFlowModule::updateStep(const KtFrameTime& time) {
  (void)time;
  // m_flowTried limits this to one attempt, so a missing or malformed asset is not read again
  // every frame. A flow already given to loadFlow is kept.
  if (!m_flowTried && m_nodeCount == 0) {
    // The states' factories are registered during initialisation: the flow starts at the first frame.
    m_flowTried = true;
    KtApplicationModule* application =
        m_system != nullptr ? dynamic_cast<KtApplicationModule*>(m_system->findModule("Application")) : nullptr;
    KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
    // A missing application, map manager or pool leaves m_pool null, and loadFlow then takes the
    // default pool.
    m_pool = maps != nullptr ? maps->findPool("UPDATE", "UPDATE_TASK") : nullptr;
    std::ifstream in(std::string(KtPath::getBundleResourcesFolder()) + "/data/" + kFlowAsset, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty()) KtLog::outputArgs("GAME", "Flow: no flow asset %s, no states run\n", kFlowAsset);
    else (void)loadFlow(text.data(), static_cast<uint32_t>(text.size()));  // logged by loadFlow
  }
  step();
  return 0;
}
