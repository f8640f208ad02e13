// Signal propagation through a connection table.
#include "logic/events/kt_event_signal_context.h"

#include "base/core/memory/kt_memory_system.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Feeds small hand-written connection tables to a signal context and checks what comes out of
// propagate(). An output is named by the index of its word in the table; that word is the number
// of connections and the input numbers follow it. fireOutput() only queues, and handlers run when
// propagate() is called. The recorder notes the inputs in the order they arrive and can fire an
// output again from inside its handler, which makes an endless chain.
struct Recorder {
  std::vector<uint32_t> inputs;
  KtEventSignalContext* refireInto = nullptr;
  uint32_t refireOutput = 0;
  void onInput(KtEventSignalContext* context, uint32_t input) {
    inputs.push_back(input);
    if (refireInto != nullptr) (void)context->fireOutput(&refireOutput);
  }
  KtEventInputHandler handler() { return KtEventInputHandler::fromMember(this, &Recorder::onInput); }
};

class EventSignalContext : public ::testing::Test {
protected:
  // Limit and delivery counter are statics shared by all contexts, so they are put back for the
  // next test.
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
  // Input 3 is left without a handler: the recorder hears 2 and 0, while the delivery counter
  // still reaches 3.
  for (uint32_t input : {0u, 1u, 2u}) context.setHandler(input, recorder.handler());
  KtEventSignalContext::s_deliveredSignals = 0;
  const uint32_t out = 0;
  EXPECT_EQ(context.fireOutput(&out), 0);
  EXPECT_EQ(context.propagate(), 0);
  EXPECT_EQ(recorder.inputs, (std::vector<uint32_t>{2, 0}));
  EXPECT_EQ(KtEventSignalContext::s_deliveredSignals, 3u);
  EXPECT_FALSE(context.isBusy());
}

TEST_F(EventSignalContext, FiringMinusOneOrAnUnconnectedOutputDeliversNothing) {
  // Word 0 is an output with no connections; word 1 is an output with one connection, to input 0.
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
  // Each delivery queues output 0 again, so the queue never runs dry by itself. The limit ends the
  // first propagation after 2000 deliveries with one output still queued, and the second starts
  // from that one and reaches 4000.
  recorder.refireInto = &context;
  context.setHandler(0, recorder.handler());
  ASSERT_EQ(context.fireOutput(0), 0);
  EXPECT_EQ(context.propagate(), 0);
  EXPECT_EQ(recorder.inputs.size(), 2000u);
  EXPECT_EQ(context.getQueuedCount(), 1u);
  EXPECT_EQ(context.propagate(), 0);
  EXPECT_EQ(recorder.inputs.size(), 4000u);
}

TEST_F(EventSignalContext, LimitZeroDeliversNothing) {
  static const uint32_t table[] = {1, 0};
  ASSERT_EQ(context.initialise(table, 1), 0);
  context.setHandler(0, recorder.handler());
  KtEventSignalContext::s_maxIterations = 0;
  ASSERT_EQ(context.fireOutput(0), 0);
  EXPECT_EQ(context.propagate(), 0);
  // The second call shows that the queued output is held back again, not merely put off by one
  // propagation.
  EXPECT_EQ(context.propagate(), 0);
  EXPECT_TRUE(recorder.inputs.empty());
}

TEST_F(EventSignalContext, ClearDropsQueuedOutputsAndHandlers) {
  static const uint32_t table[] = {1, 0};
  ASSERT_EQ(context.initialise(table, 1), 0);
  context.setHandler(0, recorder.handler());
  ASSERT_EQ(context.fireOutput(0), 0);
  // Called with an output still queued; the later propagate() delivers nothing, so the queue was
  // dropped along with the handlers.
  context.clear();
  EXPECT_EQ(context.getHandlerCount(), 0u);
  EXPECT_EQ(context.fireOutput(0), 0);  // nothing to queue into
  EXPECT_EQ(context.propagate(), 0);
  EXPECT_TRUE(recorder.inputs.empty());
}

} // namespace
