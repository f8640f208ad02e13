// The engine's node classes: one static factory each, registered by the event module.
#include "logic/events/kt_event_logic_nodes.h"

#include "base/core/memory/kt_pool_new.h"
#include "world/events/kt_world_object_node.h"

namespace {
// createArg serves twice in createNode: as the pool the node is allocated from and as the argument
// its constructor receives.
class SelectFactory : public KtEventNodeFactory {
public:
  SelectFactory() : KtEventNodeFactory("Select") {}
  KtEventNode* createNode(KtEventSignalContext*) override { return ktPoolNew<KtSelectionNode>(createArg, createArg); }
};

// Hands each node it makes the world object module, which is why the class carries a pointer
// besides its name.
class DebugObjectFactory : public KtEventNodeFactory {
public:
  DebugObjectFactory() : KtEventNodeFactory("DebugObject") {}
  KtEventNode* createNode(KtEventSignalContext*) override {
    return ktPoolNew<KtDebugWorldObjectNode>(createArg, objects);
  }
  // Borrowed, not owned. It is null until registerAll sets it, and a node receives the value it
  // has when the node is created.
  KtWorldObjectModule* objects = nullptr;
};

// The factories are static objects, so no pool owns them and one set serves the whole program. To
// add a node class, define its factory here and enter it in g_all as well, since registration and
// removal both walk that table.
KtEventNodeFactoryOf<KtWorldStartNode> g_worldStart{"WorldStart"};
KtEventNodeFactoryOf<KtGateNode> g_gate{"Gate"};
KtEventNodeFactoryOf<KtCounterGateNode> g_counterGate{"CounterGate"};
// Needs the link registry, which registerAll puts into its registry field.
KtWorldObjectNodeFactory g_worldObject;
DebugObjectFactory g_debugObject;
// Needs the module's list of delay nodes, the one updateStep walks to tick them. registerAll
// supplies it.
KtDelayNodeFactory g_delay;
KtEventNodeFactoryOf<KtDebugIntNode> g_debugInt{"DebugInt"};
KtEventNodeFactoryOf<KtDebugFloatNode> g_debugFloat{"DebugFloat"};
KtEventNodeFactoryOf<KtDebugStringNode> g_debugString{"DebugString"};
KtEventNodeFactoryOf<KtCompareIntNode> g_compareInt{"CompareInt"};
KtEventNodeFactoryOf<KtCompareFloatNode> g_compareFloat{"CompareFloat"};
KtEventNodeFactoryOf<KtSetIntNode> g_setInt{"SetInt"};
KtEventNodeFactoryOf<KtSetFloatNode> g_setFloat{"SetFloat"};
KtEventNodeFactoryOf<KtSetBoolNode> g_setBool{"SetBool"};
KtEventNodeFactoryOf<KtSetWorldObjectIdNode> g_setObjectId{"SetObjectId"};
KtEventNodeFactoryOf<KtIfNode> g_if{"If"};
KtEventNodeFactoryOf<KtNotNode> g_not{"Not"};
KtEventNodeFactoryOf<KtBooleanLogicNode> g_booleanLogic{"BooleanLogic"};
KtEventNodeFactoryOf<KtAddIntNode> g_addInt{"AddInt"};
KtEventNodeFactoryOf<KtSubtractIntNode> g_subtractInt{"SubtractInt"};
KtEventNodeFactoryOf<KtMultiplyIntNode> g_multiplyInt{"MultiplyInt"};
KtEventNodeFactoryOf<KtDivideIntNode> g_divideInt{"DivideInt"};
KtEventNodeFactoryOf<KtAddFloatNode> g_addFloat{"AddFloat"};
KtEventNodeFactoryOf<KtSubtractFloatNode> g_subtractFloat{"SubtractFloat"};
KtEventNodeFactoryOf<KtMultiplyFloatNode> g_multiplyFloat{"MultiplyFloat"};
KtEventNodeFactoryOf<KtDivideFloatNode> g_divideFloat{"DivideFloat"};
SelectFactory g_select;
KtEventNodeFactoryOf<KtIntToFloatNode> g_intToFloat{"IntToFloat"};
KtEventNodeFactoryOf<KtFloatToIntNode> g_floatToInt{"FloatToInt"};
KtEventNodeFactoryOf<KtRandomIntNode> g_randomInt{"RandomInt"};
KtEventNodeFactoryOf<KtRandomFloatNode> g_randomFloat{"RandomFloat"};

// The registration order.
KtEventNodeFactory* const g_all[] = {
    &g_worldStart,  &g_gate,        &g_counterGate,   &g_worldObject, &g_debugObject,  &g_delay,
    &g_debugInt,    &g_debugFloat,  &g_debugString,   &g_compareInt,  &g_compareFloat, &g_setInt,
    &g_setFloat,    &g_setBool,     &g_setObjectId,   &g_if,          &g_not,          &g_booleanLogic,
    &g_addInt,      &g_subtractInt, &g_multiplyInt,   &g_divideInt,   &g_addFloat,     &g_subtractFloat,
    &g_multiplyFloat, &g_divideFloat, &g_select,      &g_intToFloat,  &g_floatToInt,   &g_randomInt,
    &g_randomFloat,
};
} // namespace

// Fills in the context of three factories and then registers the whole table. A factory that fails
// does not stop the ones after it, and the last failing code is returned. Since the factories are
// shared, a second call with other arguments also changes what they hold for a registry filled
// earlier.
KtErrorCode KtEventLogicNodes::registerAll(KtEventNodeRegistry& registry, KtIAllocPool* pool,
                                           KtEventLinkRegistry* links, KtWorldObjectModule* objects,
                                           KtVector<KtDelayNode*>* delays) {
  // The pointers are set before the loop, so no factory is reachable through the registry without
  // its context.
  g_worldObject.registry = links;
  g_debugObject.objects = objects;
  g_delay.list = delays;
  KtErrorCode recorded = 0;
  for (KtEventNodeFactory* factory : g_all)
    if (KtErrorCode code = registry.registerFactory(factory, pool)) recorded = code;
  return recorded;
}

// Walks the same table as registerAll, including factories whose registration may have failed. The
// context pointers keep their values, and the next registerAll overwrites them. The module calls
// this after the graph manager is gone and before the registry is freed.
void KtEventLogicNodes::unregisterAll(KtEventNodeRegistry& registry) {
  for (KtEventNodeFactory* factory : g_all) registry.unregisterFactory(factory);
}
