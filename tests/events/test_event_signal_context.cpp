// Signal propagation through a connection table.
#include "events/kt_event_signal_context.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stands in for a node and logs the inputs it is called with. Its handler is bound to this
// object's address, so a recorder must stay in place while a context can still deliver to it.
struct Recorder {
  std::vector<uint32_t> inputs;
  // Works as a switch: when it is set, the output is fired into the context passed to the handler,
  // not through this pointer.
  KtEventSignalContext* refireInto = nullptr;
  uint32_t refireOutput = 0;
  bool propagateNow = false;  // the handler propagates at once, as a node firing "now" does
  void onInput(KtEventSignalContext* context, uint32_t input) {
    inputs.push_back(input);
    if (refireInto != nullptr) (void)context->fireOutput(&refireOutput);
    if (propagateNow) (void)context->propagate();
  }
  KtEventInputHandler handler() { return KtEventInputHandler::fromMember(this, &Recorder::onInput); }
};

class EventSignalContext : public ::testing::Test {
protected:
  // Both values are static and shared by all contexts. Without this, the limit of 0 set by one
  // test would stop delivery in the tests after it.
  void TearDown() override {
    KtEventSignalContext::s_maxIterations = KtEventSignalContext::kDefaultMaxIterations;
    KtEventSignalContext::s_deliveredSignals = 0;
  }
  KtEventSignalContext context{&KtMemorySystem::getDefault()};
  Recorder recorder;
};

TEST_F(EventSignalContext, OutputReachesItsInputsInTableOrderAndUnboundInputsStillCount) {
  // Output 0 wires to inputs 2, 0, 3; input 3 has no handler.
  static const uint32_t table[] = {3, 2, 0, 3};
  ASSERT_EQ(context.initialise(table, 4), 0);
  // Input 1 gets a handler although nothing is wired to it, so a stray delivery would show up in
  // the log.
  for (uint32_t input : {0u, 1u, 2u}) context.setHandler(input, recorder.handler());
  KtEventSignalContext::s_deliveredSignals = 0;
  const uint32_t out = 0;
  EXPECT_EQ(context.fireOutput(&out), 0);
  EXPECT_EQ(context.propagate(), 0);
  EXPECT_EQ(recorder.inputs, (std::vector<uint32_t>{2, 0}));
  // Inputs 2, 0 and 3: a signal counts when it is delivered, whether or not a handler takes it.
  EXPECT_EQ(KtEventSignalContext::s_deliveredSignals, 3u);
  EXPECT_FALSE(context.isBusy());
}

TEST_F(EventSignalContext, FiringMinusOneOrAnUnconnectedOutputDeliversNothing) {
  // An output id is the index of its count word. Word 0 is an empty list, so the next output is 1,
  // with one connection to input 0.
  static const uint32_t table[] = {0, 1, 0};
  ASSERT_EQ(context.initialise(table, 1), 0);
  context.setHandler(0, recorder.handler());
  EXPECT_EQ(context.fireOutput(-1), 0);
  EXPECT_EQ(context.getQueuedCount(), 0u);
  EXPECT_EQ(context.fireOutput(0), 0);  // its word is 0: no connections
  EXPECT_EQ(context.propagate(), 0);
  EXPECT_TRUE(recorder.inputs.empty());
  EXPECT_EQ(context.fireOutput(1), 0);
  EXPECT_EQ(context.fireOutput(1), 0);  // fired twice, delivered twice
  EXPECT_EQ(context.propagate(), 0);
  EXPECT_EQ(recorder.inputs.size(), 2u);
}

TEST_F(EventSignalContext, ASelfRefiringChainStopsAtTheLimitAndGoesOnNextPropagation) {
  static const uint32_t table[] = {1, 0};
  ASSERT_EQ(context.initialise(table, 1), 0);
  recorder.refireInto = &context;
  context.setHandler(0, recorder.handler());
  ASSERT_EQ(context.fireOutput(0), 0);
  EXPECT_EQ(context.propagate(), 0);
  // Each pass delivers one signal, whose handler queues the next, so the default limit of 2000
  // passes gives 2000 calls. The last refire stays queued for the next call.
  EXPECT_EQ(recorder.inputs.size(), 2000u);
  EXPECT_EQ(context.getQueuedCount(), 1u);
  EXPECT_EQ(context.propagate(), 0);
  EXPECT_EQ(recorder.inputs.size(), 4000u);
}

// Output 0 wired twice to input 0, whose handler fires it again: each pass delivers twice what the
// one before did. The propagation stops at its signal budget, says so and drops the rest.
TEST_F(EventSignalContext, AGraphFanningOutWithoutEndStopsAtTheSignalBudget) {
  static const uint32_t table[] = {2, 0, 0};
  ASSERT_EQ(context.initialise(table, 1), 0);
  recorder.refireInto = &context;
  context.setHandler(0, recorder.handler());
  // Must exist before propagate(), which writes the message it is to catch.
  KtCaptureLog log;
  ASSERT_EQ(context.fireOutput(0), 0);
  EXPECT_EQ(context.propagate(), 0);
  // Passes deliver 2, 4, 8 and so on, 262142 signals after 17 of them, and the next pass would go
  // over the budget. The two bounds leave open whether the stop falls between passes or within
  // one.
  EXPECT_LE(recorder.inputs.size(), KtEventSignalContext::kMaxSignalsPerPropagation);
  EXPECT_GE(recorder.inputs.size(), KtEventSignalContext::kMaxSignalsPerPropagation / 2);
  EXPECT_TRUE(log.contains("event graph: more than 262144 signals in one propagation; the rest dropped")) << log.text();
  // Unlike the pass limit, which keeps the remaining output for later, the signal budget empties
  // the queue.
  EXPECT_EQ(context.getQueuedCount(), 0u);
  const size_t delivered = recorder.inputs.size();
  EXPECT_EQ(context.propagate(), 0);
  EXPECT_EQ(recorder.inputs.size(), delivered) << "nothing was left queued";
  EXPECT_FALSE(context.isBusy());
}

TEST_F(EventSignalContext, LimitZeroDeliversNothing) {
  static const uint32_t table[] = {1, 0};
  ASSERT_EQ(context.initialise(table, 1), 0);
  context.setHandler(0, recorder.handler());
  KtEventSignalContext::s_maxIterations = 0;
  ASSERT_EQ(context.fireOutput(0), 0);
  // With no passes allowed, propagate() still reports success, so a caller cannot tell from its
  // result that nothing was delivered.
  EXPECT_EQ(context.propagate(), 0);
  EXPECT_EQ(context.propagate(), 0);
  EXPECT_TRUE(recorder.inputs.empty());
}

TEST_F(EventSignalContext, ClearDropsQueuedOutputsAndHandlers) {
  static const uint32_t table[] = {1, 0};
  ASSERT_EQ(context.initialise(table, 1), 0);
  context.setHandler(0, recorder.handler());
  ASSERT_EQ(context.fireOutput(0), 0);
  // Takes the handlers away as well as the queue, so the context needs initialise() and its
  // handlers again before it can deliver.
  context.clear();
  EXPECT_EQ(context.getHandlerCount(), 0u);
  EXPECT_EQ(context.fireOutput(0), 0);  // nothing to queue into
  EXPECT_EQ(context.propagate(), 0);
  EXPECT_TRUE(recorder.inputs.empty());
}

TEST_F(EventSignalContext, QueuedOutputsPastTheFirstListSizeAllArriveInOrder) {
  // Outputs 0..2 wire to inputs 0..2; 100 outputs fired before one propagation.
  static const uint32_t table[] = {1, 0, 1, 1, 1, 2};
  ASSERT_EQ(context.initialise(table, 3), 0);
  for (uint32_t input : {0u, 1u, 2u}) context.setHandler(input, recorder.handler());
  std::vector<uint32_t> expected;
  for (uint32_t i = 0; i < 100; ++i) {
    // Each output takes two table words, a count and one input, so the ids are 0, 2 and 4. For i =
    // 5 the output is 4, which reaches input 2.
    const uint32_t output = (i % 3) * 2;
    ASSERT_EQ(context.fireOutput(static_cast<int32_t>(output)), 0);
    expected.push_back(i % 3);
  }
  EXPECT_EQ(context.getQueuedCount(), 100u);
  EXPECT_EQ(context.propagate(), 0);
  EXPECT_EQ(recorder.inputs, expected);
  EXPECT_EQ(context.getQueuedCount(), 0u);
}

TEST_F(EventSignalContext, AListThatCannotGrowAnswers12UntilTheNextPassAndKeepsWhatWasQueued) {
  // The handlers and the two lists take allocations 0 to 2; the first growth is refused.
  KtFailingPool pool(KtMemorySystem::getDefault(), 3);
  KtEventSignalContext failing(&pool);
  static const uint32_t table[] = {1, 0};
  ASSERT_EQ(failing.initialise(table, 1), 0);
  failing.setHandler(0, recorder.handler());
  // Confirms the set-up used exactly three allocations; otherwise the refused one, number 3, would
  // not be the list's first growth.
  ASSERT_EQ(pool.allocationsSeen(), 3);
  uint32_t fired = 0;
  KtErrorCode code = 0;
  // The cap of 1000 ends the loop if the list grows after all; the check on the code then fails.
  while (code == 0 && fired < 1000) {
    code = failing.fireOutput(0);
    if (code == 0) ++fired;
  }
  EXPECT_EQ(code, 12);
  // The refused output is not queued, and those before it are kept.
  EXPECT_EQ(failing.getQueuedCount(), fired);
  // A full list does not ask the pool again before a pass has read it.
  EXPECT_EQ(failing.fireOutput(0), 12);
  // Three from the set-up and one refused growth; the extra fireOutput() added none.
  EXPECT_EQ(pool.allocationsSeen(), 4);
  EXPECT_EQ(failing.propagate(), 0);
  EXPECT_EQ(recorder.inputs.size(), fired);
  recorder.inputs.clear();
  // The next fill grows again.
  for (uint32_t i = 0; i <= fired; ++i) ASSERT_EQ(failing.fireOutput(0), 0) << i;
  EXPECT_EQ(failing.propagate(), 0);
  EXPECT_EQ(recorder.inputs.size(), fired + 1);
  // Called while the context is still alive, so that the pool can be checked for blocks that
  // clear() did not give back.
  failing.clear();
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST_F(EventSignalContext, PropagatingFromAHandlerLeavesItsOutputsToTheRunningPass) {
  // Input 0 refires output 2 and propagates at once; output 2 reaches input 1.
  static const uint32_t table[] = {1, 0, 1, 1};
  ASSERT_EQ(context.initialise(table, 2), 0);
  recorder.refireInto = &context;
  recorder.refireOutput = 2;
  // Makes the handler call propagate() while a propagation is already running on the same context.
  recorder.propagateNow = true;
  Recorder second;
  context.setHandler(0, recorder.handler());
  context.setHandler(1, second.handler());
  ASSERT_EQ(context.fireOutput(0), 0);
  ASSERT_EQ(context.fireOutput(0), 0);
  EXPECT_EQ(context.propagate(), 0);
  // Two firings give two calls. A nested propagate() that read the running list again would add
  // more.
  EXPECT_EQ(recorder.inputs, (std::vector<uint32_t>{0, 0}));
  // Each call on input 0 fired output 2 once. Both firings arrive before the outer propagate()
  // returns.
  EXPECT_EQ(second.inputs, (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(context.getQueuedCount(), 0u);
  EXPECT_FALSE(context.isBusy());
}

} // namespace
