// The engine's logic nodes for event graphs: comparisons, conversions, arithmetic, gates, Boolean
// logic, random numbers, selection, copies, delays, graph start and debugging. Each reads its
// inputs from and writes its results to the graph's data block, and stays silent for an input
// whose data ports the graph leaves unbound.
#pragma once

#include "base/containers/kt_vector.h"
#include "events/kt_event_node.h"
#include "world/kt_component_init_context.h"

class KtEventLinkRegistry;
class KtRandom;
class KtWorldObjectModule;

// Looks ports up by name at bind; handlers then only touch the addresses kept.
class KtLogicNode : public KtEventNode {
public:
  KtErrorCode bind(KtEventNodeSetup& setup) override;
  // Reads of the node's own data ports and outputs, then the inputs.
  virtual void bindPorts(KtEventNodeSetup& setup) = 0;

protected:
  template <class T>
  static KtDataPort<T> data(KtEventNodeSetup& setup, const char* name) {
    return setup.findPort<T>(hash(name));
  }
  static int32_t output(KtEventNodeSetup& setup, const char* name) { return setup.findOutputId(hash(name)); }
  // The handler is fixed at compile time: every signal reaches it through one call.
  template <auto Handler, class N>
  static void input(KtEventNodeSetup& setup, const char* name, N* node) {
    (void)setup.bindInput(hash(name), KtEventInputHandler::fromMethod<Handler>(node));
  }
  static uint32_t hash(const char* name);
};

// "In" fires "Out" after N's run() (false stays silent): the debug nodes and the one-output
// members. The call to run() is bound statically: it sits on every signal's path.
template <class N>
class KtPassNodeOf : public KtLogicNode {
public:
  void bindPorts(KtEventNodeSetup& setup) override {
    input<&KtPassNodeOf::onIn>(setup, "In", this);
    m_out = output(setup, "Out");
  }
  void onIn(KtEventSignalContext* context, uint32_t) {
    if (static_cast<N*>(this)->run()) (void)context->fireOutput(m_out);  // a full list is reported
  }
  bool run() { return true; }

protected:
  int32_t m_out = -1;
};

class KtCompareIntNode : public KtLogicNode {
public:
  const char* getType() const override { return "CompareInt"; }
  void bindPorts(KtEventNodeSetup& setup) override;
  void onIn(KtEventSignalContext* context, uint32_t inputId);

private:
  KtDataPort<int32_t> m_a;
  KtDataPort<int32_t> m_b;
  int32_t m_eq = -1, m_ne = -1, m_gt = -1, m_lt = -1, m_ge = -1, m_le = -1;
};

class KtCompareFloatNode : public KtLogicNode {
public:
  static constexpr float kDefaultTolerance = 0.001f;
  const char* getType() const override { return "CompareFloat"; }
  void bindPorts(KtEventNodeSetup& setup) override;
  void onIn(KtEventSignalContext* context, uint32_t inputId);

private:
  KtDataPort<float> m_a;
  KtDataPort<float> m_b;
  float m_tolerance = kDefaultTolerance;
  int32_t m_eq = -1, m_ne = -1, m_gt = -1, m_lt = -1;
};

class KtIntToFloatNode : public KtPassNodeOf<KtIntToFloatNode> {
public:
  const char* getType() const override { return "IntToFloat"; }
  void bindPorts(KtEventNodeSetup& setup) override;
  bool run();

private:
  KtDataPort<int32_t> m_input;
  KtDataPort<float> m_output;
};

class KtFloatToIntNode : public KtPassNodeOf<KtFloatToIntNode> {
public:
  const char* getType() const override { return "FloatToInt"; }
  void bindPorts(KtEventNodeSetup& setup) override;
  bool run();

private:
  KtDataPort<float> m_input;
  KtDataPort<int32_t> m_round;
  KtDataPort<int32_t> m_floor;
  KtDataPort<int32_t> m_ceil;
};

class KtDebugIntNode : public KtPassNodeOf<KtDebugIntNode> {
public:
  const char* getType() const override { return "DebugInt"; }
};
class KtDebugFloatNode : public KtPassNodeOf<KtDebugFloatNode> {
public:
  const char* getType() const override { return "DebugFloat"; }
};
class KtDebugStringNode : public KtPassNodeOf<KtDebugStringNode> {
public:
  const char* getType() const override { return "DebugString"; }
};

// Result = A op B for the four operations on ints (wrapping) and floats.
template <class T, char Op>
class KtArithmeticNode : public KtPassNodeOf<KtArithmeticNode<T, Op>> {
public:
  const char* getType() const override;
  void bindPorts(KtEventNodeSetup& setup) override;
  bool run();

private:
  KtDataPort<T> m_a;
  KtDataPort<T> m_b;
  KtDataPort<T> m_result;
};
using KtAddFloatNode = KtArithmeticNode<float, '+'>;
using KtSubtractFloatNode = KtArithmeticNode<float, '-'>;
using KtMultiplyFloatNode = KtArithmeticNode<float, '*'>;
using KtDivideFloatNode = KtArithmeticNode<float, '/'>;
using KtAddIntNode = KtArithmeticNode<int32_t, '+'>;
using KtSubtractIntNode = KtArithmeticNode<int32_t, '-'>;
using KtMultiplyIntNode = KtArithmeticNode<int32_t, '*'>;

// Result truncated toward zero and Remainder with the sign of A; nothing for B = 0.
class KtDivideIntNode : public KtPassNodeOf<KtDivideIntNode> {
public:
  const char* getType() const override { return "DivideInt"; }
  void bindPorts(KtEventNodeSetup& setup) override;
  bool run();

private:
  KtDataPort<int32_t> m_a;
  KtDataPort<int32_t> m_b;
  KtDataPort<int32_t> m_result;
  KtDataPort<int32_t> m_remainder;
};

class KtGateNode : public KtLogicNode {
public:
  const char* getType() const override { return "Gate"; }
  void bindPorts(KtEventNodeSetup& setup) override;
  void onOpen(KtEventSignalContext*, uint32_t);
  void onClose(KtEventSignalContext*, uint32_t);
  void onIn(KtEventSignalContext* context, uint32_t);
  void onOpenAndIn(KtEventSignalContext* context, uint32_t);
  void onInAndClose(KtEventSignalContext* context, uint32_t);
  void onForceIn(KtEventSignalContext* context, uint32_t);
  bool isOpen() const { return m_open; }

private:
  void setOpen(bool open);
  bool m_open = true;
  KtDataPort<uint8_t> m_isOpen;
  int32_t m_out = -1;
};

class KtCounterGateNode : public KtLogicNode {
public:
  static constexpr uint32_t kDefaultMaximum = 100;
  const char* getType() const override { return "CounterGate"; }
  void bindPorts(KtEventNodeSetup& setup) override;
  void onReset(KtEventSignalContext*, uint32_t);
  void onIn(KtEventSignalContext* context, uint32_t);
  void onForceIn(KtEventSignalContext* context, uint32_t);

private:
  uint32_t m_count = 0;
  uint32_t m_maximum = kDefaultMaximum;
  KtDataPort<int32_t> m_maxCount;
  KtDataPort<int32_t> m_countPort;
  int32_t m_out = -1;
};

class KtIfNode : public KtLogicNode {
public:
  const char* getType() const override { return "If"; }
  void bindPorts(KtEventNodeSetup& setup) override;
  void onIn(KtEventSignalContext* context, uint32_t);

private:
  KtDataPort<uint8_t> m_value;
  int32_t m_true = -1, m_false = -1;
};

class KtNotNode : public KtPassNodeOf<KtNotNode> {
public:
  const char* getType() const override { return "Not"; }
  void bindPorts(KtEventNodeSetup& setup) override;
  bool run();

private:
  KtDataPort<uint8_t> m_value;
  KtDataPort<uint8_t> m_result;
};

class KtBooleanLogicNode : public KtLogicNode {
public:
  const char* getType() const override { return "BooleanLogic"; }
  void bindPorts(KtEventNodeSetup& setup) override;
  void onIn(KtEventSignalContext* context, uint32_t);

private:
  KtDataPort<uint8_t> m_a;
  KtDataPort<uint8_t> m_b;
  int32_t m_or = -1, m_and = -1, m_xor = -1, m_nand = -1;
};

// Value drawn from the class's one generator on "Generate".
template <class T>
class KtRandomNode : public KtLogicNode {
public:
  const char* getType() const override;
  void bindPorts(KtEventNodeSetup& setup) override;
  void onGenerate(KtEventSignalContext* context, uint32_t);
  // Shared by every node of the class, seeded once with KtRandom::kDefaultSeed.
  static KtRandom& generator();

private:
  KtDataPort<T> m_min;
  KtDataPort<T> m_max;
  KtDataPort<T> m_value;
  int32_t m_out = -1;
};
using KtRandomIntNode = KtRandomNode<int32_t>;
using KtRandomFloatNode = KtRandomNode<float>;

// Fires the output numbered by "Selection"; outputs are named three characters and a number.
class KtSelectionNode : public KtLogicNode {
public:
  static constexpr uint32_t kMaxOutputs = 256;
  explicit KtSelectionNode(KtIAllocPool* pool) : m_pool(pool) {}
  ~KtSelectionNode() override;
  const char* getType() const override { return "Select"; }
  // 22 for an output name that is not three characters and a number, or a number past 255.
  KtErrorCode bind(KtEventNodeSetup& setup) override;
  void bindPorts(KtEventNodeSetup&) override {}
  void onIn(KtEventSignalContext* context, uint32_t);
  uint32_t getTableSize() const { return m_size; }

private:
  KtIAllocPool* m_pool;
  int32_t* m_table = nullptr;
  uint32_t m_size = 0;
  KtDataPort<int32_t> m_selection;
};

// Destination = Source, Size bytes: the int, float, bool and world-object id copies.
template <uint32_t Size>
class KtSetNode : public KtPassNodeOf<KtSetNode<Size>> {
public:
  // The four answer with the base node type.
  const char* getType() const override { return "EventNode"; }
  void bindPorts(KtEventNodeSetup& setup) override;
  bool run();

private:
  KtDataPort<uint8_t> m_source;
  KtDataPort<uint8_t> m_destination;
};
using KtSetIntNode = KtSetNode<4>;
using KtSetFloatNode = KtSetNode<4>;
using KtSetBoolNode = KtSetNode<1>;
using KtSetWorldObjectIdNode = KtSetNode<16>;

// Timers started by "In"; each fires "Out" once the frame's game time has used it up.
class KtDelayNode : public KtLogicNode {
public:
  explicit KtDelayNode(KtEventSignalContext* context, KtIAllocPool* pool);
  const char* getType() const override { return "Delay"; }
  void bindPorts(KtEventNodeSetup& setup) override;
  void onIn(KtEventSignalContext*, uint32_t);
  // Counts every timer down by dt; those at or below 0 queue "Out" and go.
  void tick(float dt);
  uint32_t getTimerCount() const { return m_timers.count(); }

private:
  KtEventSignalContext* m_context;
  KtVector<float> m_timers;
  KtDataPort<float> m_delay;
  int32_t m_out = -1;
};

// Logs the name of the world object its "Object" names.
class KtDebugWorldObjectNode : public KtLogicNode {
public:
  explicit KtDebugWorldObjectNode(KtWorldObjectModule* objects) : m_objects(objects) {}
  const char* getType() const override { return "DebugObject"; }
  void bindPorts(KtEventNodeSetup& setup) override;
  void onDisplayName(KtEventSignalContext*, uint32_t);

private:
  KtWorldObjectModule* m_objects;
  KtDataPort<KtWorldObjectId> m_object;
};

// Queues "Started" when its graph starts.
class KtWorldStartNode : public KtLogicNode {
public:
  const char* getType() const override { return "WorldStart"; }
  void bindPorts(KtEventNodeSetup& setup) override { m_started = output(setup, "Started"); }
  void onGraphStart(KtEventSignalContext* context) override;

private:
  int32_t m_started = -1;
};

// Delay nodes join and leave the event module's list through their factory.
class KtDelayNodeFactory : public KtEventNodeFactory {
public:
  explicit KtDelayNodeFactory(KtVector<KtDelayNode*>* list = nullptr) : KtEventNodeFactory("Delay"), list(list) {}
  KtEventNode* createNode(KtEventSignalContext* context) override;
  // 22 for a node of another class, 12 when the list cannot grow.
  KtErrorCode onNodeCreated(KtEventNode* node) override;
  // 2 when the node is not listed.
  KtErrorCode onNodeDestroyed(KtEventNode* node) override;

  KtVector<KtDelayNode*>* list;
};

namespace KtEventLogicNodes {
// Registers the engine's node classes in order with pool as createArg, the world-object node
// with links, "DebugObject" with objects and "Delay" with delays; the last failure.
KtErrorCode registerAll(KtEventNodeRegistry& registry, KtIAllocPool* pool, KtEventLinkRegistry* links,
                        KtWorldObjectModule* objects, KtVector<KtDelayNode*>* delays);
void unregisterAll(KtEventNodeRegistry& registry);
} // namespace KtEventLogicNodes
