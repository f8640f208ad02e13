// Game pads over the scripted controller framework: the threshold, disconnects, standard and
// extended profiles, late connections, pause requests, and the locked hand-over between threads.
#include "framework/input/device_input_context.h"
#include "framework/input/game_pad_input_handler.h"
#include "framework/input/game_pad_manager.h"
#include "platform/host/kt_game_controller_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Supplies the scripted framework and the context. The handler isn't made in SetUp, because the
// tests differ in whether a pad is connected before or after it starts.
class GamePads : public ::testing::Test {
public:
  void SetUp() override { KtGameControllerHost::install(&framework); }
  void TearDown() override {
    // The handler goes first, while the framework it was started with is still installed.
    handler.reset();
    KtGameControllerHost::install(nullptr);
  }
  GamePadInputHandler& start() {
    handler = std::make_unique<GamePadInputHandler>(&context);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a reference.
    EXPECT_EQ(handler->initialise(), 0);
    return *handler;
  }
  void frame() { ASSERT_EQ(handler->update(1.0f / 30.0f), 0); }

  KtGameControllerHost framework;
  DeviceInputContext context;
  std::unique_ptr<GamePadInputHandler> handler;
};

TEST(GamePadsWithoutFramework, NoManagerAndNeverConnected) {
  KtGameControllerHost::install(nullptr);
  GamePadInputHandler handler(nullptr);
  ASSERT_EQ(handler.initialise(), 0);
  // Having no framework is a normal state and no error: initialise and update return 0, but there
  // is no manager, so users of instance() must check for null.
  EXPECT_EQ(GamePadManager::instance(), nullptr);
  ASSERT_EQ(handler.update(0.0f), 0);
  EXPECT_EQ(handler.getCurrent().connected, 0);
}

TEST_F(GamePads, AButtonAtExactlyTheThresholdIsNotPressed) {
  KtGameController* pad = framework.connect(true);
  start();
  KtGamePadElements e;
  // The comparison is strict: 0.01 stays up and 0.0101 counts as down. Analogue values become
  // plain bits this way, so a half-pressed shoulder at 0.5 is simply pressed.
  e.buttonA = 0.01f;
  e.buttonB = 0.0101f;
  e.dpadLeft = 1.0f;
  e.rightShoulder = 0.5f;
  pad->setElements(e);
  frame();
  EXPECT_EQ(handler->getCurrent().buttons, GamePadState::kButtonB | GamePadState::kDpadLeft | GamePadState::kRightShoulder);
  EXPECT_TRUE(handler->wentDown(GamePadState::kButtonB));
  // Edges come from comparing this frame with the one before. The same values a second time leave
  // the bit set but give no edge.
  frame();
  EXPECT_FALSE(handler->wentDown(GamePadState::kButtonB)) << "held, no new edge";
  pad->setElements(KtGamePadElements{});
  frame();
  EXPECT_TRUE(handler->cameUp(GamePadState::kButtonB));
}

TEST_F(GamePads, AfterADisconnectTheLastValuesStayButConnectedIsZeroNextFrame) {
  KtGameController* pad = framework.connect(true);
  start();
  KtGamePadElements e;
  e.buttonX = 1.0f;
  e.leftStickX = -0.5f;
  e.leftStickY = 0.25f;
  pad->setElements(e);
  frame();
  framework.disconnect(pad);
  EXPECT_EQ(handler->getCurrent().connected, 1) << "the snapshot moves only with the frame";
  // The first frame after the disconnect clears "connected" and nothing else. Code reading buttons
  // or the stick must therefore test "connected" first, or it acts on old values.
  frame();
  EXPECT_EQ(handler->getCurrent().connected, 0);
  EXPECT_EQ(handler->getCurrent().buttons, GamePadState::kButtonX);
  EXPECT_FLOAT_EQ(handler->getCurrent().x, -0.5f);
  EXPECT_FLOAT_EQ(handler->getCurrent().y, 0.25f);
  EXPECT_EQ(handler->getPrevious().connected, 1);
}

TEST_F(GamePads, AStandardProfileSteersByItsDpadBits) {
  KtGameController* pad = framework.connect(false);
  start();
  frame();
  EXPECT_EQ(handler->getCurrent().connected, 1) << "present at start-up";
  EXPECT_EQ(handler->getCurrent().extended, 0u);
  KtGamePadElements e;
  e.dpadRight = 1.0f;
  // The stick is pushed on purpose: a standard profile must leave x and y at zero and report the
  // dpad bit alone.
  e.leftStickX = 1.0f;
  pad->setElements(e);
  frame();
  EXPECT_EQ(handler->getCurrent().buttons, GamePadState::kDpadRight);
  EXPECT_EQ(handler->getCurrent().x, 0.0f);
  EXPECT_EQ(handler->getCurrent().y, 0.0f);
  DeviceInputContext::LeadPlayer lead;
  context.setLeadPlayer(&lead);
  // The context is given the address of the handler's own snapshot, so no copy is made in the
  // test.
  context.setGamePad(&handler->getCurrent());
  EXPECT_EQ(context.getControlScheme(), DeviceInputContext::kGamePad);
}

TEST_F(GamePads, APadConnectedLaterIsUsedButItsPauseIsNotObserved) {
  start();
  frame();
  EXPECT_EQ(handler->getCurrent().connected, 0);
  KtGameController* pad = framework.connect(true);
  KtGamePadElements e;
  e.buttonY = 1.0f;
  e.leftStickX = 0.75f;
  pad->setElements(e);
  // Pressed before the frame, yet never counted: pause is observed for pads found at start-up,
  // while the buttons and stick of a later pad are read as usual.
  pad->pressPause();
  frame();
  EXPECT_EQ(handler->getCurrent().connected, 1);
  EXPECT_EQ(handler->getCurrent().extended, 1u);
  EXPECT_EQ(handler->getCurrent().buttons, GamePadState::kButtonY);
  EXPECT_FLOAT_EQ(handler->getCurrent().x, 0.75f);
  EXPECT_EQ(handler->getPauseRequests(), 0);
}

TEST_F(GamePads, ThePauseButtonOfTheStartUpPadCountsUnlessPauseIsDisabled) {
  // Connected before start, which is what makes its pause button observed.
  KtGameController* pad = framework.connect(true);
  start();
  // Counted at once, without a frame in between, unlike buttons and sticks.
  pad->pressPause();
  EXPECT_EQ(handler->getPauseRequests(), 1);
  context.setPauseDisabled(true);
  pad->pressPause();
  EXPECT_EQ(handler->getPauseRequests(), 1);
}

// The platform writes on its thread while the game copies on another: every copy is one whole
// record, never parts of two.
TEST(GamePadHandOver, EveryCopyIsOneWholeRecord) {
  GamePadStateExchange exchange;
  constexpr uint32_t kWrites = 200000;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (uint32_t k = 1; k <= kWrites; ++k) {
      // Every field follows from k, so a mix of two records shows up as a mismatch. Since 200000
      // is below 2 to the power 24, each k is exact as a float and the comparisons can be exact
      // too.
      GamePadState s;
      s.connected = 1;
      s.buttons = k;
      s.x = static_cast<float>(k);
      s.y = -static_cast<float>(k);
      s.extended = k & 1u;
      exchange.store(s);
    }
    done = true;
  });
  uint32_t torn = 0;
  uint32_t reads = 0;
  uint32_t last = 0;
  // The second condition forces at least one read, even if the writer is done before this loop
  // begins.
  while (!done.load() || reads == 0) {
    const GamePadState s = exchange.load();
    ++reads;
    // The writer starts at 1, so 0 means that nothing has been stored yet.
    if (s.buttons == 0) continue;
    if (s.x != static_cast<float>(s.buttons) || s.y != -static_cast<float>(s.buttons) || s.extended != (s.buttons & 1u))
      ++torn;
    // Equal numbers are fine, as the reader may see one record twice, and skipped numbers are fine
    // too. Going backwards is not.
    if (s.buttons < last) ++torn;  // never older than a record already seen
    last = s.buttons;
  }
  writer.join();
  EXPECT_EQ(torn, 0u);
  // After the join no writer is left, so the exchange must hold the last record written.
  EXPECT_EQ(exchange.load().buttons, kWrites);
}

} // namespace
