// The input nodes: their ports, their signals and their factories.
#include "logic/input/kt_input_event_nodes.h"

#include "base/core/kt_string.h"
#include "base/core/kt_string_ref.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_package.h"
#include "base/value/kt_value_type.h"
#include "logic/input/kt_input_node_target.h"

namespace {
// Copies the text of the values entry name, cut to capacity - 1 characters; out stays empty
// when the node has no such text.
void readValueText(const KtValuePackageSection& values, const char* name, char* out, uint32_t capacity) {
  // Receives the value found by name. getType declares "sstring" and visit relies on it, casting
  // the value's data to KtStringRef without a check of its own.
  class TextVisitor final : public KtValueVisitor {
  public:
    TextVisitor(char* out, uint32_t capacity) : m_out(out), m_capacity(capacity) {}
    const KtValueType* getType() const override { return KtValueType::findByName(KtShortName("sstring")); }
    void visit(KtValue& value) override {
      (void)KtString::copyBounded(m_out, static_cast<const KtStringRef*>(value.getConstData())->c_str(), m_capacity);
    }

  private:
    char* m_out;
    uint32_t m_capacity;
  };
  // Without a section out is left untouched, so the caller must hand in a buffer that already
  // holds a terminated text.
  if (values.section == nullptr) return;
  TextVisitor visitor(out, capacity);
  (void)KtValuePackage::visitValueByName(values, KtShortName(name), visitor);  // absent or not text: empty
}
} // namespace

// Looks the ports up once by hashed name and keeps pointers to their data, so each signal reads
// the current player, device and instance without searching. A null pointer is not an error here;
// onAssign tests for it.
KtErrorCode KtAssignInputNode::bind(KtEventNodeSetup& setup) {
  (void)setup.bindInput(KtHash::djb2("Assign"), KtEventInputHandler::fromMember(this, &KtAssignInputNode::onAssign));
  m_out = setup.findOutputId(KtHash::djb2("Out"));
  m_player = setup.findData<int32_t>(KtHash::djb2("PlayerID"));
  m_device = setup.findData<int32_t>(KtHash::djb2("DeviceID"));
  m_instance = setup.findData<KtWorldObjectId>(KtHash::djb2("Instance"));
  readValueText(setup.getValues(), "PresetName", m_preset, kPresetCapacity);
  return 0;
}

// Assigns with the values the data ports hold at the moment of the signal. An empty preset falls
// back to "Preset1", so a node without a PresetName still assigns.
void KtAssignInputNode::onAssign(KtEventSignalContext* context, uint32_t) {
  // With a data port missing, the signal ends here: nothing is assigned and Out does not fire.
  if (m_player == nullptr || m_device == nullptr || m_instance == nullptr) return;
  // a failed assignment is logged by the module; the graph goes on
  (void)m_module->assignInputById(*m_player, *m_instance, m_preset[0] != 0 ? m_preset : "Preset1", *m_device);
  (void)context->fireOutput(m_out);
}

KtErrorCode KtUnAssignInputNode::bind(KtEventNodeSetup& setup) {
  (void)setup.bindInput(KtHash::djb2("UnAssign"), KtEventInputHandler::fromMember(this, &KtUnAssignInputNode::onUnAssign));
  m_out = setup.findOutputId(KtHash::djb2("Out"));
  m_player = setup.findData<int32_t>(KtHash::djb2("PlayerID"));
  m_instance = setup.findData<KtWorldObjectId>(KtHash::djb2("Instance"));
  return 0;
}

void KtUnAssignInputNode::onUnAssign(KtEventSignalContext* context, uint32_t) {
  // As in onAssign, a missing port ends the signal without firing Out. No device is needed, since
  // unassigning goes by player and instance.
  if (m_player == nullptr || m_instance == nullptr) return;
  (void)m_module->unAssignInputById(*m_player, *m_instance);  // as above
  (void)context->fireOutput(m_out);
}

// The assign and unassign factories get the module their nodes call. The debug factory gets this
// object instead, because it keeps its nodes in m_debugNodes.
KtInputEventNodes::KtInputEventNodes(KtIAllocPool* pool, KtInputNodeTarget* module)
    : m_assign("AssignInput", module), m_unAssign("UnAssignInput", module), m_debug(this), m_debugNodes(pool) {
  (void)m_debugNodes.setCapacity(0, KtVector<KtEventNode*>::kUnbounded);  // capacity 0 allocates nothing
}

// The factories are members, so they must leave the registry before they are destroyed; the
// registry has to be alive at this point.
KtInputEventNodes::~KtInputEventNodes() { unregisterFactories(); }

// Registers all three factories or none. The registry is given pointers to members, so this object
// must stay in place while they are registered. m_registry is set after the last success and tells
// unregisterFactories that there is something to undo.
KtErrorCode KtInputEventNodes::registerFactories(KtEventNodeRegistry& registry, KtIAllocPool* nodePool) {
  KtEventNodeFactory* factories[] = {&m_debug, &m_assign, &m_unAssign};
  for (uint32_t i = 0; i < 3; ++i) {
    if (KtErrorCode code = registry.registerFactory(factories[i], nodePool)) {
      // Takes back the factories already registered: if the third fails, i is 2 and m_debug and
      // m_assign are removed.
      for (uint32_t k = 0; k < i; ++k) registry.unregisterFactory(factories[k]);
      return KT_FAIL(code, "InputModule: the node class %s was not registered", factories[i]->getName());
    }
  }
  m_registry = &registry;
  return 0;
}

void KtInputEventNodes::unregisterFactories() {
  if (m_registry == nullptr) return;
  // The casts give the braced list a single element type; pointers to different factory classes
  // would not let the loop deduce one.
  for (KtEventNodeFactory* factory : {static_cast<KtEventNodeFactory*>(&m_debug), static_cast<KtEventNodeFactory*>(&m_assign),
                                      static_cast<KtEventNodeFactory*>(&m_unAssign)})
    m_registry->unregisterFactory(factory);
  m_registry = nullptr;
}

// Hands a node out only once it is listed. If the append fails, the node is deleted and the caller
// gets null, just as when the allocation fails.
KtEventNode* KtInputEventNodes::DebugFactory::createNode(KtEventSignalContext*) {
  KtDebugInputNode* node = ktPoolNew<KtDebugInputNode>(createArg);
  if (node != nullptr && m_owner->m_debugNodes.append(node) != 0) {
    ktPoolDelete(createArg, node);
    return nullptr;
  }
  return node;
}

// Takes the node off m_debugNodes and deletes it. A node that was not listed is deleted too, but
// reported as kNotFound; null is accepted and returns 0.
KtErrorCode KtInputEventNodes::DebugFactory::destroyNode(KtEventNode* node) {
  if (node == nullptr) return 0;
  KtVector<KtEventNode*>& list = m_owner->m_debugNodes;
  KtErrorCode code = KtErr::kNotFound;
  for (uint32_t i = 0; i < list.count(); ++i)
    if (list[i] == node) {
      list.remove(i);
      code = 0;
      break;
    }
  // The cast restores the class createNode allocated, and createArg must be the same pool that was
  // used there.
  ktPoolDelete(createArg, static_cast<KtDebugInputNode*>(node));
  if (code != 0) return KT_FAIL(code, "InputModule: a debug input node that was not listed");
  return 0;
}
