// UI packages: the screen and element loaders over tool-written packages (codes, left-out nodes,
// labels standing in, overrides, parameters), and their processing within the frame's budget.
#include "ui/kt_ui_system.h"
#include "kt_test_ui_services.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/time/kt_timer.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "support/kt_ui_package_writer.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_element_description.h"
#include "ui/kt_ui_element_params.h"
#include "ui/kt_ui_node_base.h"
#include "ui/kt_ui_package_loader.h"
#include "ui/kt_ui_grid.h"
#include "ui/kt_ui_list.h"
#include "ui/kt_ui_scroller_element.h"
#include "ui/kt_ui_x_scroll_bar_node.h"
#include "base/text/kt_hash.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
// The fixture registers no factory for this key, so the generic elements in these tests come from
// one the UI system registers itself.
constexpr uint32_t kGeneric = 0x0F4F70A5u;
// The constructor of the fixture registers a factory under this key and the next, which lets a
// written package name the test's own element types.
constexpr uint32_t kSlowType = 0x51000001u;
constexpr uint32_t kDrawType = 0x51000002u;

// Costs 2 ms of clock to load: a unit of work that always outlasts a 1 ms budget.
struct SlowElement : KtUIElementBase {
  explicit SlowElement(KtIUIServices* s) : KtUIElementBase(s) {}
  uint32_t getTypeKey() const override { return kSlowType; }
  KtErrorCode load(const KtUIElementDescription& d) override {
    // A second divided by 500 is 2 ms, counted in the timer's own ticks.
    const uint64_t until = KtTimer::now() + KtTimer::systemTicksPerSecond() / 500;
    // Spins against the clock, so load does not return before the deadline has passed.
    while (KtTimer::now() < until) {
    }
    // The wait only adds time. The code returned is the base's, so a slow element loads or fails
    // exactly as a plain one would.
    return KtUIElementBase::load(d);
  }
};

// Asks another thread whether the UI mutex is free while it is drawn.
struct MutexProbe : KtUIElementBase {
  explicit MutexProbe(KtIUIServices* s) : KtUIElementBase(s) {}
  uint32_t getTypeKey() const override { return kDrawType; }
  void draw(const KtUIDrawContext& context) override {
    // The question has to come from a second thread: a recursive mutex lets the thread that
    // already owns it lock again, so try_lock from here would succeed even while the render pass
    // holds it.
    std::thread other([this] {
      freeElsewhere = mutex->try_lock();
      // The thread that took the lock must give it back, so the unlock stands inside the lambda
      // and not after the join.
      if (freeElsewhere) mutex->unlock();
    });
    // Joining before anything reads freeElsewhere orders the other thread's write before that
    // read.
    other.join();
    ++draws;
    KtUIElementBase::draw(context);
  }
  // Must be set before the first draw, because the probing thread dereferences it without a check.
  std::recursive_mutex* mutex = nullptr;
  // Starts as true, so a test that expects false passes only if a draw has really asked.
  bool freeElsewhere = true;
  int draws = 0;
};

// A stage that counts its updates.
struct CountingStage : KtUINodeBase {
  // The first letter sits in the lowest byte: T 0x54, S 0x53, T 0x54, G 0x47. Packages name the
  // same four letters through w.node, which brings their stages to the factory registered under
  // this code.
  static constexpr uint32_t kCode = 0x47545354u;  // "TSTG"
  explicit CountingStage(KtIUIServices* s) : KtUINodeBase(s, kCode) {}
  void update(const KtUIFrameRecord& frame) override {
    ++updates;
    KtUINodeBase::update(frame);
  }
  int updates = 0;
};

// A package that counts its notifications. One comes when loading ends, also when it ends in
// failure, so loaded tells that processing is over and root tells whether it succeeded.
struct Asset : KtUIElementPackage {
  void onElementPackageLoaded() override { ++loaded; }
  int loaded = 0;
};

// Keeps the codes in the order the load delegate delivers them, so a test can tell no call, one
// call and a repeated call apart.
struct Heard {
  std::vector<KtErrorCode> codes;
  void hear(KtErrorCode code) { codes.push_back(code); }
};

// Runs one UI system per test on packages written on the spot. The writer builds nodes or
// elements, bind turns a root into a package, loadScreens or loadElements hands it to the system,
// and frames gives the system the updates in which queued packages are read. The pool serves here
// as a counter of live blocks, so each test also checks on its way out that nothing has leaked.
class UIPackages : public ::testing::Test {
protected:
  UIPackages() {
    ui = std::make_unique<KtUISystem>(&services, &pool, &pool);
    // The system is built with the services and the services point back at the system, so this
    // half of the link can be set only once the system exists.
    services.system = ui.get();
    EXPECT_EQ(ui->initialise(nullptr, nullptr), 0);
    // Generic over the factory's type, since each component pool is a type of its own.
    auto add = [&](auto* factory) { EXPECT_EQ(ui->getElementFactories()->registerFactory(factory), 0); };
    // The fixture keeps no pointer to its factories and yet expects an empty pool at the end:
    // registering hands them over to the system, which frees them.
    add(ktPoolNew<KtComponentPool<SlowElement, KtUIElementFactory>>(&pool, &services, kSlowType, 0u));
    add(ktPoolNew<KtComponentPool<MutexProbe, KtUIElementFactory>>(&pool, &services, kDrawType, 0u));
    // Stages are nodes, not elements, so this factory goes into the node registry.
    EXPECT_EQ(ui->getNodeFactories()->registerFactory(
                  ktPoolNew<KtComponentPool<CountingStage>>(&pool, &services, CountingStage::kCode, 0u)),
              0);
  }
  ~UIPackages() override {
    // Trees of finished packages belong to the test, and destroying one needs the system, so this
    // loop has to run before the reset below.
    for (Asset& a : assets)
      if (a.root != nullptr) KtUIPackage::destroyElementTree(*ui, a.root);
    // Reset by hand: left to member destruction, the system would still hold its blocks when the
    // pool is checked.
    ui.reset();
    EXPECT_TRUE(ktPoolIsEmpty(pool)) << "every node, element, loader and record freed";
  }
  // Makes a package of the tree under root. The writer can be finished again with another root, so
  // a test may write a whole table of packages before it loads the first. Image and package stay
  // in the fixture because loading goes on in later frames.
  const KtValuePackage* bind(uint32_t root) {
    images.push_back(w.finish(root));
    packages.emplace_back();
    EXPECT_EQ(packages.back().bind(images.back().data(), uint32_t(images.back().size())), 0);
    return &packages.back();
  }
  // The id is optional; a caller that passes none gets it written to a local and dropped. The
  // answer is only the code of the start, while the final code arrives in heard.
  KtErrorCode loadScreens(uint32_t root, uint32_t* id = nullptr) {
    uint32_t ignored = 0;
    return ui->loadScreenPackage(bind(root), id != nullptr ? id : &ignored,
                                 KtUISystem::LoadedCallback::fromMember(&heard, &Heard::hear));
  }
  Asset* loadElements(uint32_t root, KtErrorCode expected) {
    // The asset is made first and stays in the fixture, because the system works with its address
    // until loading ends in some later frame.
    assets.emplace_back();
    EXPECT_EQ(ui->loadElementPackage(&assets.back(), bind(root)), expected);
    return &assets.back();
  }
  // Queued packages advance only inside update, so a test decides with n how much loading may
  // happen.
  void frames(int n) {
    for (int i = 0; i < n; ++i) ui->update(0.016, false);
  }
  // The array reference takes exactly four letters and their terminator; a shorter or longer
  // literal does not compile.
  static uint32_t code(const char (&letters)[5]) { return KtUIPackageWriter::code(letters); }

  // Declared first, so it is there before the members that allocate from it and is destroyed after
  // them.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtTestUIServices services{&pool};
  std::unique_ptr<KtUISystem> ui;
  KtUIPackageWriter w;
  // Deques, because adding at the back leaves the earlier elements where they are. In a vector,
  // growth would move them away from the pointers that bind and loadElements have given out.
  std::deque<std::vector<uint8_t>> images;
  std::deque<KtValuePackage> packages;
  std::deque<Asset> assets;
  Heard heard;
};

// ---- screen packages ----

TEST_F(UIPackages, ScreenPackageStartsAnswerTheirCodes) {
  struct Case {
    const char* what;
    uint32_t root;
    KtErrorCode start;  // what loadScreenPackage answers
    KtErrorCode heard;  // what the delegate hears after the frames
    uint32_t screens;
  };
  // One innermost node wrapped kMaxNodeDepth times makes a chain of kMaxNodeDepth + 1 nodes, one
  // more than the limit.
  const uint32_t deep = [&] {
    uint32_t n = w.node("UIBT", 999);
    for (uint32_t i = 0; i < KtUIPackage::kMaxNodeDepth; ++i) n = w.node("UIBT", 900 + i, {n});
    return n;
  }();
  // A missing key answers 3 and a value of the wrong type 14 at the start, yet both packages are
  // queued and end with 88. 35 means accepted with work left, so it also comes back for the two
  // packages whose bad nodes are found only when a frame reads them, and these end with 5.
  const Case cases[] = {
      {"no PackageName: queued, steps answer 88", w.screenPackage("", {w.node("UIBT", 1)}, {}), 3, 88, 0},
      {"no Screens", w.w.dict({{"Stages", w.w.list({})}, {"PackageName", w.text("p")}}), 3, 88, 0},
      {"Screens a number", w.w.dict({{"Screens", w.u32(1)}, {"Stages", w.w.list({})}, {"PackageName", w.text("p")}}), 14, 88, 0},
      {"a record of three items", w.screenPackage("p", {w.w.list({w.w.dict({}), w.w.list({}), w.w.list({})})}, {}), 35, 5, 0},
      {"nesting past the limit", w.screenPackage("p", {deep}, {}), 35, 5, 0},
      {"two screens", w.screenPackage("p", {w.node("UIBT", 1), w.node("UIBT", 2)}, {}), 35, 0, 2},
  };
  for (const Case& c : cases) {
    // The cases share one fixture, so codes heard in the case before have to go.
    heard.codes.clear();
    KtCaptureLog log;
    EXPECT_EQ(loadScreens(c.root), c.start) << c.what;
    EXPECT_EQ(ui->getPendingScreenPackageCount(), 1u) << c.what;
    EXPECT_TRUE(heard.codes.empty()) << c.what;
    frames(1);
    // Asserted, since the next line reads the first element.
    ASSERT_EQ(heard.codes.size(), 1u) << c.what;
    EXPECT_EQ(heard.codes[0], c.heard) << c.what;
    EXPECT_EQ(ui->getScreenCount(), c.screens) << c.what;
    EXPECT_EQ(ui->getPendingScreenPackageCount(), 0u) << c.what;
    // Clears the screens of this case before the next one counts its own. The answer is 0 also for
    // cases that loaded nothing.
    EXPECT_EQ(ui->unloadScreenPackage(ui->getPackageId("p")), 0);
  }
}

TEST_F(UIPackages, APackageWithoutScreensLoadsItsStagesAtOnce) {
  uint32_t id = 0;
  // The answer is 0 and not 35: without screens nothing is left for later frames.
  EXPECT_EQ(loadScreens(w.screenPackage("front", {}, {w.node("TSTG", 7)}), &id), 0);
  EXPECT_EQ(id, 1u);
  // No frame has run yet, so the delegate was called inside loadScreenPackage.
  EXPECT_EQ(heard.codes, std::vector<KtErrorCode>{0});
  EXPECT_EQ(ui->getPendingScreenPackageCount(), 0u);
  ASSERT_EQ(ui->getStageCount(), 1u);
  EXPECT_EQ(ui->getStage(0)->getPackageId(), 1u);
}

TEST_F(UIPackages, UnknownTypesBecomeLabelsAndLeftOutChildrenAreDestroyed) {
  // A key listener without "action_name" asks to be left out.
  const uint32_t screen = w.node("UIBT", 1, {w.node("ZZZZ", 2), w.node("UIKL", 3), w.node("UIBT", 4)});
  EXPECT_EQ(loadScreens(w.screenPackage("p", {screen}, {})), 35);
  frames(1);
  ASSERT_EQ(ui->getScreenCount(), 1u);
  KtUINodeBase* s = ui->findScreen(1);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->getChildCount(), 2u) << "the listener was left out, its siblings kept";
  // The unknown ZZZZ node is built as a label and keeps its written id 2, so lookups by id still
  // find something in its place.
  EXPECT_EQ(s->getChild(0)->getTypeCode(), code("UILB"));
  EXPECT_EQ(s->getChild(0)->getId(), 2u);
  // Node 4 was written third and is now child 1: a left-out node leaves no gap, so child indices
  // may differ from positions in the file.
  EXPECT_EQ(s->getChild(1)->getId(), 4u);
  // The listener is destroyed and not merely left unattached, otherwise its factory would still
  // count it as live.
  EXPECT_EQ(ui->getNodeFactories()->findFactory(code("UIKL"))->getLiveCount(), 0);
}

TEST_F(UIPackages, CollectionNodesAndMovingElementsLoadFromPackages) {
  const uint32_t items = w.w.dict({{"name", w.text("items")}, {"type", w.text("MarshalUIntArray")}});
  // The button between the two rows tests the filter: three children are written, two of them of
  // the row type.
  const uint32_t list = w.node("UILT", 3, {w.node("UILR", 4), w.node("UIBT", 5), w.node("UILR", 6)}, {{"property", items}});
  const uint32_t grid = w.node("UIGD", 7, {w.node("UIGN", 8), w.node("UIGN", 9)}, {{"numColumns", w.u32(2)}});
  // The size 300 exceeds its maximum of 200, so the bar must come out at 200. The 3 in the event
  // is the id of the list above, which makes the list the target of the signal.
  const uint32_t bar = w.node("UISB", 10, {}, {{"bg_size", w.f32(300)}, {"bg_size_max", w.f32(200)}},
                              {w.event(KtHash::djb2("changed"), 3, KtHash::djb2("scroll_down"))});
  // A list without "property" is left out; the rest stay.
  const uint32_t screen = w.node("UIBT", 1, {w.node("UILT", 2), list, grid, bar});
  EXPECT_EQ(loadScreens(w.screenPackage("p", {screen}, {})), 35);
  frames(1);
  KtUINodeBase* s = ui->findScreen(1);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->getChildCount(), 3u);
  auto* l = dynamic_cast<KtUIList*>(s->getChild(0));
  auto* g = dynamic_cast<KtUIGrid*>(s->getChild(1));
  auto* b = dynamic_cast<KtUIXScrollBarNode*>(s->getChild(2));
  // The casts prove that each code reached the factory of its own class, and the assert guards the
  // uses below.
  ASSERT_TRUE(l != nullptr && g != nullptr && b != nullptr);
  EXPECT_EQ(l->getRowCount(), 2u) << "rows of the row type only";
  EXPECT_EQ(g->getNodeCount(), 2u);
  EXPECT_EQ(b->getBgSize(), 200.0f);
  s->update(KtUIFrameRecord{});
  EXPECT_EQ(b->getList(), l) << "the target of its first wired signal";

  // The two letters choose the modes checked further down: h gives scroller type 1, r a reversed
  // stacker.
  const uint32_t scroller = w.element(KtUIScrollerElement::kTypeKey, "scroller", {}, {w.element(kGeneric, "row", {})},
                                      {{"scrollerType", w.text("h")}, {"width", w.f32(2)}});
  const uint32_t stacker = w.element(KtUIStackerElement::kTypeKey, "stacker", {},
                                     {w.element(kGeneric, "a", {}), w.element(kGeneric, "b", {})},
                                     {{"stackerType", w.text("r")}, {"gap", w.f32(5)}});
  Asset* asset = loadElements(w.elementPackage(kGeneric, {scroller, stacker}), 35);
  frames(1);
  ASSERT_NE(asset->root, nullptr);
  ASSERT_EQ(asset->root->getChildCount(), 2u);
  auto* sc = dynamic_cast<KtUIScrollerElement*>(asset->root->getChild(0));
  auto* st = dynamic_cast<KtUIStackerElement*>(asset->root->getChild(1));
  ASSERT_TRUE(sc != nullptr && st != nullptr);
  EXPECT_EQ(sc->getScrollerType(), 1);
  EXPECT_EQ(sc->getWidth(), 2.0f);
  EXPECT_TRUE(st->isReverse());
  (void)ui->prepareRender();
  // No value is checked here; the pass only has to get through a tree with a scroller and a
  // stacker in it.
  ui->render(0.016);
}

TEST_F(UIPackages, OneNameGivesOneIdAndUnloadingItRemovesBothPackages) {
  uint32_t a = 0, b = 0;
  // The two menu packages also share node id 1, while the third has a name and an id of its own.
  // That makes 2 + 1 = 3 screens, of which one remains once menu is unloaded.
  EXPECT_EQ(loadScreens(w.screenPackage("menu", {w.node("UIBT", 1)}, {w.node("TSTG", 8)}), &a), 35);
  EXPECT_EQ(loadScreens(w.screenPackage("menu", {w.node("UIBT", 1)}, {}), &b), 35);
  EXPECT_EQ(loadScreens(w.screenPackage("other", {w.node("UIBT", 5)}, {})), 35);
  EXPECT_EQ(a, b);
  frames(1);
  EXPECT_EQ(ui->getScreenCount(), 3u) << "a reused node id is listed twice";
  EXPECT_EQ(ui->findScreen(1), ui->getScreen(0)) << "and mapped once, to the first";
  EXPECT_EQ(ui->unloadScreenPackage(77), 0) << "an id never given changes nothing";
  EXPECT_EQ(ui->getScreenCount(), 3u);
  // One call removes both menu packages, since they carry the same id: three screens become one,
  // and the stage goes with them.
  EXPECT_EQ(ui->unloadScreenPackage(a), 0);
  EXPECT_EQ(ui->getScreenCount(), 1u);
  EXPECT_EQ(ui->getStageCount(), 0u);
  // The lookup by id must be cleared along with the list, or it would still lead to a destroyed
  // screen.
  EXPECT_EQ(ui->findScreen(1), nullptr);
  EXPECT_NE(ui->findScreen(5), nullptr);
}

TEST_F(UIPackages, StagesPauseWhileTheApplicationIsInactiveButPackagesLoad) {
  EXPECT_EQ(loadScreens(w.screenPackage("p", {}, {w.node("TSTG", 8)})), 0);
  // The stage exists before any frame because a package without screens loads within the call.
  auto* stage = static_cast<CountingStage*>(ui->getStage(0));
  frames(2);
  EXPECT_EQ(stage->updates, 2);
  ui->onLifecycleEvent(KtUISystem::kWillResignActive);
  EXPECT_EQ(loadScreens(w.screenPackage("q", {w.node("UIBT", 1)}, {})), 35);
  frames(2);
  // The same two frames that left the stage at 2 updates also read package q, so only the stages
  // pause, not the processing.
  EXPECT_EQ(stage->updates, 2);
  EXPECT_EQ(ui->getScreenCount(), 1u);
}

// ---- element packages ----

TEST_F(UIPackages, ElementPackagesReadDepthFirstAndFailuresLeaveNoRoot) {
  using P = KtUIPackageWriter::Params;
  // start is the answer of the load call, and hasRoot says whether a tree exists after one frame.
  struct Case {
    const char* what;
    uint32_t root;
    KtErrorCode start;
    bool hasRoot;
  };
  // An unknown root type fails in the call with 5, and a package without children is complete in
  // the call with 0. Errors inside a child come to light in the frame, so those rows start with 35
  // and differ only in the missing root. The final false leaves out the params the writer would
  // add, so that a row can go without them or bring its own.
  const Case cases[] = {
      {"unknown root type", w.elementPackage(0x1234, {w.element(kGeneric, "a", {})}), 5, false},
      {"no params", w.elementPackage(kGeneric, {w.element(kGeneric, "a", {}, {}, {}, false)}), 35, false},
      {"geoms an object", w.elementPackage(kGeneric, {w.element(kGeneric, "a", {}, {}, {{"geoms", w.w.dict({})}})}), 35, false},
      {"a param without value", w.elementPackage(kGeneric, {w.element(kGeneric, "a", {}, {}, {{"params", w.w.list({w.w.dict({{"name", w.text("x")}})})}}, false)}), 35, false},
      {"no children", w.elementPackage(kGeneric, {}), 0, true},
      {"no geoms", w.elementPackage(kGeneric, {w.element(kGeneric, "a", P{{"eLayer.layer", "10"}})}), 35, true},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    Asset* asset = loadElements(c.root, c.start);
    frames(1);
    // Counted for failed packages too, so an owner waiting for the notification is not left
    // hanging; it has to look at root for the outcome.
    EXPECT_EQ(asset->loaded, 1) << c.what;
    EXPECT_EQ(asset->root != nullptr, c.hasRoot) << c.what;
  }
  EXPECT_EQ(ui->getLoadedElementPackageCount(), 6u) << "failed packages are listed too";
  // The two cases with a root leave one element and two, 3 in all. The generic elements of the
  // failed trees have already been destroyed.
  EXPECT_EQ(ui->getElementFactories()->findFactory(kGeneric)->getLiveCount(), 3) << "three roots, one child";
  // Depth first, children in file order.
  const uint32_t tree = w.elementPackage(
      kGeneric, {w.element(kGeneric, "a", {}, {w.element(kGeneric, "a1", {})}), w.element(kGeneric, "b", {})});
  Asset* asset = loadElements(tree, 35);
  frames(1);
  ASSERT_NE(asset->root, nullptr);
  ASSERT_EQ(asset->root->getChildCount(), 2u);
  EXPECT_EQ(asset->root->getChild(0)->getChildCount(), 1u);
  EXPECT_EQ(asset->root->getLocalMatrixField().col[3].x, 3.0f) << "the root's transform";
}

// An element written without an id of its own joins no element set, so no control can show or
// hide it through an id it happens to name. A hidden screen's buttons name the ids 100 to 131
// (where a writer counting ids would have put the panel): the id-less panel and group stay shown,
// while the picture with an id of its own follows its button.
TEST_F(UIPackages, AnElementWrittenWithoutAnIdIsInNoElementSetSoNoHiddenControlHidesIt) {
  // Thirty-two buttons name the ids 100 to 131, and one more names 7000, the id that the picture
  // below carries.
  std::vector<uint32_t> buttons;
  for (uint32_t id = 100; id < 132; ++id) buttons.push_back(w.node("UIBT", id, {}, {{"elementId", w.u32(id)}}));
  buttons.push_back(w.node("UIBT", 132, {}, {{"elementId", w.u32(7000)}}));
  // Only the screen is written as invisible; the buttons count as hidden through their parent.
  ASSERT_EQ(loadScreens(w.screenPackage("p", {w.node("UIBT", 1, buttons, {{"visible", w.w.boolean(false)}})}, {})), 35);
  // Reads the screen before the elements are loaded, so the hidden controls already exist when the
  // elements look for their sets.
  frames(1);
  const uint32_t picture = w.element(kGeneric, "picture", {}, {}, {{"elementId", w.u32(7000)}});
  const uint32_t group = w.element(kGeneric, "group", {}, {picture});
  Asset* asset = loadElements(w.elementPackage(kGeneric, {w.element(kGeneric, "panel", {}, {group})}), 35);
  frames(1);
  ASSERT_NE(asset->root, nullptr);
  KtUIElementBase* panel = asset->root->getChild(0);
  ASSERT_EQ(panel->getChildCount(), 1u);
  KtUIElementBase* inner = panel->getChild(0);
  for (KtUIElementBase* idless : {panel, inner}) {
    EXPECT_EQ(idless->getElementId(), KtUIElementBase::kNoElementId);
    EXPECT_EQ(idless->getElementSet(), nullptr);
    EXPECT_TRUE(idless->isShown());
  }
  ASSERT_NE(inner->getChild(0)->getElementSet(), nullptr);
  EXPECT_FALSE(inner->getChild(0)->isShown()) << "an element of its own id follows its hidden control";
}

TEST_F(UIPackages, OverridesKeepOneRecordPerNameAndParamsKeep63Characters) {
  // Takes its entries by value so that it can append the name to its own copy. An override without
  // children or tint is then just over(name, {}).
  auto over = [&](const char* name, std::vector<KtUIPackageWriter::Entry> extra) {
    extra.push_back({"name", w.text(name)});
    return w.w.dict(extra);
  };
  // Six records cover the rules: icon twice, three with only three tint fields and a nested kid,
  // one without a name, and after, which shows that reading goes on behind the nameless one.
  const uint32_t root = w.elementPackage(
      kGeneric, {},
      {over("icon", {{"tintred", w.u32(10)}, {"tintgreen", w.u32(20)}, {"tintblue", w.u32(30)}, {"tintalpha", w.u32(40)}}),
       over("icon", {{"tintred", w.u32(1)}, {"tintgreen", w.u32(2)}, {"tintblue", w.u32(255)}, {"tintalpha", w.u32(0)},
                     {"rtTexInput", w.text("")}}),
       over("three", {{"tintred", w.u32(1)}, {"tintgreen", w.u32(2)}, {"tintblue", w.u32(3)},
                      {"rtTexInput", w.text(std::string(80, 'r'))}, {"children", w.w.list({over("kid", {})})}}),
       w.w.dict({{"tintred", w.u32(1)}}), over("after", {})});
  KtCaptureLog log;
  // There are no child elements, so the load completes in the call with 0 and the table can be
  // read without a frame.
  loadElements(root, 0);
  KtUIElementOverrideTable& table = ui->getOverrides();
  EXPECT_EQ(table.count(), 4u) << "icon, three, kid, after: the nameless one is skipped";
  const KtUIElementOverride* icon = table.findOverride(KtUIElementOverrideTable::hashName("icon"));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->nameHash, KtUIElementOverrideTable::hashName("icon"));
  EXPECT_EQ(icon->flags, KtUIElementOverride::kTint) << "an empty render-target input sets no bit";
  // The second icon replaces the first: red is 1 and not 10, blue 255 and not 30. Parameters,
  // further down, follow the opposite rule.
  EXPECT_EQ(icon->tint[0], 1);
  EXPECT_EQ(icon->tint[2], 255);
  const KtUIElementOverride* three = table.findOverride(KtUIElementOverrideTable::hashName("three"));
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->flags, KtUIElementOverride::kRenderTargetInput) << "three tint fields set no tint";
  EXPECT_EQ(std::string(three->renderTargetInput.c_str()), std::string(63, 'r'));
  // Parameter values keep 63 characters; the first of two names wins.
  KtUIElementParams params(&pool);
  ASSERT_EQ(params.add("style", std::string(80, 's').c_str()), 0);
  // A repeated name is accepted with 0, so the caller gets no sign that this value will not be
  // found.
  ASSERT_EQ(params.add("style", "second"), 0);
  ASSERT_EQ(params.add("n", "0x10"), 0);
  char text[128];
  // The buffer of 128 bytes would hold all 80 characters, so the cut to 63 happens when the value
  // is stored, not when it is read.
  ASSERT_EQ(params.getString("style", text, sizeof(text)), 1);
  EXPECT_EQ(std::string(text), std::string(63, 's'));
  uint32_t n = 0;
  // Starts as true so that a failed read that wrote false would show.
  bool flag = true;
  EXPECT_EQ(params.getUnsigned("n", n), 1);
  // The prefix 0x is understood: 0x10 reads as 16.
  EXPECT_EQ(n, 16u);
  // Getters answer 1 for a value read and 0 otherwise. Here the name exists, but its text is no
  // boolean.
  EXPECT_EQ(params.getBool("n", flag), 0);
  EXPECT_TRUE(flag) << "unchanged";
  EXPECT_EQ(params.getFloat("none", *reinterpret_cast<float*>(&n)), 0);
}

// ---- processing ----

TEST_F(UIPackages, BudgetZeroProcessesNothingAndAStartedUnitAlwaysFinishes) {
  const uint32_t five = w.elementPackage(kGeneric, {w.element(kSlowType, "a", {}), w.element(kSlowType, "b", {}),
                                                    w.element(kSlowType, "c", {}), w.element(kSlowType, "d", {}),
                                                    w.element(kSlowType, "e", {})});
  // Set before loading, so no frame gets a chance to work on either package.
  ui->setAssetProcessingBudget(0);
  EXPECT_EQ(loadScreens(w.screenPackage("p", {w.node("UIBT", 1)}, {})), 35);
  Asset* asset = loadElements(five, 35);
  frames(3);
  EXPECT_EQ(ui->getPendingScreenPackageCount(), 1u);
  EXPECT_EQ(ui->getPendingElementPackageCount(), 1u);
  EXPECT_EQ(asset->loaded, 0);
  // 1 ms allows one 2 ms element a frame, started once the screen is read.
  ui->setAssetProcessingBudget(1);
  frames(1);
  // Screens are read before elements, so the screen is finished in the frame that leaves the
  // element package pending.
  EXPECT_EQ(ui->getPendingScreenPackageCount(), 0u);
  EXPECT_EQ(ui->getPendingElementPackageCount(), 1u);
  // Each 2 ms element outlasts the budget, so the five take a frame each at least (more when a
  // loaded machine stretches the screen's frame past the budget).
  int more = 0;
  while (asset->loaded == 0 && more < 20) frames(1), ++more;
  // The loop gives up after 20 frames; a loader that got stuck fails here instead of hanging the
  // test.
  EXPECT_EQ(asset->loaded, 1);
  // The frame before the loop can have loaded one element at most, which leaves four for the loop
  // at one a frame.
  EXPECT_GE(more, 4) << "one element a frame";
  ASSERT_NE(asset->root, nullptr);
  EXPECT_EQ(asset->root->getChildCount(), 5u);
}

TEST_F(UIPackages, ALargePackageSpreadsOverFramesAtTheDefaultBudget) {
  std::vector<uint32_t> children;
  for (int i = 0; i < 20; ++i) children.push_back(w.element(kSlowType, "e" + std::to_string(i), {}));
  EXPECT_FLOAT_EQ(ui->getAssetProcessingBudget(), 15.0f);
  Asset* asset = loadElements(w.elementPackage(kGeneric, children), 35);
  // In place before the first frame, so that it catches the message logged when the package
  // finishes.
  KtCaptureLog log;
  int updates = 0;
  while (asset->loaded == 0 && updates < 40) {
    frames(1);
    ++updates;
  }
  EXPECT_EQ(asset->loaded, 1);
  // A unit may start as long as the budget lasts and then runs to its end: starts at 0, 2, up to
  // 14 ms give at most 8 elements a frame. Twenty therefore need three frames, 8 + 8 + 4.
  EXPECT_GE(updates, 3) << "40 ms of elements in 15 ms frames";
  // However slow the machine, a frame with budget left starts one element, so twenty elements take
  // no more than twenty frames.
  EXPECT_LE(updates, 20) << "at least one element a frame";
  // The logged number equals the updates counted here, so the load call itself does not count as a
  // frame.
  EXPECT_TRUE(log.contains("UI: element package loaded in " + std::to_string(updates) + " frames (budget 15.0 ms)"));
}

TEST_F(UIPackages, TheRenderPassHoldsTheMutexAndSkipsPackagesWithoutRoot) {
  // Both packages end within the call, one failed and one without children, so no frame is needed
  // before rendering.
  Asset* failed = loadElements(w.elementPackage(0x1234, {}), 5);
  Asset* drawn = loadElements(w.elementPackage(kDrawType, {}), 0);
  EXPECT_EQ(failed->root, nullptr);
  ASSERT_NE(drawn->root, nullptr);
  // The cast holds because the factory registered for kDrawType makes nothing but probes.
  auto* probe = static_cast<MutexProbe*>(drawn->root);
  probe->mutex = &ui->getMutex();
  ui->render(0.016);
  EXPECT_EQ(probe->draws, 0) << "rendering starts disabled";
  EXPECT_EQ(ui->prepareRender(), 1);
  // The package without a root is marked as prepared too; the render pass is what passes over it.
  EXPECT_TRUE(drawn->prepared && failed->prepared);
  ui->render(0.016);
  EXPECT_EQ(probe->draws, 1);
  // The try_lock of the other thread failed, so the render pass held the mutex during the draw.
  // The count above shows that the question was asked at all.
  EXPECT_FALSE(probe->freeElsewhere);
  ui->stopRender();
  ui->render(0.016);
  EXPECT_EQ(probe->draws, 1);
  // A package without a root is removed like any other. The drawn one stays, and its tree is left
  // to the fixture.
  EXPECT_EQ(ui->removeElementPackage(failed), 0);
  EXPECT_EQ(ui->getLoadedElementPackageCount(), 1u);
}

TEST_F(UIPackages, RemovingAPackageStillLoadingDropsItsPartialTree) {
  ui->setAssetProcessingBudget(1);
  Asset* asset = loadElements(w.elementPackage(kGeneric, {w.element(kSlowType, "a", {}), w.element(kSlowType, "b", {})}), 35);
  // One frame at 1 ms takes a single 2 ms element at most, so the package is caught with b still
  // unread.
  frames(1);
  EXPECT_EQ(ui->getPendingElementPackageCount(), 1u);
  EXPECT_EQ(ui->removeElementPackage(asset), 0);
  EXPECT_EQ(ui->getPendingElementPackageCount(), 0u);
  // Removing the package frees the element already built, with no need to wait for the system to
  // go.
  EXPECT_EQ(ui->getElementFactories()->findFactory(kSlowType)->getLiveCount(), 0);
  KtErrorScope scope;
  // The second removal also answers 0; that the package is unknown shows only in the error scope,
  // as kNotFound.
  EXPECT_EQ(ui->removeElementPackage(asset), 0);
  EXPECT_EQ(scope.code, KtErr::kNotFound);
}
} // namespace
