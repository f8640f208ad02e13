// The engine's logic nodes in graphs: a source probe fires inputs of one node, whose outputs are
// wired to a probe that records them; variables named after the node's data ports hold its values.
#include "logic/events/kt_event_test_nodes.h"

#include "base/time/kt_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Runs logic nodes through small graphs and compares the outputs fired and the values left in
// graph variables. Most nodes are covered by table rows handed to run, which builds a fresh
// registry and graph, fires the inputs one by one, propagates after each and then checks what the
// probe heard. Nodes that need more, such as ticks, restarts, a seeded generator or odd byte
// offsets, have tests that build their graph by hand. The probe's record is static and is cleared
// when a registry is constructed, so each graph needs its own registry made before anything fires.
struct Var {
  std::string name, type, value;
};

// The tables fill this by position, so a change in the order of the fields means changing every
// row. Names in after must also stand in vars, since run compares only variables it finds there.
struct NodeCase {
  const char* what;
  const char* cls;
  std::vector<Var> vars;             // each bound to the data port of its name
  std::vector<std::string> inputs;   // fired one after another, each followed by a propagation
  std::vector<std::string> outputs;  // wired to the recording probe
  std::vector<std::string> fired;    // what the probe hears, in order
  std::vector<std::pair<std::string, std::string>> after;  // variable and its value as text
};

// Reads a variable back in the form it was declared with.
std::string valueOf(KtTestEventGraph& g, const KtEventGraphBuilder& b, const Var& v) {
  // Points into the graph's data block, where a variable need not be aligned for its type; hence
  // the memcpy below instead of a cast.
  const uint8_t* at = g.data(b.variableOffset(v.name));
  if (v.type == "float") {
    float f;
    std::memcpy(&f, at, 4);
    char text[32];
    // %g drops trailing zeros, so expected values are written in their short form: 3 rather than
    // 3.0, and 0.25 as it stands.
    std::snprintf(text, sizeof(text), "%g", f);
    return text;
  }
  // A bool takes one byte, so reading four would mix in its neighbours. Types other than float and
  // bool fall through and are read as a 32-bit int.
  if (v.type == "bool") return std::to_string(int(*at));
  int32_t i;
  std::memcpy(&i, at, 4);
  return std::to_string(i);
}

// An ASSERT that fails here returns from this function only, so the remaining rows of a table
// still run; the trace names the row that failed.
void run(const NodeCase& c) {
  SCOPED_TRACE(c.what);
  KtEventTestRegistry r;
  ASSERT_EQ(r.code, 0);
  KtEventGraphBuilder b;
  for (const Var& v : c.vars) ASSERT_GE(b.variable(v.name, v.type, v.value), 0);
  b.node("src", "Probe");
  b.node("n", c.cls);
  b.node("probe", "Probe");
  // Port and variable share one name. A port left out of vars stays unbound, which is how rows
  // such as "CompareInt without B" are made.
  for (const Var& v : c.vars) b.data("n", v.name, v.name);
  // Wires each distinct input once, at its first appearance: the search covers only the names
  // before i and gives back position i when none matches. In the first Gate row "In" stands at 0,
  // 2 and 7 and is wired at 0 alone, while the loop further down still fires it three times.
  for (size_t i = 0; i < c.inputs.size(); ++i)
    if (std::find(c.inputs.begin(), c.inputs.begin() + long(i), c.inputs[i]) == c.inputs.begin() + long(i))
      b.wire("src", c.inputs[i], "n", c.inputs[i]);
  for (const std::string& out : c.outputs) b.wire("n", out, "probe", out);
  KtTestEventGraph g(b, &r.registry, r.manager);
  ASSERT_EQ(g.code, 0);
  ASSERT_NE(g.instance, nullptr);
  // Propagating after every firing lets the node finish one input before the next arrives, so rows
  // can rely on state left by earlier inputs.
  for (const std::string& in : c.inputs) {
    ASSERT_EQ(g.instance->getContext().fireOutput(b.outputId("src", in)), 0);
    ASSERT_EQ(g.propagate(), 0);
  }
  // Compares order as well as content, and an empty list demands that no wired output fired.
  EXPECT_EQ(KtProbeNode::heard, c.fired);
  for (const auto& [name, expected] : c.after)
    for (const Var& v : c.vars) {
      if (v.name != name) continue;
      EXPECT_EQ(valueOf(g, b, v), expected) << name;
    }
}

// Wires all six outputs, so a row also proves that the comparisons which do not hold stay silent.
const std::vector<std::string> kCompare = {"A==B", "A!=B", "A>B", "A<B", "A>=B", "A<=B"};

// Expected outputs stand in the order the node fires them, not the order of wiring: BooleanLogic 1
// 0 wires XOR before NAND but hears NAND first. The float tolerance bears on equality only, so 1
// against 1.0005 gives both "A==B" and "A<B". Halves round away from zero, -2.5 to -3 and 2.5 to
// 3. Integer division truncates toward zero: -7 / 2 is -3 with remainder -1, as -3 * 2 - 1 = -7.
TEST(EventLogicNodes, EachMemberAsTheTableSays) {
  // Rows for a zero divisor expect no "Out" and an untouched Result, which is why Result starts at
  // a value such as 5 or 9 that cannot be mistaken for an answer. In the first Gate row four
  // inputs pass: the first "In", because the gate starts open even though IsOpen reads 0, then
  // "Force in", "Open and in" and the second "In and close", which shuts it again before the last
  // "In".
  const NodeCase cases[] = {
      {"CompareInt 2 2", "CompareInt", {{"A", "int", "2"}, {"B", "int", "2"}}, {"In"}, kCompare,
       {"A==B", "A>=B", "A<=B"}, {}},
      {"CompareInt 1 2", "CompareInt", {{"A", "int", "1"}, {"B", "int", "2"}}, {"In"}, kCompare,
       {"A!=B", "A<B", "A<=B"}, {}},
      {"CompareInt 3 -2", "CompareInt", {{"A", "int", "3"}, {"B", "int", "-2"}}, {"In"}, kCompare,
       {"A!=B", "A>B", "A>=B"}, {}},
      {"CompareInt without B", "CompareInt", {{"A", "int", "3"}}, {"In"}, kCompare, {}, {}},
      {"CompareFloat within the tolerance", "CompareFloat", {{"A", "float", "1"}, {"B", "float", "1.0005"}}, {"In"},
       {"A==B", "A!=B", "A>B", "A<B"}, {"A==B", "A<B"}, {}},
      {"FloatToInt -2.5", "FloatToInt",
       {{"Input", "float", "-2.5"}, {"OutputRound", "int", "0"}, {"OutputFloor", "int", "0"}, {"OutputCeil", "int", "0"}},
       {"In"}, {"Out"}, {"Out"}, {{"OutputRound", "-3"}, {"OutputFloor", "-3"}, {"OutputCeil", "-2"}}},
      {"FloatToInt 2.5", "FloatToInt",
       {{"Input", "float", "2.5"}, {"OutputRound", "int", "0"}, {"OutputFloor", "int", "0"}, {"OutputCeil", "int", "0"}},
       {"In"}, {"Out"}, {"Out"}, {{"OutputRound", "3"}, {"OutputFloor", "2"}, {"OutputCeil", "3"}}},
      {"IntToFloat", "IntToFloat", {{"Input", "int", "-7"}, {"Output", "float", "0"}}, {"In"}, {"Out"}, {"Out"},
       {{"Output", "-7"}}},
      {"DivideInt -7 / 2", "DivideInt",
       {{"A", "int", "-7"}, {"B", "int", "2"}, {"Result", "int", "0"}, {"Remainder", "int", "0"}}, {"In"}, {"Out"},
       {"Out"}, {{"Result", "-3"}, {"Remainder", "-1"}}},
      {"DivideInt by 0", "DivideInt", {{"A", "int", "-7"}, {"B", "int", "0"}, {"Result", "int", "5"}}, {"In"},
       {"Out"}, {}, {{"Result", "5"}}},
      {"DivideInt INT_MIN / -1 wraps", "DivideInt",
       {{"A", "int", "-2147483648"}, {"B", "int", "-1"}, {"Result", "int", "0"}, {"Remainder", "int", "7"}}, {"In"},
       {"Out"}, {"Out"}, {{"Result", "-2147483648"}, {"Remainder", "0"}}},
      {"AddInt wraps", "AddInt", {{"A", "int", "2147483647"}, {"B", "int", "1"}, {"Result", "int", "0"}}, {"In"},
       {"Out"}, {"Out"}, {{"Result", "-2147483648"}}},
      {"SubtractInt", "SubtractInt", {{"A", "int", "3"}, {"B", "int", "5"}, {"Result", "int", "0"}}, {"In"}, {"Out"},
       {"Out"}, {{"Result", "-2"}}},
      {"MultiplyInt", "MultiplyInt", {{"A", "int", "-3"}, {"B", "int", "5"}, {"Result", "int", "0"}}, {"In"},
       {"Out"}, {"Out"}, {{"Result", "-15"}}},
      {"AddInt without Result", "AddInt", {{"A", "int", "1"}, {"B", "int", "1"}}, {"In"}, {"Out"}, {}, {}},
      {"AddFloat", "AddFloat", {{"A", "float", "1.5"}, {"B", "float", "2"}, {"Result", "float", "0"}}, {"In"},
       {"Out"}, {"Out"}, {{"Result", "3.5"}}},
      {"SubtractFloat", "SubtractFloat", {{"A", "float", "1.5"}, {"B", "float", "2"}, {"Result", "float", "0"}},
       {"In"}, {"Out"}, {"Out"}, {{"Result", "-0.5"}}},
      {"MultiplyFloat", "MultiplyFloat", {{"A", "float", "1.5"}, {"B", "float", "2"}, {"Result", "float", "0"}},
       {"In"}, {"Out"}, {"Out"}, {{"Result", "3"}}},
      {"DivideFloat", "DivideFloat", {{"A", "float", "1"}, {"B", "float", "4"}, {"Result", "float", "0"}}, {"In"},
       {"Out"}, {"Out"}, {{"Result", "0.25"}}},
      {"DivideFloat by 0", "DivideFloat", {{"A", "float", "1"}, {"B", "float", "0"}, {"Result", "float", "9"}},
       {"In"}, {"Out"}, {}, {{"Result", "9"}}},
      {"If true", "If", {{"Value", "bool", "1"}}, {"In"}, {"True", "False"}, {"True"}, {}},
      {"If false", "If", {{"Value", "bool", "0"}}, {"In"}, {"True", "False"}, {"False"}, {}},
      {"Not", "Not", {{"Value", "bool", "1"}, {"Result", "bool", "1"}}, {"In"}, {"Out"}, {"Out"}, {{"Result", "0"}}},
      {"BooleanLogic 0 0", "BooleanLogic", {{"A", "bool", "0"}, {"B", "bool", "0"}}, {"In"},
       {"A OR B", "A AND B", "A XOR B", "A NAND B"}, {"A NAND B"}, {}},
      {"BooleanLogic 1 1", "BooleanLogic", {{"A", "bool", "1"}, {"B", "bool", "1"}}, {"In"},
       {"A OR B", "A AND B", "A XOR B", "A NAND B"}, {"A OR B", "A AND B"}, {}},
      {"BooleanLogic 1 0", "BooleanLogic", {{"A", "bool", "1"}, {"B", "bool", "0"}}, {"In"},
       {"A OR B", "A AND B", "A XOR B", "A NAND B"}, {"A OR B", "A NAND B", "A XOR B"}, {}},
      {"SetInt", "SetInt", {{"Source", "int", "42"}, {"Destination", "int", "0"}}, {"In"}, {"Out"}, {"Out"},
       {{"Destination", "42"}}},
      {"SetFloat", "SetFloat", {{"Source", "float", "0.5"}, {"Destination", "float", "0"}}, {"In"}, {"Out"}, {"Out"},
       {{"Destination", "0.5"}}},
      {"SetBool", "SetBool", {{"Source", "bool", "1"}, {"Destination", "bool", "0"}}, {"In"}, {"Out"}, {"Out"},
       {{"Destination", "1"}}},
      {"Gate: In and close on a closed gate does nothing, Force in passes", "Gate", {{"IsOpen", "bool", "0"}},
       {"In", "Close", "In", "In and close", "Force in", "Open and in", "In and close", "In"}, {"Out"},
       {"Out", "Out", "Out", "Out"}, {{"IsOpen", "0"}}},
      {"Gate: bind leaves IsOpen as the variable says", "Gate", {{"IsOpen", "bool", "0"}}, {"In"}, {"Out"}, {"Out"},
       {{"IsOpen", "0"}}},
      {"RandomFloat Min = Max", "RandomFloat", {{"Min", "float", "2.5"}, {"Max", "float", "2.5"}, {"Value", "float", "0"}},
       {"Generate"}, {"Out"}, {"Out"}, {{"Value", "2.5"}}},
      {"DebugInt", "DebugInt", {{"Value", "int", "3"}}, {"In"}, {"Out"}, {"Out"}, {}},
      {"DebugFloat", "DebugFloat", {}, {"In"}, {"Out"}, {"Out"}, {}},
      {"DebugString", "DebugString", {}, {"In"}, {"Out"}, {"Out"}, {}},
      {"RandomInt Min = Max", "RandomInt", {{"Min", "int", "5"}, {"Max", "int", "5"}, {"Value", "int", "0"}},
       {"Generate", "Generate"}, {"Out"}, {"Out", "Out"}, {{"Value", "5"}}},
  };
  for (const NodeCase& c : cases) run(c);
}

// Output 1 is deliberately not wired: selecting it falls in the gap between 0 and 2 and must fire
// nothing, just like -1 below the range and 3 above it.
TEST(EventLogicNodes, SelectFiresTheNumberedOutputOnly) {
  struct {
    const char* selection;
    std::vector<std::string> fired;
  } cases[] = {{"0", {"Out0"}}, {"1", {}}, {"2", {"Out2"}}, {"-1", {}}, {"3", {}}};
  for (const auto& c : cases)
    run(NodeCase{c.selection, "Select", {{"Selection", "int", c.selection}}, {"In"}, {"Out0", "Out2"}, c.fired, {}});
}

// The names fail in turn for no number, no digits, trailing text, a negative number, and 256
// written in decimal and in hexadecimal. Any of them must stop the whole graph from being created,
// so the manager counts none.
TEST(EventLogicNodes, SelectRefusesMalformedAndOversizedOutputNames) {
  for (const char* name : {"Out", "Outx", "Out2x", "Out-1", "Out256", "Out0x100"}) {
    SCOPED_TRACE(name);
    KtEventTestRegistry r;
    KtEventGraphBuilder b;
    b.variable("Selection", "int", "0");
    b.node("n", "Select");
    b.node("probe", "Probe");
    b.data("n", "Selection", "Selection");
    b.wire("n", name, "probe", "In");
    KtTestEventGraph g(b, &r.registry, r.manager);
    EXPECT_EQ(g.instance, nullptr);
    EXPECT_EQ(r.manager.count(), 0u);
  }
  KtEventTestRegistry r;
  KtEventGraphBuilder b;
  b.node("n", "Select");
  b.node("probe", "Probe");
  b.wire("n", "Out0xff", "probe", "In");  // base 0: hexadecimal 255, the largest
  KtTestEventGraph g(b, &r.registry, r.manager);
  ASSERT_NE(g.instance, nullptr);
  // Node 0 is "n", the first one added, which the cast depends on. The table is sized by the
  // highest output number plus one, 255 + 1, although a single output is wired.
  EXPECT_EQ(static_cast<KtSelectionNode*>(g.instance->getNode(0))->getTableSize(), 256u);
}

// With MaxCount 3, ten "In" give three "Out" and the other seven are blocked. "Reset" fires
// nothing but lets the next "In" through.
TEST(EventLogicNodes, CounterGatePassesItsMaximumThenWaitsForReset) {
  struct {
    const char* what;
    std::vector<Var> vars;
    int ins;
    size_t passed;
  } cases[] = {
      {"MaxCount unbound: 100", {{"Count", "int", "0"}}, 150, 100},
      {"MaxCount 3", {{"Count", "int", "0"}, {"MaxCount", "int", "3"}}, 10, 3},
      {"a negative MaxCount never blocks", {{"Count", "int", "0"}, {"MaxCount", "int", "-1"}}, 150, 150},
  };
  for (const auto& c : cases) {
    NodeCase n{c.what, "CounterGate", c.vars, {}, {"Out"}, {}, {}};
    n.inputs.assign(size_t(c.ins), "In");
    n.inputs.push_back("Reset");
    n.inputs.push_back("In");
    n.inputs.push_back("Force in");
    // The two extra are the "In" after "Reset" and the "Force in".
    n.fired.assign(c.passed + 2, "Out");
    // Reset brings the count to 0 and the following "In" to 1; "Force in" passes without being
    // counted.
    n.after = {{"Count", "1"}};
    run(n);
  }
}

TEST(EventLogicNodes, RandomIntDrawsAGoldenSequenceFromTheSharedSeed) {
  // The generator is shared by all RandomInt nodes and other tests draw from it, so it must be
  // seeded before the first draw here for the sequence to be repeatable.
  KtRandomIntNode::generator().seed(KtRandom::kDefaultSeed);
  KtEventTestRegistry r;
  KtEventGraphBuilder b;
  b.variable("Min", "int", "0");
  b.variable("Max", "int", "10");
  // Starts outside the range 0 to 10, so a draw that was never written would show up as -1.
  b.variable("Value", "int", "-1");
  b.node("src", "Probe");
  b.node("n", "RandomInt");
  for (const char* port : {"Min", "Max", "Value"}) b.data("n", port, port);
  b.wire("src", "Generate", "n", "Generate");
  KtTestEventGraph g(b, &r.registry, r.manager);
  ASSERT_NE(g.instance, nullptr);
  std::vector<int32_t> drawn;
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(g.instance->getContext().fireOutput(b.outputId("src", "Generate")), 0);
    ASSERT_EQ(g.propagate(), 0);
    int32_t v;
    std::memcpy(&v, g.data(b.variableOffset("Value")), 4);
    drawn.push_back(v);
  }
  // Pins both the generator and the way its numbers are mapped onto Min to Max; a change in either
  // alters this list.
  EXPECT_EQ(drawn, (std::vector<int32_t>{8, 3, 5, 4, 7, 6, 9, 3, 6, 4}));
}

TEST(EventLogicNodes, DataPortsAtAnyByteOffsetReadAndWrite) {
  KtEventTestRegistry r;
  KtEventGraphBuilder b;
  // Bytes 1-4 hold A = 5, 5-8 B = 7; the result goes to 9-12 (the id's text is two 64-bit
  // numbers, the first byte lowest).
  b.variable("blob", "objectid", "00000700000005000000000000000000");
  b.node("src", "Probe");
  b.node("n", "AddInt");
  // Binds by raw offset into the graph's data. The blob is the only variable and so starts at 0; B
  // crosses from its first 64-bit half into the second, and none of the three ports sits on a
  // multiple of four.
  b.dataAt("n", "A", 1);
  b.dataAt("n", "B", 5);
  b.dataAt("n", "Result", 9);
  b.wire("src", "In", "n", "In");
  KtTestEventGraph g(b, &r.registry, r.manager);
  ASSERT_NE(g.instance, nullptr);
  ASSERT_EQ(g.instance->getContext().fireOutput(b.outputId("src", "In")), 0);
  ASSERT_EQ(g.propagate(), 0);
  int32_t result = 0;
  std::memcpy(&result, g.data(9), 4);
  EXPECT_EQ(result, 12);
}

TEST(EventLogicNodes, DelayFiresOnTheTickThatUsesItUp) {
  KtEventTestRegistry r;
  KtEventGraphBuilder b;
  b.variable("Delay", "float", "0");
  b.node("src", "Probe");
  b.node("n", "Delay");
  b.node("probe", "Probe");
  b.data("n", "Delay", "Delay");
  b.wire("src", "In", "n", "In");
  b.wire("n", "Out", "probe", "Out");
  KtTestEventGraph g(b, &r.registry, r.manager);
  ASSERT_NE(g.instance, nullptr);
  // The node enters itself in the list given to the registry, which is how the test gets at it to
  // tick it.
  ASSERT_EQ(r.delays.count(), 1u);
  KtDelayNode* delay = r.delays[0];
  // Two "In" in one frame with Delay 0: two timers, both out on the next tick, delivered by the
  // propagation after it.
  ASSERT_EQ(g.instance->getContext().fireOutput(b.outputId("src", "In")), 0);
  ASSERT_EQ(g.instance->getContext().fireOutput(b.outputId("src", "In")), 0);
  ASSERT_EQ(g.propagate(), 0);
  EXPECT_EQ(delay->getTimerCount(), 2u);
  EXPECT_TRUE(KtProbeNode::heard.empty());
  // Even a tick of no length uses up a delay of 0, but it only queues the outputs; the probe hears
  // them after the propagation.
  delay->tick(0.0f);
  EXPECT_EQ(delay->getTimerCount(), 0u);
  ASSERT_EQ(g.propagate(), 0);
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"Out", "Out"}));
  // 0.5 s runs out on the tick that passes it.
  const float half = 0.5f;
  // Overwrites the variable in place, so the bound port sees the new length without the graph
  // being rebuilt.
  std::memcpy(g.data(b.variableOffset("Delay")), &half, 4);
  ASSERT_EQ(g.instance->getContext().fireOutput(b.outputId("src", "In")), 0);
  ASSERT_EQ(g.propagate(), 0);
  delay->tick(0.25f);
  EXPECT_EQ(delay->getTimerCount(), 1u);
  // 0.25 and 0.5 are exact in binary, so the second tick lands on the end with no rounding error.
  delay->tick(0.25f);
  EXPECT_EQ(delay->getTimerCount(), 0u);
  // Restarting drops running timers and makes the node again.
  ASSERT_EQ(g.instance->getContext().fireOutput(b.outputId("src", "In")), 0);
  ASSERT_EQ(g.propagate(), 0);
  ASSERT_EQ(r.manager.restartAll(), 0);
  // One entry, not two: the old node has left the list and the new one has joined. The pointer
  // delay belongs to the old node, so the check goes through the list.
  ASSERT_EQ(r.delays.count(), 1u);
  EXPECT_EQ(r.delays[0]->getTimerCount(), 0u);
}

TEST(EventLogicNodes, WorldStartFiresOnTheFirstPropagation) {
  KtEventTestRegistry r;
  KtEventGraphBuilder b;
  b.node("start", "WorldStart");
  b.node("probe", "Probe");
  b.wire("start", "Started", "probe", "Started");
  KtTestEventGraph g(b, &r.registry, r.manager);
  ASSERT_NE(g.instance, nullptr);
  // Creating the graph is not enough for the signal to arrive, and no input is fired by the test:
  // the start node supplies it by itself.
  EXPECT_TRUE(KtProbeNode::heard.empty());
  ASSERT_EQ(g.propagate(), 0);
  EXPECT_EQ(KtProbeNode::heard, (std::vector<std::string>{"Started"}));
  ASSERT_EQ(r.manager.restartAll(), 0);
  ASSERT_EQ(r.manager.propagateAll(), 0);
  // The restarted graph fires "Started" once more; restarting does not clear the probe's record,
  // so the total is 1 + 1.
  EXPECT_EQ(KtProbeNode::heard.size(), 2u);
}

} // namespace
