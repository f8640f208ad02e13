// The UI system's core: its factory registries (codes, refusals, ownership, readers beside a
// writer), the UI events, initialise and shutdown with their failures and the lifecycle flag.
#include "ui/kt_ui_system.h"
#include "kt_test_ui_services.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
constexpr uint32_t code(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}

template <uint32_t Code>
struct Node : KtUINode {
  explicit Node(KtIUIServices*) : KtUINode(Code) {}
};
using Label = KtComponentPool<Node<code("UILB")>>;
using Button = KtComponentPool<Node<code("UIBT")>>;

struct Element : KtUIElementBase {
  explicit Element(KtIUIServices*) {}
};
using ElementPool = KtComponentPool<Element, KtUIElementFactory>;

class UISystemTest : public ::testing::Test {
protected:
  ~UISystemTest() override {
    ui.reset();
    EXPECT_TRUE(ktPoolIsEmpty(pool));
  }
  void start() {
    ui = std::make_unique<KtUISystem>(&services, &pool, &pool);
    ASSERT_EQ(ui->initialise(nullptr, nullptr), 0);
  }
  // Factories are built in UI pool memory, as the game builds them.
  template <class Pool>
  Pool* make(uint32_t typeCode) {
    return ktPoolNew<Pool>(&pool, &services, typeCode, 2u);
  }
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtTestUIServices services{&pool};
  // Refusals are armed on the gate, so the pool's counts stay whole.
  KtFailingPool gate{static_cast<KtIAllocPool&>(pool)};
  KtTestUIServices gated{&gate};
  std::unique_ptr<KtUISystem> ui;
};

struct Counter {
  int calls = 0;
  void hear(void*) { ++calls; }
};
} // namespace

TEST_F(UISystemTest, RegistriesAnswerByCodeAndRecordWhatTheyRefuse) {
  start();
  KtUINodeFactoryRegistry& nodes = *ui->getNodeFactories();
  Label* label = make<Label>(code("UILB"));
  Button* button = make<Button>(code("UIBT"));
  Button* again = make<Button>(code("UIBT"));
  Label* zero = make<Label>(0);
  const struct {
    const char* what;
    std::function<KtErrorCode()> run;
    KtErrorCode answer;
    KtErrorCode recorded;
  } cases[] = {
      {"a first registration", [&] { return nodes.registerFactory(button); }, 0, 0},
      {"a second one for the code", [&] { return nodes.registerFactory(again); }, KtErr::kAlreadyStarted, 37},
      {"no factory", [&] { return nodes.registerFactory(nullptr); }, KtErr::kInvalid, 22},
      {"code 0", [&] { return nodes.registerFactory(zero); }, KtErr::kInvalid, 22},
      {"the label", [&] { return nodes.registerFactory(label); }, 0, 0},
      {"unregistering what is not held", [&] { return nodes.unregisterFactory(again); }, KtErr::kNoSuchEntry, 3},
      {"unregistering null", [&] { return nodes.unregisterFactory(nullptr); }, KtErr::kMissingObject, 14},
  };
  for (const auto& c : cases) {
    KtErrorScope scope;
    EXPECT_EQ(c.run(), c.answer) << c.what;
    EXPECT_EQ(scope.code, c.recorded) << c.what;
  }
  EXPECT_EQ(nodes.findFactory(code("UIBT")), button) << "the first stays registered";
  {
    KtErrorScope scope;
    EXPECT_EQ(nodes.findFactory(code("NONE")), nullptr);
    EXPECT_EQ(scope.code, 17);
  }
  KtUINode* stand = ui->createNode(code("NONE"));
  ASSERT_NE(stand, nullptr);
  EXPECT_EQ(stand->getNodeType(), code("UILB")) << "an unknown type gets a label";
  label->destroy(stand);
  ktPoolDelete(&pool, again);
  ktPoolDelete(&pool, zero);
  // The label and the button are still registered: shutdown destroys them (the pool check
  // of the fixture shows it).
}

TEST_F(UISystemTest, CreateNodeWithoutALabelAndElementsByTypeId) {
  start();
  EXPECT_EQ(ui->createNode(code("NONE")), nullptr) << "neither the type nor a label";
  ElementPool* text = make<ElementPool>(0x0F52786Fu);
  ASSERT_EQ(ui->getElementFactories()->registerFactory(text), 0);
  KtUIElementBase* element = ui->createElement(0x0F52786Fu);
  ASSERT_NE(element, nullptr);
  text->destroy(element);
  EXPECT_EQ(ui->createElement(0x0F4F70A5u), nullptr);
}

TEST_F(UISystemTest, FindsOnSeveralThreadsBesideARegisteringThreadStayConsistent) {
  start();
  KtUINodeFactoryRegistry& nodes = *ui->getNodeFactories();
  Label* label = make<Label>(code("UILB"));
  ASSERT_EQ(nodes.registerFactory(label), 0);
  constexpr uint32_t kCodes = 64;
  std::vector<Button*> buttons;
  for (uint32_t i = 0; i < kCodes; ++i) buttons.push_back(make<Button>(0x1000u + i));
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      while (!done.load()) {
        if (nodes.findFactory(code("UILB")) != label) ++wrong;
        for (uint32_t i = 0; i < kCodes; ++i) {
          KtUINodeFactory* found = nodes.findFactory(0x1000u + i);
          if (found != nullptr && found != buttons[i]) ++wrong;  // absent or its own, never another
        }
      }
    });
  for (Button* b : buttons) ASSERT_EQ(nodes.registerFactory(b), 0);
  for (int round = 0; round < 20; ++round) {
    for (Button* b : buttons) ASSERT_EQ(nodes.unregisterFactory(b), 0);
    for (Button* b : buttons) ASSERT_EQ(nodes.registerFactory(b), 0);
  }
  done.store(true);
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(nodes.count(), kCodes + 1);
}

TEST_F(UISystemTest, EventsKeepEveryAddedHandlerAndRemoveOneAtATime) {
  start();
  Counter a;
  Counter b;
  const auto hearA = KtUISystem::EventHandler::fromMember(&a, &Counter::hear);
  const auto hearB = KtUISystem::EventHandler::fromMember(&b, &Counter::hear);
  ASSERT_EQ(ui->addEventHandler("RaceFinished", hearA), 0);
  ASSERT_EQ(ui->addEventHandler("RaceFinished", hearA), 0);
  ASSERT_EQ(ui->addEventHandler("BootComplete", hearB), 0);
  EXPECT_EQ(ui->sendEvent("RaceFinished"), 2u);
  EXPECT_EQ(a.calls, 2) << "added twice, called twice";
  EXPECT_EQ(ui->removeEventHandler("RaceFinished", hearA), 0);
  EXPECT_EQ(ui->sendEvent("RaceFinished"), 1u) << "one removal leaves one";
  {
    KtErrorScope scope;
    EXPECT_EQ(ui->removeEventHandler("NeverAdded", hearA), KtErr::kFailed);
    EXPECT_EQ(scope.code, 88);
  }
  {
    KtErrorScope scope;
    EXPECT_EQ(ui->removeEventHandler("BootComplete", hearA), 0);
    EXPECT_EQ(scope.code, 2) << "a handler that is not there is recorded";
  }
  ASSERT_EQ(ui->removeEventHandler("BootComplete", hearB), 0);
  ASSERT_NE(ui->findHandlers("BootComplete"), nullptr) << "the emptied event stays";
  EXPECT_EQ(ui->findHandlers("BootComplete")->count(), 0u);
  // Names agreeing in their first 31 characters are one event.
  const char* longA = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234-first";
  const char* longB = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234-second";
  ASSERT_EQ(ui->addEventHandler(longA, hearB), 0);
  EXPECT_EQ(ui->sendEvent(longB), 1u);
}

TEST_F(UISystemTest, AnAllocationRefusedDuringInitialiseAnswers12AndShutdownFreesWhatWasBuilt) {
  int64_t refusals = 0;
  for (int64_t n = 0;; ++n) {
    {
      KtUISystem system(&gated, &gate, &gate);
      gate.failAt(n);
      const KtErrorCode code = system.initialise(nullptr, nullptr);
      const bool injected = gate.injected();
      gate.failAt(KtFailingPool::kNever);
      if (!injected && code == 0) break;
      // A registry's first bucket table is made again by its first insert: that refusal is survived.
      EXPECT_TRUE(code == KtErr::kNoMemory || code == 0) << "allocation " << n << ": " << code;
      refusals += code == KtErr::kNoMemory ? 1 : 0;
    }
    EXPECT_TRUE(ktPoolIsEmpty(pool)) << "allocation " << n;
    ASSERT_LT(n, 100);
  }
  EXPECT_GT(refusals, 2);
}

namespace {
// A factory that counts its destruction.
struct CountedFactory final : KtUINodeFactory {
  using KtUINodeFactory::KtUINodeFactory;
  ~CountedFactory() override { ++destroyed; }
  KtUINode* create() override { return nullptr; }
  void destroy(KtUINode*) override {}
  int32_t getLiveCount() override { return 0; }
  uint32_t getObjectSize() override { return 0; }
  static inline int destroyed = 0;
};
} // namespace

TEST_F(UISystemTest, ShutdownDestroysEveryRegisteredFactoryAndIsHarmlessTwice) {
  start();
  CountedFactory::destroyed = 0;
  for (uint32_t c : {code("GAM1"), code("GAM2"), code("UILB")})
    ASSERT_EQ(ui->getNodeFactories()->registerFactory(ktPoolNew<CountedFactory>(&pool, &services, c)), 0);
  ASSERT_EQ(ui->getElementFactories()->registerFactory(make<ElementPool>(0x0F4E9016u)), 0);
  Counter a;
  ASSERT_EQ(ui->addEventHandler("Pause", KtUISystem::EventHandler::fromMember(&a, &Counter::hear)), 0);
  ui->shutdown();
  EXPECT_EQ(CountedFactory::destroyed, 3) << "the game's factories too";
  EXPECT_EQ(ui->getNodeFactories(), nullptr);
  EXPECT_EQ(ui->sendEvent("Pause"), 0u) << "the events went first";
  ui->shutdown();
  EXPECT_EQ(CountedFactory::destroyed, 3);
}

TEST_F(UISystemTest, LifecycleCodesMoveOnlyTheInactiveFlag) {
  start();
  EXPECT_FLOAT_EQ(ui->getAssetProcessingBudget(), 15.0f);
  const struct {
    int32_t code;
    bool inactive;
  } steps[] = {{1, true}, {2, true}, {0, false}, {3, false}, {1, true}, {0, false}};
  for (const auto& s : steps) {
    ui->onLifecycleEvent(s.code);
    EXPECT_EQ(ui->isApplicationInactive(), s.inactive) << "code " << s.code;
    EXPECT_NE(ui->getNodeFactories(), nullptr);
  }
}
