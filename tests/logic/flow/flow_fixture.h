// Flow tests: states that record every call and answer what the test scripted, made by
// factories registered under "Root", "A", "B" and "C".
#pragma once

#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_pool_new.h"
#include "logic/flow/kt_flow_state_machine.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

// Supplies flow state machine tests with states that follow a script. The script is one static
// object, because the states are made by plain factories that get only a pool and have no other
// way to reach the test. States read their answers from it and add their calls as "name:what"; the
// fixture resets it in SetUp(), registers the four factories, and returns the calls of a single
// frame from frame(). Scripted update answers are used up one at a time, so a test queues them
// before the frames that need them.
struct FlowScript {
  // Per state name: what update answers next (consumed; 0 once empty), and whether enter and
  // exit finish at once.
  std::map<std::string, std::vector<int32_t>> updates;
  std::map<std::string, int32_t> enterResult;
  KtErrorCode resolveCode = 0;
  std::vector<std::string> calls;
  int destroyed = 0;
  static FlowScript& get() {
    static FlowScript script;
    return script;
  }
};

class RecordingState : public KtFlowState {
public:
  explicit RecordingState(const char* name) : KtFlowState(name) {}
  ~RecordingState() override { ++FlowScript::get().destroyed; }
  KtErrorCode resolveModules(KtModuleSystem*) override { return FlowScript::get().resolveCode; }
  int32_t enter(double) override {
    record("enter");
    // A state without a scripted answer returns 1 from enter, which is finishing at once; a test
    // scripts another value to keep it entering.
    auto found = FlowScript::get().enterResult.find(getName().c_str());
    return found != FlowScript::get().enterResult.end() ? found->second : 1;
  }
  int32_t update(double) override {
    record("update");
    // The index operator makes an empty list for a name that was never scripted, and an empty list
    // answers 0. A script of {2, 0, 1} answers 2, 0, 1 and then 0 from there on.
    std::vector<int32_t>& next = FlowScript::get().updates[getName().c_str()];
    if (next.empty()) return 0;
    const int32_t id = next.front();
    next.erase(next.begin());
    return id;
  }
  int32_t exit(double) override {
    record("exit");
    return 1;
  }

private:
  void record(const char* what) { FlowScript::get().calls.push_back(std::string(getName().c_str()) + ":" + what); }
};

inline const char* const kFlowNames[] = {"Root", "A", "B", "C"};

// A factory receives only the pool, so the name is fixed at compile time through its index into
// kFlowNames.
template <int I>
KtFlowState* makeRecordingState(KtIAllocPool* pool) {
  return ktPoolNew<RecordingState>(pool, kFlowNames[I]);
}

class FlowTest : public ::testing::Test {
public:
  void SetUp() override {
    FlowScript::get() = FlowScript();
    registerAll(machine);
  }
  // Static, so that tests with a machine of their own, such as the flow module's, can register the
  // same four states.
  static void registerAll(KtFlowStateMachine& into) {
    const KtFlowStateFactory factories[] = {&makeRecordingState<0>, &makeRecordingState<1>, &makeRecordingState<2>,
                                            &makeRecordingState<3>};
    for (int i = 0; i < 4; ++i) ASSERT_EQ(into.registerState(KtInternedName::intern(kFlowNames[i]), factories[i]), 0);
  }
  KtErrorCode load(const std::string& text) { return machine.load(text.data(), static_cast<uint32_t>(text.size())); }
  // The calls of one frame.
  std::vector<std::string> frame() {
    // The calls are cleared first, so the result holds this update alone and nothing from load()
    // or earlier frames.
    FlowScript::get().calls.clear();
    machine.update(0.016);
    return FlowScript::get().calls;
  }
  std::string leaf() const {
    KtFlowState* state = machine.getActiveLeaf();
    return state != nullptr ? state->getName().c_str() : "";
  }

  // The order of these three matters: the machine takes its memory from the pool and the pool lies
  // in the buffer, so destruction runs machine, pool, buffer.
  std::vector<uint8_t> buffer = std::vector<uint8_t>(256 * 1024);
  KtMemoryHeap pool{buffer.data(), static_cast<uint32_t>(buffer.size()), KtPoolParams("VYR_FLOW")};
  KtFlowStateMachine machine{&pool, nullptr};
};
