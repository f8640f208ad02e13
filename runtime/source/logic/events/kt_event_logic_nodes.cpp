/*
 * Supplies the small building blocks of event graphs: comparisons, arithmetic, conversions, gates,
 * branches, random values, selection, copying and delays. Binding looks ports up by name and keeps
 * them in the node. After that, a signal handler or a pass node's run() reads the data ports,
 * writes results and fires outputs, and does nothing while a data port it depends on is unbound.
 * The gates, the random generators and the delay timers carry state from one signal to the next.
 * Delay nodes are also entered in a list by their factory.
 */
#include "logic/events/kt_event_logic_nodes.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "base/time/kt_random.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value_type.h"
#include "world/events/kt_event_link_registry.h"
#include "world/events/kt_world_object_node.h"
#include "world/kt_world_object_module.h"
#include "world/kt_world_object_store.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

uint32_t KtLogicNode::hash(const char* name) { return KtHash::djb2(name); }

// Reports success even when ports are absent, since the handlers test for that. KtSelectionNode
// replaces this method because its binding can fail.
KtErrorCode KtLogicNode::bind(KtEventNodeSetup& setup) {
  bindPorts(setup);
  return 0;
}

void KtCompareIntNode::bindPorts(KtEventNodeSetup& setup) {
  input<&KtCompareIntNode::onIn>(setup, "In", this);
  m_a = data<int32_t>(setup, "A");
  m_b = data<int32_t>(setup, "B");
  m_eq = output(setup, "A==B");
  m_ne = output(setup, "A!=B");
  m_gt = output(setup, "A>B");
  m_lt = output(setup, "A<B");
  m_ge = output(setup, "A>=B");
  m_le = output(setup, "A<=B");
}

// Both values are read once, so whatever the outputs set off cannot change the later tests. With A
// = 3 and B = 5 it fires A!=B, A<B and A<=B, in that order.
void KtCompareIntNode::onIn(KtEventSignalContext* context, uint32_t) {
  if (!m_a || !m_b) return;
  const int32_t a = m_a.get(), b = m_b.get();
  (void)context->fireOutput(a == b ? m_eq : m_ne);
  if (a > b) (void)context->fireOutput(m_gt);
  (void)context->fireOutput(a < b ? m_lt : m_ge);
  if (a <= b) (void)context->fireOutput(m_le);
}

void KtCompareFloatNode::bindPorts(KtEventNodeSetup& setup) {
  input<&KtCompareFloatNode::onIn>(setup, "In", this);
  m_a = data<float>(setup, "A");
  m_b = data<float>(setup, "B");
  m_eq = output(setup, "A==B");
  m_ne = output(setup, "A!=B");
  m_gt = output(setup, "A>B");
  m_lt = output(setup, "A<B");
  const KtValuePackageSection values = setup.getValues();
  uint32_t handle = 0;
  const KtValuePackage* package = setup.getPackage();
  // An absent or mistyped tolerance keeps the default.
  if (values.section != nullptr && KtValuePackage::findHandleByName(values, KtShortName("tolerance"), handle) == 0 &&
      (handle & KtValuePackage::kPresent) == 0 && handle >> 24 != 0) {
    // The top eight bits of the handle select the bucket. The stored size has to be 4 before the
    // value is copied into a float.
    const KtValueType* kind = package->getBucketType(handle >> 24);
    float tolerance = 0;
    if (kind != nullptr && kind->getSize() == 4 && package->copyValue(handle, &tolerance, 4) == 0)
      m_tolerance = tolerance;
  }
}

void KtCompareFloatNode::onIn(KtEventSignalContext* context, uint32_t) {
  if (!m_a || !m_b) return;
  const float a = m_a.get(), b = m_b.get();
  (void)context->fireOutput(std::fabs(a - b) < m_tolerance ? m_eq : m_ne);
  // The ordering tests ignore the tolerance: 1.0 against 1.05 with a tolerance of 0.1 fires both
  // A==B and A<B. NaN on either side fires only A!=B.
  if (a > b) (void)context->fireOutput(m_gt);
  if (a < b) (void)context->fireOutput(m_lt);
}

void KtIntToFloatNode::bindPorts(KtEventNodeSetup& setup) {
  KtPassNodeOf::bindPorts(setup);
  m_input = data<int32_t>(setup, "Input");
  m_output = data<float>(setup, "Output");
}

bool KtIntToFloatNode::run() {
  if (!m_input || !m_output) return false;
  m_output.set(static_cast<float>(m_input.get()));
  return true;
}

void KtFloatToIntNode::bindPorts(KtEventNodeSetup& setup) {
  KtPassNodeOf::bindPorts(setup);
  m_input = data<float>(setup, "Input");
  m_round = data<int32_t>(setup, "OutputRound");
  m_floor = data<int32_t>(setup, "OutputFloor");
  m_ceil = data<int32_t>(setup, "OutputCeil");
}

namespace {
// Float to int without undefined behaviour: NaN gives 0, values past the range saturate.
int32_t toInt(float x) {
  if (!(x == x)) return 0;
  // 2147483648.0f is 2 to the power 31, exact as a float, whereas INT32_MAX is not; the nearest
  // float below it, 2147483520, still converts.
  if (x >= 2147483648.0f) return INT32_MAX;
  if (x <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(x);
}
} // namespace

// Each output port is optional. An input of -2.3 gives round -2, floor -3 and ceil -2; an input of
// 2.5 gives 3, 2 and 3.
bool KtFloatToIntNode::run() {
  if (!m_input) return false;
  const float x = m_input.get();
  // Halves go away from zero.
  if (m_round) m_round.set(toInt(x >= 0 ? x + 0.5f : x - 0.5f));
  if (m_floor) m_floor.set(toInt(std::floor(x)));
  if (m_ceil) m_ceil.set(toInt(std::ceil(x)));
  return true;
}

template <class T, char Op>
const char* KtArithmeticNode<T, Op>::getType() const {
  constexpr bool isFloat = std::is_same_v<T, float>;
  switch (Op) {
    case '+': return isFloat ? "AddFloat" : "AddInt";
    case '-': return isFloat ? "SubtractFloat" : "SubtractInt";
    case '*': return isFloat ? "MultiplyFloat" : "MultiplyInt";
    default: return isFloat ? "DivideFloat" : "DivideInt";
  }
}

template <class T, char Op>
void KtArithmeticNode<T, Op>::bindPorts(KtEventNodeSetup& setup) {
  KtPassNodeOf<KtArithmeticNode>::bindPorts(setup);
  m_a = KtLogicNode::data<T>(setup, "A");
  m_b = KtLogicNode::data<T>(setup, "B");
  m_result = KtLogicNode::data<T>(setup, "Result");
}

template <class T, char Op>
bool KtArithmeticNode<T, Op>::run() {
  if (!m_a || !m_b || !m_result) return false;
  if constexpr (std::is_same_v<T, float>) {
    if (Op == '/' && m_b.get() == 0.0f) return false;  // nothing for B = 0
    const float a = m_a.get(), b = m_b.get();
    m_result.set(Op == '+' ? a + b : Op == '-' ? a - b : Op == '*' ? a * b : a / b);
  } else {
    // Two's-complement wrapping, done on unsigned words.
    const uint32_t a = static_cast<uint32_t>(m_a.get()), b = static_cast<uint32_t>(m_b.get());
    // INT32_MAX + 1 therefore gives INT32_MIN. An operator other than + and - lands in the
    // multiplication, so integer division has its own class.
    m_result.set(static_cast<int32_t>(Op == '+' ? a + b : Op == '-' ? a - b : a * b));
  }
  return true;
}

// The template bodies live in this source file, so each combination used elsewhere has to be
// instantiated here.
template class KtArithmeticNode<float, '+'>;
template class KtArithmeticNode<float, '-'>;
template class KtArithmeticNode<float, '*'>;
template class KtArithmeticNode<float, '/'>;
template class KtArithmeticNode<int32_t, '+'>;
template class KtArithmeticNode<int32_t, '-'>;
template class KtArithmeticNode<int32_t, '*'>;

void KtDivideIntNode::bindPorts(KtEventNodeSetup& setup) {
  KtPassNodeOf::bindPorts(setup);
  m_a = data<int32_t>(setup, "A");
  m_b = data<int32_t>(setup, "B");
  m_result = data<int32_t>(setup, "Result");
  m_remainder = data<int32_t>(setup, "Remainder");
}

// Quotient and remainder follow C++ truncation toward zero: -7 divided by 2 gives -3 and -1. With
// B at 0 neither port is written.
bool KtDivideIntNode::run() {
  if (!m_a || !m_b || m_b.get() == 0) return false;
  // In 64 bits the one overflowing case, INT_MIN / -1, wraps to INT_MIN instead of trapping.
  const int64_t a = m_a.get(), b = m_b.get();
  if (m_result) m_result.set(static_cast<int32_t>(static_cast<uint32_t>(a / b)));
  if (m_remainder) m_remainder.set(static_cast<int32_t>(a % b));
  return true;
}

void KtGateNode::bindPorts(KtEventNodeSetup& setup) {
  input<&KtGateNode::onOpen>(setup, "Open", this);
  input<&KtGateNode::onClose>(setup, "Close", this);
  input<&KtGateNode::onIn>(setup, "In", this);
  input<&KtGateNode::onOpenAndIn>(setup, "Open and in", this);
  input<&KtGateNode::onInAndClose>(setup, "In and close", this);
  input<&KtGateNode::onForceIn>(setup, "Force in", this);
  m_out = output(setup, "Out");
  m_isOpen = data<uint8_t>(setup, "IsOpen");  // left as the variable's initial value until a change
}

// m_open decides; the IsOpen port is only a copy for the graph to read, so writing that variable
// from elsewhere does not move the gate.
void KtGateNode::setOpen(bool open) {
  m_open = open;
  if (m_isOpen) m_isOpen.set(open ? 1 : 0);
}

void KtGateNode::onOpen(KtEventSignalContext*, uint32_t) { setOpen(true); }
void KtGateNode::onClose(KtEventSignalContext*, uint32_t) { setOpen(false); }

void KtGateNode::onIn(KtEventSignalContext* context, uint32_t) {
  if (m_open) (void)context->fireOutput(m_out);
}

void KtGateNode::onOpenAndIn(KtEventSignalContext* context, uint32_t) {
  setOpen(true);
  (void)context->fireOutput(m_out);
}

// Lets one signal through and shuts. The gate closes before Out fires, so a signal that loops back
// to this node finds it closed.
void KtGateNode::onInAndClose(KtEventSignalContext* context, uint32_t) {
  if (!m_open) return;
  setOpen(false);
  (void)context->fireOutput(m_out);
}

void KtGateNode::onForceIn(KtEventSignalContext* context, uint32_t) { (void)context->fireOutput(m_out); }

void KtCounterGateNode::bindPorts(KtEventNodeSetup& setup) {
  input<&KtCounterGateNode::onReset>(setup, "Reset", this);
  input<&KtCounterGateNode::onIn>(setup, "In", this);
  input<&KtCounterGateNode::onForceIn>(setup, "Force in", this);
  m_out = output(setup, "Out");
  m_maxCount = data<int32_t>(setup, "MaxCount");
  m_countPort = data<int32_t>(setup, "Count");
  if (m_countPort) m_countPort.set(static_cast<int32_t>(m_count));
}

void KtCounterGateNode::onReset(KtEventSignalContext*, uint32_t) {
  m_count = 0;
  if (m_countPort) m_countPort.set(0);
}

// MaxCount is read again on each signal, so a change takes effect at the next one. With a maximum
// of 3, three signals pass and the fourth is stopped until Reset.
void KtCounterGateNode::onIn(KtEventSignalContext* context, uint32_t) {
  if (m_maxCount) m_maximum = static_cast<uint32_t>(m_maxCount.get());
  // Unsigned: a negative maximum never blocks.
  if (m_count >= m_maximum) return;
  ++m_count;
  if (m_countPort) m_countPort.set(static_cast<int32_t>(m_count));
  (void)context->fireOutput(m_out);
}

// Bypasses the limit and is not counted.
void KtCounterGateNode::onForceIn(KtEventSignalContext* context, uint32_t) { (void)context->fireOutput(m_out); }

void KtIfNode::bindPorts(KtEventNodeSetup& setup) {
  input<&KtIfNode::onIn>(setup, "In", this);
  m_value = data<uint8_t>(setup, "Value");
  m_true = output(setup, "True");
  m_false = output(setup, "False");
}

void KtIfNode::onIn(KtEventSignalContext* context, uint32_t) {
  if (m_value) (void)context->fireOutput(m_value.get() != 0 ? m_true : m_false);
}

void KtNotNode::bindPorts(KtEventNodeSetup& setup) {
  KtPassNodeOf::bindPorts(setup);
  m_value = data<uint8_t>(setup, "Value");
  m_result = data<uint8_t>(setup, "Result");
}

// Flips the lowest bit only, which relies on booleans being stored as 0 or 1.
bool KtNotNode::run() {
  if (!m_value || !m_result) return false;
  m_result.set(static_cast<uint8_t>(m_value.get() ^ 1u));
  return true;
}

void KtBooleanLogicNode::bindPorts(KtEventNodeSetup& setup) {
  input<&KtBooleanLogicNode::onIn>(setup, "In", this);
  m_a = data<uint8_t>(setup, "A");
  m_b = data<uint8_t>(setup, "B");
  m_or = output(setup, "A OR B");
  m_and = output(setup, "A AND B");
  m_xor = output(setup, "A XOR B");
  m_nand = output(setup, "A NAND B");
}

// Inputs 1 and 0 fire OR, NAND and XOR; 1 and 1 fire OR and AND; 0 and 0 fire NAND alone.
void KtBooleanLogicNode::onIn(KtEventSignalContext* context, uint32_t) {
  if (!m_a || !m_b) return;
  const uint8_t a = m_a.get(), b = m_b.get();
  if (a != 0 || b != 0) (void)context->fireOutput(m_or);
  (void)context->fireOutput(a != 0 && b != 0 ? m_and : m_nand);
  if (a != b) (void)context->fireOutput(m_xor);
}

template <class T>
const char* KtRandomNode<T>::getType() const {
  return std::is_same_v<T, float> ? "RandomFloat" : "RandomInt";
}

template <class T>
KtRandom& KtRandomNode<T>::generator() {
  // One generator per value type, shared by all nodes of that type and started from a fixed seed:
  // the same order of draws repeats the same numbers, and an extra draw by one node shifts what
  // the others get.
  static KtRandom random(KtRandom::kDefaultSeed);
  return random;
}

template <class T>
void KtRandomNode<T>::bindPorts(KtEventNodeSetup& setup) {
  input<&KtRandomNode::onGenerate>(setup, "Generate", this);
  m_min = data<T>(setup, "Min");
  m_max = data<T>(setup, "Max");
  m_value = data<T>(setup, "Value");
  m_out = output(setup, "Out");
}

template <class T>
void KtRandomNode<T>::onGenerate(KtEventSignalContext* context, uint32_t) {
  if (!m_min || !m_max || !m_value) return;
  if constexpr (std::is_same_v<T, float>)
    m_value.set(generator().rangeFloat(m_min.get(), m_max.get()));
  else
    m_value.set(static_cast<int32_t>(
        generator().rangeUInt(static_cast<uint32_t>(m_min.get()), static_cast<uint32_t>(m_max.get()))));
  (void)context->fireOutput(m_out);
}

template class KtRandomNode<int32_t>;
template class KtRandomNode<float>;

KtSelectionNode::~KtSelectionNode() {
  if (m_table != nullptr) ktPoolFree(m_pool, m_table);
}

// Makes two passes over the outputs. The first checks the names and finds the largest number,
// which sizes the table; the second fills in the port ids. Outputs "Out0" and "Out3" give four
// entries, with -1 left in slots 1 and 2.
KtErrorCode KtSelectionNode::bind(KtEventNodeSetup& setup) {
  input<&KtSelectionNode::onIn>(setup, "In", this);
  m_selection = data<int32_t>(setup, "Selection");
  int32_t largest = -1;
  for (uint32_t pass = 0; pass < 2; ++pass) {
    for (uint32_t i = 0; i < setup.getOutputCount(); ++i) {
      const KtEventNodeSetup::Port port = setup.getOutput(i);
      const size_t length = std::strlen(port.name);
      char* end = nullptr;
      // Base 0 lets strtol read prefixes, so a suffix of 010 means 8 and 0x10 means 16.
      const long number = length > 3 ? std::strtol(port.name + 3, &end, 0) : -1;
      // The number sizes the table: it must end the name and stay below the table's limit.
      KT_FAIL_IF(length <= 3 || end != port.name + length || number < 0 || number >= long(kMaxOutputs),
                 KtErr::kInvalid, "Select: output \"%s\" is not three characters and a number below %u", port.name,
                 kMaxOutputs);
      if (pass == 0 && number > largest) largest = int32_t(number);
      if (pass == 1) m_table[number] = port.id;  // a later port of the same number wins
    }
    if (pass == 0 && largest >= 0) {
      // A node bound a second time gives up its old table first.
      if (m_table != nullptr) ktPoolFree(m_pool, m_table);
      m_size = uint32_t(largest) + 1;
      m_table = static_cast<int32_t*>(m_pool->allocateAligned(m_size * sizeof(int32_t), 1));
      if (m_table == nullptr) {
        // A size of 0 makes onIn reject every selection, so the null table is not indexed.
        m_size = 0;
        return KtError::setLast(KtErr::kNoMemory);
      }
      for (uint32_t n = 0; n < m_size; ++n) m_table[n] = -1;
    }
  }
  return 0;
}

void KtSelectionNode::onIn(KtEventSignalContext* context, uint32_t) {
  if (!m_selection) return;
  const int32_t n = m_selection.get();
  if (n >= 0 && uint32_t(n) < m_size) (void)context->fireOutput(m_table[n]);
}

template <uint32_t Size>
void KtSetNode<Size>::bindPorts(KtEventNodeSetup& setup) {
  KtPassNodeOf<KtSetNode>::bindPorts(setup);
  m_source = KtLogicNode::data<uint8_t>(setup, "Source");
  m_destination = KtLogicNode::data<uint8_t>(setup, "Destination");
}

template <uint32_t Size>
bool KtSetNode<Size>::run() {
  if (!m_source || !m_destination) return false;
  // memmove allows both ports to be bound to the same variable. The ports are typed as bytes
  // merely to get an address; Size says how many bytes are copied.
  std::memmove(m_destination.address(), m_source.address(), Size);
  return true;
}

template class KtSetNode<1>;
template class KtSetNode<4>;
template class KtSetNode<16>;

KtDelayNode::KtDelayNode(KtEventSignalContext* context, KtIAllocPool* pool) : m_context(context), m_timers(pool) {
  (void)m_timers.setCapacity(0, KtVector<float>::kUnbounded);
}

void KtDelayNode::bindPorts(KtEventNodeSetup& setup) {
  input<&KtDelayNode::onIn>(setup, "In", this);
  m_delay = data<float>(setup, "Delay");
  m_out = output(setup, "Out");
}

// Each signal starts its own timer and leaves the running ones alone, so three quick signals give
// three delayed outputs. The delay is read at that moment, and later changes do not affect a timer
// already running.
void KtDelayNode::onIn(KtEventSignalContext*, uint32_t) {
  if (!m_delay) return;
  (void)m_timers.append(m_delay.get());  // a timer without room is dropped, 12 reported
}

// With 0.5, 0.2 and 0.9 left and dt = 0.3, the second timer expires and fires once, while 0.2 and
// 0.6 are kept at the front. A delay of 0 fires on the next tick, not at once.
void KtDelayNode::tick(float dt) {
  // One compacting walk: a node holding many timers must not pay a shift per expiry.
  uint32_t kept = 0;
  for (uint32_t i = 0; i < m_timers.count(); ++i) {
    const float left = m_timers[i] - dt;
    if (left > 0.0f)
      m_timers[kept++] = left;
    else
      (void)m_context->fireOutput(m_out);
  }
  m_timers.truncate(kept);
}

void KtDebugWorldObjectNode::bindPorts(KtEventNodeSetup& setup) {
  input<&KtDebugWorldObjectNode::onDisplayName>(setup, "Display Name", this);
  m_object = data<KtWorldObjectId>(setup, "Object");
}

// An id that resolves to no object prints nothing.
void KtDebugWorldObjectNode::onDisplayName(KtEventSignalContext*, uint32_t) {
  if (!m_object || m_objects == nullptr) return;
  KtWorldObjectHandle handle = m_objects->findById(m_object.get());
  if (handle != nullptr) KtLog::outputArgs("EVENTS", "%s\n", handle->getName());
}

void KtWorldStartNode::onGraphStart(KtEventSignalContext* context) { (void)context->fireOutput(m_started); }

KtEventNode* KtDelayNodeFactory::createNode(KtEventSignalContext* context) {
  // createArg serves twice: the node is allocated from it, and the node's timer list is given it
  // as its pool.
  return ktPoolNew<KtDelayNode>(createArg, context, createArg);
}

// A node of another type is refused before the list is touched; with no list set, the node is
// simply not entered.
KtErrorCode KtDelayNodeFactory::onNodeCreated(KtEventNode* node) {
  auto* delay = ktEventNodeAs<KtDelayNode>(node);
  if (delay == nullptr) return KtErr::kInvalid;
  return list != nullptr ? list->append(delay) : 0;
}

// Takes the pointer out again so that the list does not keep a node that is going away. A node
// absent from the list is an error, while having no list is not.
KtErrorCode KtDelayNodeFactory::onNodeDestroyed(KtEventNode* node) {
  auto* delay = ktEventNodeAs<KtDelayNode>(node);
  if (delay == nullptr) return KtErr::kInvalid;
  if (list == nullptr) return 0;
  return ktRemoveFirst(*list, delay) ? 0 : KtError::setLast(KtErr::kNotFound);
}
