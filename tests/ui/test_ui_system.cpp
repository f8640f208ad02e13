// The UI system's core: its factory registries (codes, refusals, ownership, readers beside a
// writer), the UI events, initialise and shutdown with their failures, the lifecycle flag, and
// the signal router it owns over the sample map's UI heap.
#include "ui/kt_ui_system.h"
#include "kt_test_ui_properties.h"
#include "kt_test_ui_services.h"

#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/text/kt_hash.h"
#include "base/xml/kt_xml_reader.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "support/kt_value_package_writer.h"
#include "ui/kt_ui_data_binding.h"
#include "ui/kt_ui_marshal.h"
#include "ui/kt_ui_node_base.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_signal_router.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
// Packs four characters into a number with the first in the lowest byte: "TLBL" gives 0x4C424C54.
// The array of 5 admits just four characters and the terminator, and the casts to uint8_t stop a
// negative char from spreading its sign into the higher bytes.
constexpr uint32_t code(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}

// The code is a template argument so that each code gives a distinct node type, and so a distinct
// pool type. The services argument is accepted but not used.
template <uint32_t Code>
struct Node : KtUINode {
  explicit Node(KtIUIServices*) : KtUINode(Code) {}
};
using Label = KtComponentPool<Node<code("TLBL")>>;  // the engine registers the real label
using Button = KtComponentPool<Node<code("TBTN")>>;  // no engine type's code

struct Element : KtUIElementBase {
  explicit Element(KtIUIServices*) {}
};
using ElementPool = KtComponentPool<Element, KtUIElementFactory>;

class UISystemTest : public ::testing::Test {
protected:
  // The system is destroyed by hand because members outlive the destructor's body: without the
  // reset, the pool check would run while the system still held its memory.
  ~UISystemTest() override {
    ui.reset();
    EXPECT_TRUE(ktPoolIsEmpty(pool));
  }
  // Kept out of SetUp because some tests need the system unbuilt at first, to set a service or to
  // arm refusals on systems of their own.
  void start() {
    ui = std::make_unique<KtUISystem>(&services, &pool, &pool);
    ASSERT_EQ(ui->initialise(nullptr, nullptr), 0);
  }
  // Factories are built in UI pool memory, as the game builds them.
  template <class Pool>
  Pool* make(uint32_t typeCode) {
    // A registered factory is destroyed by the system at shutdown, so it has to come from the pool
    // the system was given. One that is refused stays with the test.
    return ktPoolNew<Pool>(&pool, &services, typeCode, 2u);
  }
  // Members are destroyed in reverse order, so the pool has to be declared before the services,
  // the gate and the system that draw on it.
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
  Label* label = make<Label>(code("TLBL"));
  Button* button = make<Button>(code("TBTN"));
  Button* again = make<Button>(code("TBTN"));
  Label* zero = make<Label>(0);
  // The rows depend on their order: button has to be registered before again is refused, and again
  // is "not held" later because of that refusal. The answer is what the call returns, while
  // recorded is the code left in the error scope.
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
    // A new scope for each row, so a code recorded by one row cannot be mistaken for the next
    // row's.
    KtErrorScope scope;
    EXPECT_EQ(c.run(), c.answer) << c.what;
    EXPECT_EQ(scope.code, c.recorded) << c.what;
  }
  EXPECT_EQ(nodes.findFactory(code("TBTN")), button) << "the first stays registered";
  {
    KtErrorScope scope;
    EXPECT_EQ(nodes.findFactory(code("NONE")), nullptr);
    // A failed find returns just null, so the recorded code is the only sign of why.
    EXPECT_EQ(scope.code, 17);
  }
  KtUINode* stand = ui->createNode(code("NONE"));
  ASSERT_NE(stand, nullptr);
  EXPECT_EQ(stand->getNodeType(), code("UILB")) << "an unknown type gets a label";
  // The node goes back to the label factory that made it, not to one for the code that was asked
  // for.
  nodes.findFactory(code("UILB"))->destroy(stand);
  // The registry took neither of these, so the test still owns them and has to free them before
  // the fixture checks the pool.
  ktPoolDelete(&pool, again);
  ktPoolDelete(&pool, zero);
  // The label and the button are still registered: shutdown destroys them (the pool check
  // of the fixture shows it).
}

TEST_F(UISystemTest, CreateNodeWithoutALabelAndElementsByTypeId) {
  start();
  KtUINodeFactory* engineLabel = ui->getNodeFactories()->findFactory(code("UILB"));
  // Unregistering hands the factory back alive. It then has to be destroyed separately, here
  // through the registry, or the pool would not end empty.
  ASSERT_EQ(ui->getNodeFactories()->unregisterFactory(engineLabel), 0);
  ui->getNodeFactories()->destroy(engineLabel);
  EXPECT_EQ(ui->createNode(code("NONE")), nullptr) << "neither the type nor a label";
  ElementPool* text = make<ElementPool>(0x7E570001u);  // a kind of the test's own
  ASSERT_EQ(ui->getElementFactories()->registerFactory(text), 0);
  KtUIElementBase* element = ui->createElement(0x7E570001u);
  ASSERT_NE(element, nullptr);
  text->destroy(element);
  EXPECT_EQ(ui->createElement(0x7E570002u), nullptr) << "no factory for that kind";
}

TEST_F(UISystemTest, TheSimpleElementKindsAreBuiltFromTheirTypeIds) {
  start();
  const struct {
    uint32_t id;
    const char* name;
  } cases[] = {{0x0F4F70A5u, "KtUIGenericElement"},
               {0x0E14F7B3u, "KtUISceneElement"},
               {0xF95E5FF4u, "KtUIPointElement"},
               {0x7CBD52B9u, "KtUIBoundlessElement"},
               {0x0F54569Fu, "KtUIXrefElement"},
               {0x0F52786Fu, "KtUITextElement"},
               {0x0F4E9016u, "KtUIMaskElement"},
               {0x2B4C4544u, "KtUIScalerElement"},
               {0x57546D10u, "KtUIScrollerElement"},
               {0xBC77C957u, "KtUIStackerElement"},
               {0xAB4171CEu, "KtUICameraElement"},
               {0x062530CBu, "KtUICentreElement"}};
  for (const auto& c : cases) {
    KtUIElementBase* element = ui->createElement(c.id);
    ASSERT_NE(element, nullptr) << c.name;
    EXPECT_STREQ(element->getClassName(), c.name);
    // The element must report the same key it was asked for by, so a factory registered under the
    // wrong id would fail here even if its class name were right.
    EXPECT_EQ(element->getTypeKey(), c.id);
    KtUIElementFactory* factory = ui->getElementFactories()->findFactory(c.id);
    // A count of 1 on this factory shows that it built the element; giving the element back
    // afterwards lets shutdown find no live ones.
    EXPECT_EQ(factory->getLiveCount(), 1) << c.name;
    factory->destroy(element);
  }
}

TEST_F(UISystemTest, FindsOnSeveralThreadsBesideARegisteringThreadStayConsistent) {
  start();
  KtUINodeFactoryRegistry& nodes = *ui->getNodeFactories();
  Label* label = make<Label>(code("TLBL"));
  ASSERT_EQ(nodes.registerFactory(label), 0);
  constexpr uint32_t kCodes = 64;
  std::vector<Button*> buttons;
  // The codes run from 0x1000 to 0x103F. The vector is complete before any reader starts and does
  // not change afterwards, so the readers can index it without a lock.
  for (uint32_t i = 0; i < kCodes; ++i) buttons.push_back(make<Button>(0x1000u + i));
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      while (!done.load()) {
        // The label stays registered throughout, so a single miss is an error, even while the
        // table is being changed or grown.
        if (nodes.findFactory(code("TLBL")) != label) ++wrong;
        for (uint32_t i = 0; i < kCodes; ++i) {
          KtUINodeFactory* found = nodes.findFactory(0x1000u + i);
          if (found != nullptr && found != buttons[i]) ++wrong;  // absent or its own, never another
        }
      }
    });
  for (Button* b : buttons) ASSERT_EQ(nodes.registerFactory(b), 0);
  // Unregistering all and registering all again makes entries vanish and return under the readers
  // many times, 20 x 64 of each.
  for (int round = 0; round < 20; ++round) {
    for (Button* b : buttons) ASSERT_EQ(nodes.unregisterFactory(b), 0);
    for (Button* b : buttons) ASSERT_EQ(nodes.registerFactory(b), 0);
  }
  // The readers loop until this is set, so it has to come before the joins or they would wait for
  // ever.
  done.store(true);
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0);
  uint32_t engineTypes = 0;
  // A row of the engine table may have no make function; such a row registers no factory and is
  // left out of the expected count.
  for (const KtUISystem::EngineType& type : KtUISystem::kEngineNodeTypes) engineTypes += type.make != nullptr ? 1 : 0;
  EXPECT_EQ(nodes.count(), kCodes + 1 + engineTypes);
}

TEST_F(UISystemTest, EventsKeepEveryAddedHandlerAndRemoveOneAtATime) {
  start();
  Counter a;
  Counter b;
  const auto hearA = KtUISystem::EventHandler::fromMember(&a, &Counter::hear);
  // The same method on another object is a different handler, which the removals below depend on.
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
    // An event nobody ever added fails with 88. For a known event that lacks the handler the call
    // still answers 0 and records only code 2, as the next block shows.
    EXPECT_EQ(ui->removeEventHandler("NeverAdded", hearA), KtErr::kFailed);
    EXPECT_EQ(scope.code, 88);
  }
  {
    KtErrorScope scope;
    EXPECT_EQ(ui->removeEventHandler("BootComplete", hearA), 0);
    EXPECT_EQ(scope.code, 2) << "a handler that is not there is recorded";
  }
  // This succeeds because the attempt to remove hearA above left hearB in place.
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
  // Each round refuses one allocation further on. The loop ends at the first round where
  // initialise finishes without reaching the refusal, which means every allocation before it has
  // been tried.
  for (int64_t n = 0;; ++n) {
    {
      KtUISystem system(&gated, &gate, &gate);
      // Armed after the constructor has run, so that the refusal falls within initialise.
      gate.failAt(n);
      const KtErrorCode code = system.initialise(nullptr, nullptr);
      const bool injected = gate.injected();
      // Disarmed before the system leaves its scope, so that no refusal can disturb the clean-up.
      gate.failAt(KtFailingPool::kNever);
      if (!injected && code == 0) break;
      // A registry's first bucket table is made again by its first insert: that refusal is survived.
      EXPECT_TRUE(code == KtErr::kNoMemory || code == 0) << "allocation " << n << ": " << code;
      refusals += code == KtErr::kNoMemory ? 1 : 0;
    }
    // Checked outside the inner block, once the destructor has run. It is the pool that is
    // checked, since it holds the true counts behind the gate.
    EXPECT_TRUE(ktPoolIsEmpty(pool)) << "allocation " << n;
    // A bound, so an initialise that never succeeds fails the test and does not loop without end.
    ASSERT_LT(n, 200);
  }
  // Guards against a hollow pass: the loop must have met real failures and not only refusals that
  // were survived.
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
  // Static because the objects are gone by the time the count is read. It outlives a test as well,
  // so the test sets it to 0 first.
  static inline int destroyed = 0;
};
} // namespace

TEST_F(UISystemTest, ShutdownDestroysEveryRegisteredFactoryAndIsHarmlessTwice) {
  start();
  CountedFactory::destroyed = 0;
  for (uint32_t c : {code("GAM1"), code("GAM2"), code("GAM3")})
    ASSERT_EQ(ui->getNodeFactories()->registerFactory(ktPoolNew<CountedFactory>(&pool, &services, c)), 0);
  ASSERT_EQ(ui->getElementFactories()->registerFactory(make<ElementPool>(0x7E570003u)), 0);  // a kind of the test's own
  Counter a;
  ASSERT_EQ(ui->addEventHandler("Pause", KtUISystem::EventHandler::fromMember(&a, &Counter::hear)), 0);
  ui->shutdown();
  EXPECT_EQ(CountedFactory::destroyed, 3) << "the game's factories too";
  EXPECT_EQ(ui->getNodeFactories(), nullptr);
  // Sending after shutdown is allowed and reaches nobody; the counter's handler is no longer held.
  EXPECT_EQ(ui->sendEvent("Pause"), 0u) << "the events went first";
  // The count must stay at 3: a second pass over factories already destroyed would raise it or
  // touch freed memory.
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
    // Going inactive must not tear anything down: the registries stay through every step.
    EXPECT_NE(ui->getNodeFactories(), nullptr);
  }
}

namespace {
// A node that keeps the pins it receives.
struct PinNode final : KtUINodeBase {
  explicit PinNode(KtIUIServices* provider) : KtUINodeBase(provider, code("TNOD")) {}
  // The pin is noted before the base class handles the signal, so pins stay in order of arrival
  // even if the base passes the signal on.
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override {
    pins.push_back(connection.toPin);
    KtUINodeBase::handleSignal(connection, sender, source, cause);
  }
  std::vector<uint32_t> pins;
};

// The "UPDATE" map of the sample data, as the program builds it.
class SampleMapUITest : public ::testing::Test {
protected:
  void SetUp() override {
    std::ifstream in(std::string(KOVA_SOURCE_DIR) + "/data/system/memory_map_update.xml");
    text.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(maps.init(nullptr, 0), 0);
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    ASSERT_EQ(maps.loadMap(reader, 0, 1), 0);
    // The pool belongs to the map manager, a member of this fixture, so it lasts for the whole
    // test. Systems and nodes using it are local to the tests and go first.
    uiPool = maps.findPool("UPDATE", "VYR_UI");
    ASSERT_NE(uiPool, nullptr);
  }
  // A node of id loaded from a record, registered with the router as the package loader does.
  std::unique_ptr<PinNode> node(KtUISignalRouter* router, KtTestUIServices& provider, uint32_t id) {
    KtValuePackageWriter writer;
    const uint32_t root = writer.dict({{"type", writer.text("TNOD")}, {"id", writer.value("uint32", &id)}});
    // A bound package reads from the image's bytes, so both are kept until the fixture ends.
    // Adding to the end of a deque does not move the elements already there, so a second node
    // leaves the first one's package in place.
    images.push_back(writer.finish(root));
    packages.emplace_back();
    EXPECT_EQ(packages.back().bind(images.back().data(), uint32_t(images.back().size())), 0);
    auto made = std::make_unique<PinNode>(&provider);
    made->init(router, nullptr);
    EXPECT_EQ(made->loadProperties(KtUINodeRecord(packages.back().root())), 0);
    // Registration comes last: the router files a node under its id, which is known only once the
    // properties are loaded.
    router->registerNode(made.get());
    return made;
  }
  std::string text;
  KtMemoryMapManager maps;
  KtIAllocPool* uiPool = nullptr;
  std::deque<std::vector<uint8_t>> images;
  std::deque<KtValuePackage> packages;
};
} // namespace

// The router is the largest thing the UI system makes at start-up: the "VYR_UI" heap of the
// sample map holds it with its wiring pools, queue and reserved maps, not falling back.
TEST_F(SampleMapUITest, TheSystemOwnsARouterWhoseQueueEmptiesOnTheNextUpdate) {
  KtTestUIServices provider(uiPool);
  // The heap may already be in use, so the final check compares with this figure and not with
  // zero.
  const uint32_t usedBefore = uiPool->getUsedSize();
  {
    KtUISystem ui(&provider, uiPool, uiPool);
    // Capture starts before initialise, since a pool whose area did not fit would say so only
    // then. The absence of that line is what proves the heap is large enough.
    KtCaptureLog log;
    ASSERT_EQ(ui.initialise(nullptr, nullptr), 0);
    EXPECT_FALSE(log.contains("requests go to the parent")) << log.text();
    EXPECT_FALSE(log.contains("UI signals")) << log.text();
    KtUISignalRouter* router = ui.getSignalRouter();
    ASSERT_NE(router, nullptr);
    EXPECT_EQ(router->eventPool().slotCapacity(), 16100u);
    EXPECT_EQ(router->commandPool().slotCapacity(), 4850u);
    EXPECT_EQ(router->connectionPool().slotCapacity(), 27200u);
    std::printf("router in VYR_UI: %u of %u bytes\n", uiPool->getUsedSize() - usedBefore, uiPool->getCapacity());

    std::unique_ptr<PinNode> sender = node(router, provider, 1);
    std::unique_ptr<PinNode> receiver = node(router, provider, 2);
    ASSERT_EQ(router->connect(sender.get(), KtHashedName("go"), receiver.get(), KtHashedName("ping")), 0);
    sender->emit("go");
    EXPECT_EQ(router->getPendingCount(), 1u);
    EXPECT_TRUE(receiver->pins.empty()) << "queued until the update";
    // The update is what empties the router's queue; until it runs, the emitted signal only waits.
    ui.update(0.016, false);
    EXPECT_EQ(receiver->pins, std::vector<uint32_t>{KtHash::djb2("ping")});
    EXPECT_EQ(router->getPendingCount(), 0u);
    ui.update(0.016, false);
    // A second update must find nothing left, so the receiver's count stays at one.
    EXPECT_EQ(receiver->pins.size(), 1u) << "delivered once";

    sender->emit("go");
    // Shutdown releases the wiring while the queued signal remains; destroying the node then
    // purges that signal, so the update below has no dead sender to read.
    sender->shutdown();
    receiver->shutdown();
    sender.reset();  // leaving purges its queued signal
    receiver.reset();
    ui.update(0.016, false);
    // With both nodes gone, the event entry and the connection made by connect() are back in their
    // pools, and no count keeps a link alive.
    EXPECT_EQ(router->eventPool().getUsedSize() + router->connectionPool().getUsedSize(), 0u);
    EXPECT_EQ(router->getLinkCount(), 0u);
    ui.shutdown();
    EXPECT_EQ(ui.getSignalRouter(), nullptr);
  }
  // Measured after the block, so the system's destructor has run too and nothing it allocated is
  // left out.
  EXPECT_EQ(uiPool->getUsedSize(), usedBefore) << "the router and its pools went back";
}

// Without the router no node could signal: initialise fails with 12 and says why. Wiring pools
// whose areas are refused serve from the UI pool instead and do not fail it.
TEST_F(UISystemTest, ARouterThatCannotBeHadFailsInitialiseWith12AndALogLine) {
  int routerRefusals = 0;
  int poolFallbacks = 0;
  // Refuses allocation 0, then 1, and so on, and sorts each round by its log line: the router
  // could not be had, or a pool fell back to its parent. Rounds with neither line are covered by
  // the test of refused allocations above.
  for (int64_t n = 0; n < 200; ++n) {
    KtCaptureLog log;
    KtUISystem system(&gated, &gate, &gate);
    gate.failAt(n);
    const KtErrorCode code = system.initialise(nullptr, nullptr);
    const bool injected = gate.injected();
    gate.failAt(KtFailingPool::kNever);
    if (!injected) break;
    // This text is also the start of the line about the router's queue, so one test catches both
    // refusals, which is why the count below is 2.
    if (log.contains("UI: no room for the signal router")) {
      ++routerRefusals;
      EXPECT_EQ(code, KtErr::kNoMemory) << "allocation " << n;
      EXPECT_EQ(system.getNodeFactories(), nullptr) << "stopped before the registries";
    }
    if (log.contains("requests go to the parent")) {
      ++poolFallbacks;
      // A refused area costs only speed of supply from that pool: blocks then come from the
      // parent, so initialise still succeeds.
      EXPECT_EQ(code, 0) << "allocation " << n;
    }
  }
  EXPECT_EQ(routerRefusals, 2) << "the router and its queue";
  // The engine node types that reserve an area fall back the same way.
  int reserving = 0;
  for (const KtUISystem::EngineType& type : KtUISystem::kEngineNodeTypes)
    reserving += type.make != nullptr && type.capacity != 0 ? 1 : 0;
  for (const KtUISystem::EngineElementType& type : KtUISystem::kEngineElementTypes)
    reserving += type.make != nullptr && type.capacity != 0 ? 1 : 0;
  // The 3 are the router's event, command and connection pools. The rest is taken from the engine
  // tables, so a new reserving type there is counted without a change here.
  EXPECT_EQ(poolFallbacks, 3 + reserving) << "one for each wiring pool, node pool and element pool";
}

// A heap too small for the router (the sample map's UI heap once was 2M) is refused the same way.
TEST_F(SampleMapUITest, AUIHeapTooSmallForTheRouterFailsInitialise) {
  // A second map manager, apart from the fixture's: its 64K heap has the same names, but the
  // sample map stays as loaded.
  KtMemoryMapManager small;
  ASSERT_EQ(small.init(nullptr, 0), 0);
  const std::string map = R"(<memorymap name="UPDATE"><HEAP name="VYR_UI" size="64K" shared="1"/></memorymap>)";
  KtMemoryReadStream stream(map.data(), static_cast<uint32_t>(map.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  ASSERT_EQ(small.loadMap(reader, 0, 1), 0);
  KtIAllocPool* tiny = small.findPool("UPDATE", "VYR_UI");
  ASSERT_NE(tiny, nullptr);
  KtTestUIServices provider(tiny);
  const uint32_t usedBefore = tiny->getUsedSize();
  {
    KtUISystem ui(&provider, tiny, tiny);
    KtCaptureLog log;
    EXPECT_EQ(ui.initialise(nullptr, nullptr), KtErr::kNoMemory);
    // The line names the queue, so the router object itself still fitted in 64K and it was the
    // queue that did not. The check after the block shows that the router's memory was given back.
    EXPECT_TRUE(log.contains("UI: no room for the signal router's queue")) << log.text();
  }
  EXPECT_EQ(tiny->getUsedSize(), usedBefore);
}

// The UI system registers "UI" in the host's store, and a package unloaded frees the bindings
// nobody uses any more.
TEST_F(UISystemTest, UnloadingAPackagePurgesUnusedBindingsAndShutdownReleasesTheRest) {
  KtTestUIProperties store;
  // The store has to be in place before start(), because the system registers its "UI" object
  // while initialising.
  services.properties = &store;
  start();
  KtUIDataRegistry* data = ui->getDataRegistry();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(ui->getMarshals()->getCount(), KtUIMarshalRegistry::kKindCount);
  // Registering the name again is refused with 17, which shows the name is taken without having to
  // look into the store.
  EXPECT_EQ(store.registerObject(nullptr, "UI"), 17) << "registered by the system";
  KtUIDataBinding* unused = data->acquireBinding("a", "MarshalUInt");
  KtUIDataBinding* used = data->acquireBinding("b", "MarshalUInt");
  ASSERT_NE(unused, nullptr);
  ASSERT_NE(used, nullptr);
  // Giving up the last use does not free the binding: the count is still 2 below, and it drops to
  // 1 only when the package is unloaded.
  unused->releaseUse();
  const uint32_t id = ui->getPackageId("bindings");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(data->getBindingCount(), 2u);
  EXPECT_EQ(ui->unloadScreenPackage(id), 0);
  EXPECT_EQ(data->getBindingCount(), 1u);
  // Used was never released by the test, so shutdown has to free it; the fixture's pool check
  // would show it otherwise.
  ui->shutdown();
  EXPECT_EQ(ui->getDataRegistry(), nullptr);
  EXPECT_EQ(store.registerObject(nullptr, "UI"), 0) << "unregistered at shutdown";
  // The store is local to this test while the services live on in the fixture, so the pointer is
  // cleared before the store goes out of scope.
  services.properties = nullptr;
}
