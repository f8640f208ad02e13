// Stages, scenes, screens and switches loaded from screen packages: priority order of update and
// input, opening and closing with the close delay, the console, taps, and the switch's child.
#include "ui/kt_ui_scene.h"
#include "kt_test_ui_services.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/debug/kt_debug_console.h"
#include "base/text/kt_hash.h"
#include "support/kt_failing_pool.h"
#include "support/kt_ui_package_writer.h"
#include "ui/kt_ui_camera_element.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_package_loader.h"
#include "ui/kt_ui_signal_router.h"
#include "ui/kt_ui_system.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {
using Entry = KtUIPackageWriter::Entry;

// A screen child that records the order of updates and inputs and may take the input.
struct Probe : KtUINodeBase {
  static constexpr uint32_t kCode = 0x424F5250u;  // "PROB"
  explicit Probe(KtIUIServices* s) : KtUINodeBase(s, kCode) {}
  // Logs before calling the base, so a probe's own entry comes ahead of anything the base update
  // causes.
  void update(const KtUIFrameRecord& frame) override {
    log->push_back("u" + std::to_string(getId()));
    KtUINodeBase::update(frame);
  }
  // Logs the pin and not the node id, so one probe can tell apart several events wired to it.
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override {
    log->push_back("p" + std::to_string(connection.toPin));
    KtUINodeBase::handleSignal(connection, sender, source, cause);
  }
  // The entry is written whether or not the input is taken, so a missing "i" entry means that the
  // probe was never asked.
  bool handleInput(const KtUIFrameRecord&) override {
    log->push_back("i" + std::to_string(getId()));
    return consume;
  }
  // Static because a factory creates the probes and a test has no chance to hand each one a log.
  // The fixture must set it before the first update, as the methods use it without a null check.
  static inline std::vector<std::string>* log = nullptr;
  static inline bool consume = false;
};

// A game's own scene class, under a type code of its own.
struct OwnScene : KtUIScene {
  static constexpr uint32_t kCode = 0x5843534Fu;  // "OSCX"
  explicit OwnScene(KtIUIServices* s) : KtUIScene(s) {}
  // The base constructor is given no type code, so this override is what makes the scene report
  // its own.
  uint32_t getTypeCode() const override { return kCode; }
};

// Each test gets a fresh system whose nodes and elements come from a pool that is checked at the
// end. Tests build screens with screen(), load them, open them with signal() and step time with
// frame(), then compare the log of the probes.
class UIScenes : public ::testing::Test {
protected:
  UIScenes() {
    Probe::log = &order;
    Probe::consume = false;
    ui = std::make_unique<KtUISystem>(&services, &pool, &pool);
    services.system = ui.get();
    EXPECT_EQ(ui->initialise(nullptr, nullptr), 0);
    // The factory has to be there before load(), because the loader needs it to build the PROB
    // nodes of a package.
    EXPECT_EQ(ui->getNodeFactories()->registerFactory(ktPoolNew<KtComponentPool<Probe>>(&pool, &services, Probe::kCode, 0u)), 0);
  }
  ~UIScenes() override {
    // The system goes first, since it holds pool memory until then; left to the member destructors
    // it would still be alive when the pool is checked.
    ui.reset();
    EXPECT_TRUE(ktPoolIsEmpty(pool));
  }
  // Loads a package of the given screens and one stage holding one scene (id 50) of the type.
  void load(std::vector<uint32_t> screens, const char (&sceneType)[5] = "UISE") {
    // The array parameter takes exactly four characters and the terminator, the length of a type
    // code.
    const uint32_t stage = w.node("UIST", 60, {w.node(sceneType, 50)});
    images.push_back(w.finish(w.screenPackage("p", screens, {stage})));
    // The package is created in the deque and bound there. Adding to the end of a deque does not
    // move its elements, so the addresses given to the system stay good when a test loads a second
    // package.
    packages.emplace_back();
    ASSERT_EQ(packages.back().bind(images.back().data(), uint32_t(images.back().size())), 0);
    uint32_t id = 0;
    (void)ui->loadScreenPackage(&packages.back(), &id, {});
    ui->update(0, false);
    // A failed ASSERT leaves only load(), not the test, and stage_ and scene then stay null.
    ASSERT_EQ(ui->getStageCount(), 1u);
    stage_ = static_cast<KtUIStage*>(ui->getStage(0));
    scene = static_cast<KtUIScene*>(stage_->getChild(0));
  }
  uint32_t screen(uint32_t id, std::vector<Entry> extra, std::vector<uint32_t> children = {}) {
    return w.node("UISC", id, children, extra);
  }
  // The cast is unchecked: the id must belong to a screen.
  KtUIScreen* find(uint32_t id) { return static_cast<KtUIScreen*>(ui->findScreen(id)); }
  // Signals the screen's pin with the scene as source, as the wiring of an "open" button does.
  void signal(KtUIScreen* s, const char* pin, KtUINodeBase* source) {
    KtUIConnection connection;
    // Pins are matched by the hash of their name, so the text must be spelled exactly as the
    // screen expects it. The call goes straight to the node and not through the router, so its
    // effect can be checked on the next line.
    connection.setTarget(s->getId(), KtHash::djb2(pin));
    s->handleSignal(connection, source, source, 0);
  }
  // Dispatching after the update delivers the signals raised during it within the same frame.
  void frame(float dt = 0.1f) {
    ui->update(dt, false);
    ui->getSignalRouter()->dispatch();
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtTestUIServices services{&pool};
  std::unique_ptr<KtUISystem> ui;
  KtUIPackageWriter w;
  std::deque<std::vector<uint8_t>> images;
  std::deque<KtValuePackage> packages;
  std::vector<std::string> order;
  KtUIStage* stage_ = nullptr;
  KtUIScene* scene = nullptr;
};

TEST_F(UIScenes, ScreensUpdateAndTakeInputInPriorityOrder) {
  load({screen(1, {{"priority", w.u32(10)}}, {w.node("PROB", 11)}),
        screen(2, {{"priority", w.u32(5)}}, {w.node("PROB", 12)})});
  // Opened in the opposite order to their priorities, so the order found below cannot come from
  // the order of opening.
  signal(find(1), "open", scene);
  signal(find(2), "open", scene);
  ASSERT_EQ(scene->getScreenCount(), 2u);
  EXPECT_EQ(scene->getScreen(0), find(2)) << "priority 5 first";
  frame();
  // All updates come before the first input, so a screen that takes the input cannot keep another
  // from updating.
  EXPECT_EQ(order, (std::vector<std::string>{"u12", "u11", "i12", "i11"}));
  order.clear();
  Probe::consume = true;
  frame();
  EXPECT_EQ(order, (std::vector<std::string>{"u12", "u11", "i12"})) << "the first consumed: the second gets none";
}

TEST_F(UIScenes, AStageRunsTheScreensOfASceneOfItsOwnClass) {
  // Registered before load(), which builds the scene from this code.
  ASSERT_EQ(ui->getNodeFactories()->registerFactory(
                ktPoolNew<KtComponentPool<OwnScene>>(&pool, &services, OwnScene::kCode, 0u)),
            0);
  load({screen(1, {}, {w.node("PROB", 11)})}, "OSCX");
  signal(find(1), "open", scene);
  ASSERT_EQ(scene->getScreenCount(), 1u) << "the screen opens in the scene above the sender";
  frame();
  EXPECT_EQ(order, (std::vector<std::string>{"u11", "i11"})) << "the stage updates the scene's screens";
}

TEST_F(UIScenes, ReopeningShowsAndFocusesWithoutADuplicate) {
  load({screen(1, {})});
  KtUIScreen* s = find(1);
  signal(s, "open", scene);
  // Hidden and without focus but still listed in the scene, so the second "open" has something to
  // restore.
  s->setVisible(false);
  s->setFocused(false);
  signal(s, "open", scene);
  EXPECT_EQ(scene->getScreenCount(), 1u);
  EXPECT_TRUE(s->hasFlag(KtUINodeBase::kVisible));
  EXPECT_TRUE(s->isFocused());
  signal(s, "open", nullptr);
  EXPECT_EQ(scene->getScreenCount(), 1u) << "open from outside any scene: only the base reaction";
}

TEST_F(UIScenes, ClosingWaitsForTheDelayAndADelayOfZeroClosesAtOnce) {
  struct Case {
    const char* what;
    std::vector<Entry> extra;
    uint32_t listedAfterClose;  // screens in the scene right after "close"
    uint32_t listedLater;       // after 0.3 s and one more frame
    bool visibleLater;
  };
  // With 0.25 the screen is still listed after "close" and gone once 0.3 s have passed. Without
  // hideOnClose it leaves at once but remains visible.
  const std::vector<Case> cases = {
      {"delay 0.25", {{"delayForClose", w.f32(0.25f)}}, 1, 0, false},
      {"delay 0 (mended: it used to stay forever)", {{"delayForClose", w.f32(0)}}, 0, 0, false},
      {"no hideOnClose", {{"hideOnClose", w.w.boolean(false)}}, 0, 0, true},
  };
  std::vector<uint32_t> screens;
  for (uint32_t i = 0; i < cases.size(); ++i) screens.push_back(screen(i + 1, cases[i].extra));
  load(screens);
  // The cases share one scene and the counts cover all of it, so each screen must have left before
  // the next case starts.
  for (uint32_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    KtUIScreen* s = find(i + 1);
    signal(s, "open", scene);
    signal(s, "close", scene);
    EXPECT_EQ(scene->getScreenCount(), c.listedAfterClose) << c.what;
    EXPECT_FALSE(s->isFocused()) << c.what;
    // Three frames make 0.3 s, past the delay of 0.25; the fourth gives the scene one more update
    // to settle.
    frame(0.1f);
    frame(0.1f);
    frame(0.1f);
    frame(0.1f);
    EXPECT_EQ(scene->getScreenCount(), c.listedLater) << c.what;
    EXPECT_EQ(s->hasFlag(KtUINodeBase::kVisible), c.visibleLater) << c.what;
  }
}

TEST_F(UIScenes, AHideOnCloseScreenSaysClosedAtOnceAndDeactivatedAfterItsDelay) {
  // The screen's "closed" and "deactivated" reach the probe (id 90) as pins 1 and 2.
  load({w.node("UISC", 1, {}, {{"delayForClose", w.f32(0.25f)}},
               {w.event(KtHash::djb2("closed"), 90, 1), w.event(KtHash::djb2("deactivated"), 90, 2)}),
        w.node("UISC", 9, {w.node("PROB", 90)})});
  // Screen 9 is never opened, so its probe gets neither updates nor input and the log holds pins
  // alone.
  KtUIScreen* s = find(1);
  signal(s, "open", scene);
  signal(s, "close", scene);
  // Dispatches without an update: "closed" arrives while no time has passed for the delay.
  ui->getSignalRouter()->dispatch();
  EXPECT_EQ(order, (std::vector<std::string>{"p1"}));
  frame(0.1f);
  frame(0.1f);
  EXPECT_EQ(order, (std::vector<std::string>{"p1"})) << "0.2 s of 0.25";
  // The third frame brings the time to 0.3 s, past 0.25, and its dispatch delivers "deactivated".
  frame(0.1f);
  EXPECT_EQ(order, (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(scene->getScreenCount(), 0u);
}

TEST_F(UIScenes, WithTheConsoleOpenScreensUpdateButTakeNoInput) {
  load({screen(1, {}, {w.node("PROB", 11)})});
  signal(find(1), "open", scene);
  // The console lives on the test's stack and the system outlives it, which is why it is detached
  // at the end of the test.
  KtDebugConsole console;
  ui->setDebugConsole(&console);
  console.setOpen(true);
  frame();
  EXPECT_EQ(order, (std::vector<std::string>{"u11"}));
  console.setOpen(false);
  order.clear();
  frame();
  EXPECT_EQ(order, (std::vector<std::string>{"u11", "i11"}));
  ui->setDebugConsole(nullptr);
}

TEST_F(UIScenes, WithThreeCameraSetsInFlightScreensUpdateButTakeNoInput) {
  load({screen(1, {}, {w.node("PROB", 11)})});
  signal(find(1), "open", scene);
  std::vector<KtUIElementBase*> cameras;
  for (uint32_t id = 1; id <= 3; ++id) {
    cameras.push_back(ui->createElement(KtUICameraElement::kTypeKey));
    // The id comes before onLoaded(), and both before activate(), which names the camera by that
    // id.
    cameras.back()->setElementId(id);
    ASSERT_EQ(cameras.back()->onLoaded(), 0);
    ui->getCameraDirector()->activate(id, nullptr);
  }
  frame();
  EXPECT_EQ(order, (std::vector<std::string>{"u11"}));
  ui->getCameraDirector()->clear();  // two listed: input again
  ui->getCameraDirector()->activate(1, nullptr);
  ui->getCameraDirector()->activate(2, nullptr);
  order.clear();
  frame();
  EXPECT_EQ(order, (std::vector<std::string>{"u11", "i11"}));
  // These elements were created directly and belong to no tree, so each goes back to the factory
  // of its type; otherwise the pool would not be empty at the end.
  for (KtUIElementBase* e : cameras) ui->getElementFactories()->findFactory(e->getTypeKey())->destroy(e);
}

TEST_F(UIScenes, ATapFocusesTheNearestFocusableNodeUpTheElements) {
  // Button 2 (element 200) holds label 3 (element 300); the screen owns element 100.
  load({screen(1, {{"elementId", w.u32(100)}},
               {w.node("UIBT", 2, {w.node("UILB", 3, {}, {{"elementId", w.u32(300)}})}, {{"elementId", w.u32(200)}})})});
  KtUIElementBase* screenElement = ui->createElement(0x0F4F70A5u);
  KtUIElementBase* buttonElement = ui->createElement(0x0F4F70A5u);
  KtUIElementBase* labelElement = ui->createElement(0x0F4F70A5u);
  // It gets no element id, so no node is tied to it and the search has to go on to its parent.
  KtUIElementBase* bare = ui->createElement(0x0F4F70A5u);
  screenElement->setElementId(100);
  buttonElement->setElementId(200);
  labelElement->setElementId(300);
  // The tree must be complete before onLoaded() is called on its root.
  ASSERT_TRUE(screenElement->addChild(buttonElement, &pool));
  ASSERT_TRUE(buttonElement->addChild(labelElement, &pool));
  ASSERT_TRUE(screenElement->addChild(bare, &pool));
  (void)screenElement->onLoaded();
  // The label has node 3 of its own, but that one cannot take focus, so the search climbs to
  // element 200 and its button.
  EXPECT_EQ(KtUIScene::focusTargetOf(labelElement), find(1)->getChild(0)) << "the button around the label";
  EXPECT_EQ(KtUIScene::focusTargetOf(bare), find(1)) << "nothing focusable: the screen's own node";
  find(1)->setEnabled(false);
  EXPECT_EQ(KtUIScene::focusTargetOf(bare), find(1)) << "the topmost node even when it cannot focus";
  // Destroys the root with everything below it, so the children need no call of their own.
  KtUIPackage::destroyElementTree(*ui, screenElement);
}

TEST_F(UIScenes, ASwitchShowsTheChildNamedByInitialSwitch) {
  // Node id and nameId differ on purpose: the switch selects by nameId, so 8 means node 4, the
  // child at index 1.
  auto named = [&](uint32_t id, uint32_t nameId) { return w.node("PROB", id, {}, {{"nameId", w.u32(nameId)}}); };
  load({screen(1, {}, {w.node("UISW", 2, {named(3, 7), named(4, 8), named(5, 9)}, {{"initialSwitch", w.u32(8)}})})});
  auto* sw = static_cast<KtUISwitch*>(find(1)->getChild(0));
  EXPECT_EQ(sw->getCurrent(), 8u);
  EXPECT_FALSE(sw->getChild(0)->hasFlag(KtUINodeBase::kVisible));
  EXPECT_TRUE(sw->getChild(1)->hasFlag(KtUINodeBase::kVisible));
  EXPECT_FALSE(sw->getChild(2)->hasFlag(KtUINodeBase::kVisible));
  // Takes a nameId as well: 9 is the child at index 2, and the one shown before is hidden in the
  // same call.
  sw->switchTo(9);
  EXPECT_FALSE(sw->getChild(1)->hasFlag(KtUINodeBase::kVisible));
  EXPECT_TRUE(sw->getChild(2)->hasFlag(KtUINodeBase::kVisible));
}

TEST_F(UIScenes, UnloadingThePackageTakesItsScreensOutOfTheScene) {
  // The scene lives in another package, so it outlives the screens.
  load({});
  const uint32_t other = w.screenPackage("screens", {screen(1, {})}, {});
  images.push_back(w.finish(other));
  packages.emplace_back();
  ASSERT_EQ(packages.back().bind(images.back().data(), uint32_t(images.back().size())), 0);
  uint32_t id = 0;
  (void)ui->loadScreenPackage(&packages.back(), &id, {});
  frame();
  signal(find(1), "open", scene);
  ASSERT_EQ(scene->getScreenCount(), 1u);
  EXPECT_EQ(ui->unloadScreenPackage(id), 0);
  // The count drops within the unload call, with no frame in between, so the scene never updates a
  // screen that is gone.
  EXPECT_EQ(scene->getScreenCount(), 0u) << "the scene heard the screen leave";
}
} // namespace
