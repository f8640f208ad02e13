// The game's stage and scene nodes handing themselves to the UI system, the camera and target
// controls registering with their page and aiming the UI camera director when it opens, and the
// UI system's scene camera on the camera system's viewports (a table that keeps what it is told).
#include "ui/framework/ui_scene_nodes.h"
#include "ui/kt_test_ui_system.h"

#include "base/core/memory/kt_memory_system.h"
#include "ui/system/ui_directed_camera.h"
#include "support/kt_capture_log.h"
#include "ui/framework/ui_control.h"
#include "ui/framework/ui_page.h"
#include "ui/kt_component_pool.h"
#include "ui/kt_ui_camera_element.h"
#include "ui/system/ui_scene_camera.h"
#include "ui/system/ui_camera_viewports.h"
#include "ui/system/ui_system.h"

#include <algorithm>
#include <vector>

namespace {
// Kept at namespace scope because pages are given its address, which has to stay valid for as long
// as they live.
const UiPageName kScenePageName = {"mp_test", KtHash::djb2("mp_test")};

class SceneTestPage : public UiPage {
public:
  SceneTestPage() : UiPage(nullptr, nullptr, &kScenePageName) {}
};

// The node factories are registered in the constructor because createNode finds a class by its
// type code; without them neither screen() nor child() could make a node.
class UiSceneNodesTest : public KtTestUISystem {
protected:
  UiSceneNodesTest() {
    add<UiScreen>();
    add<UiControlCamera>();
    add<UiControlTarget>();
  }
  // The body runs before the members and the base fixture are destroyed, so the page, the UI
  // system and the factories are still there. The screen is shut down first and then handed back
  // to the factory that made it. Tests that build no screen leave the pointer null.
  ~UiSceneNodesTest() override {
    if (m_screen != nullptr) {
      m_screen->shutdown();  // its children go with it
      ui->findNodeFactory(m_screen->getTypeCode())->destroy(m_screen);
    }
  }
  template <class T>
  void add() {
    auto* factory = ktPoolNew<KtComponentPool<T>>(services.getUIPool(), &services, T::kTypeCode, 0u);
    ASSERT_EQ(ui->getNodeFactories()->registerFactory(factory), 0);
  }
  // A node of the class loaded under parent (null: none), as the package loader makes it.
  template <class T>
  T* child(KtUINodeBase* parent, uint32_t id, std::vector<Entry> fields) {
    // The cast relies on the factory for T::kTypeCode creating exactly a T. By the time onLoaded
    // runs, the node has its services, its properties, its registration and its parent, so a
    // control can reach the screen above it.
    auto* made = static_cast<T*>(ui->createNode(T::kTypeCode));
    made->init(ui->getSignalRouter(), ui->getNodeFactories(), ui->getDataRegistry());
    fields.insert(fields.begin(), {"id", u32(id)});
    // These checks are EXPECT because the function returns a value, which the ASSERT macros do not
    // allow. Since typed() puts "type" in front of the "id" added above, the record reads type,
    // id, then the caller's fields.
    EXPECT_EQ(made->loadProperties(typed<T>(std::move(fields))), 0);
    ui->getSignalRouter()->registerNode(made);
    EXPECT_EQ(parent->addChild(made), 0);
    EXPECT_EQ(made->onLoaded(), 0);
    return made;
  }
  // The record of a node of the class with these fields.
  template <class T>
  KtUINodeRecord typed(std::vector<Entry> fields) {
    // Unpacks the type code into text, lowest byte first, with a closing zero so that it can be
    // passed as a string.
    const char type[5] = {char(T::kTypeCode), char(T::kTypeCode >> 8), char(T::kTypeCode >> 16),
                          char(T::kTypeCode >> 24), 0};
    fields.insert(fields.begin(), {"type", w.text(type)});
    return record(std::move(fields));
  }
  // Call this once per test and before child(): the destructor releases only the screen remembered
  // here, and controls need a screen already bound to a page in order to join it.
  UiScreen* screen(UiPage* page) {
    m_screen = static_cast<UiScreen*>(ui->createNode(UiScreen::kTypeCode));
    m_screen->init(ui->getSignalRouter(), ui->getNodeFactories(), ui->getDataRegistry());
    m_screen->setPage(page);
    return m_screen;
  }
  // A generic camera element of the set elementId at x = tx.
  void cameraSet(uint32_t elementId, float tx) {
    // The position tx is what tells the sets apart: the director's target later reports the x of
    // the set it was aimed at.
    KtUIElementBase* e = loadElement(KtUICameraElement::kTypeKey, elementId, tx,
                                     {{"fov", f32(0.5f)}, {"aspect", f32(1.5f)}, {"isortho", flag(false)}});
    EXPECT_EQ(e->onLoaded(), 0);
  }

  UiSystem system;
  SceneTestPage page;
  UiScreen* m_screen = nullptr;
};
} // namespace

TEST_F(UiSceneNodesTest, ScenesAndTheStageAreOfferedOnlyWithTheirIds) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, uint32_t>> fields;
    int slot;  // 0 main scene, 1 HUD scene, -1 neither
  };
  // The ids are hashes of the names. An accepted HUD scene needs instance 0 stated, while the main
  // scene is accepted with the instance field absent and refused with it set to 0. The value
  // 0xFFFFFFFF is -1 in 32 bits.
  const uint32_t hud = KtHash::djb2("hud"), main = KtHash::djb2("main");
  const Case cases[] = {
      {"the hud with instance 0", {{"sceneId", hud}, {"sceneInstanceId", 0}}, 1},
      {"the hud with instance -1", {{"sceneId", hud}, {"sceneInstanceId", 0xFFFFFFFFu}}, -1},
      {"the hud with instance 1", {{"sceneId", hud}, {"sceneInstanceId", 1}}, -1},
      {"main without an instance", {{"sceneId", main}}, 0},
      {"main with instance 0", {{"sceneId", main}, {"sceneInstanceId", 0}}, -1},
      {"no sceneId", {{"sceneInstanceId", 0}}, -1},
      {"another id", {{"sceneId", KtHash::djb2("side")}}, -1},
  };
  for (const Case& c : cases) {
    // The scene is never given this object, yet reaches it: constructing a UiSystem makes it the
    // one nodes hand themselves to. A new one for each case starts with empty slots, and declaring
    // it before the scene lets it outlive the node it points to.
    UiSystem fresh;
    UiScene scene(&services);
    std::vector<Entry> entries;
    for (const auto& field : c.fields) entries.push_back({field.first, u32(field.second)});
    // Loading the properties is enough to offer the scene; it has no parent and onLoaded is not
    // called.
    EXPECT_EQ(scene.loadProperties(typed<UiScene>(entries)), 0) << c.name;
    EXPECT_EQ(fresh.getScene(0), c.slot == 0 ? &scene : nullptr) << c.name;
    EXPECT_EQ(fresh.getScene(1), c.slot == 1 ? &scene : nullptr) << c.name;
  }
  const std::pair<uint32_t, bool> stages[] = {{main, true}, {0, false}, {KtHash::djb2("side"), false}};
  for (const auto& [id, kept] : stages) {
    UiSystem fresh;
    UiStage stage(&services);
    EXPECT_EQ(stage.loadProperties(typed<UiStage>({{"stageId", u32(id)}})), 0);
    EXPECT_EQ(fresh.getMainStage(), kept ? &stage : nullptr) << id;
    EXPECT_EQ(stage.getClassName(), std::string("UiStage"));
  }
}

TEST_F(UiSceneNodesTest, OnlyControlsNamedCameraAndTargetUnderABoundScreenJoinThePage) {
  UiScreen* bound = screen(&page);
  // The controls that must be ignored are loaded first, while the page has no camera, so the null
  // check shows that neither was taken even for a moment's vacancy.
  auto* stray = child<UiControlCamera>(bound, 2, {{"controlId", u32(KtHash::djb2("camera2"))}});
  auto* unnamed = child<UiControlCamera>(bound, 3, {});
  EXPECT_EQ(page.getCamera(), nullptr) << "another name, or no controlId, is ignored";
  EXPECT_EQ(stray->getOwnerPage(), nullptr);
  EXPECT_EQ(unnamed->getOwnerPage(), nullptr);
  auto* camera = child<UiControlCamera>(bound, 4, {{"controlId", u32(KtHash::djb2("camera"))}});
  auto* target = child<UiControlTarget>(bound, 5, {{"controlId", u32(KtHash::djb2("target"))}});
  EXPECT_EQ(page.getCamera(), camera);
  EXPECT_EQ(camera->getOwnerPage(), &page);
  EXPECT_EQ(page.getTarget(), target);
  EXPECT_EQ(target->getOwnerPage(), &page);
  // Without an owner page the control stays inactive, so code that activates a control cannot
  // assume it is active afterwards.
  stray->activate();
  EXPECT_FALSE(stray->isActive()) << "no owner page: activation does nothing";
}

TEST_F(UiSceneNodesTest, OpeningThePageBlendsToTheCameraThenAimsAtTheTargetUntilComplete) {
  cameraSet(11, 10.0f);
  cameraSet(12, 20.0f);
  UiScreen* bound = screen(&page);
  // The camera control refers to set 11 at x 10 and the target control to set 12 at x 20, so the
  // values read from the director show which set it was given.
  auto* camera = child<UiControlCamera>(bound, 4, {{"controlId", u32(KtHash::djb2("camera"))}, {"elementId", u32(11)}});
  child<UiControlTarget>(bound, 5, {{"controlId", u32(KtHash::djb2("target"))}, {"elementId", u32(12)}});
  alignas(16) UiDirectedCamera directed;
  // The listener has to be in place before the page opens, since the activation and the target are
  // sent to the director at that moment.
  ui->getCameraDirector()->setListener(&directed);
  page.activate(0, 0);
  EXPECT_TRUE(camera->isActive());
  EXPECT_EQ(directed.getBlendingNode(), camera) << "the director's activate came first";
  EXPECT_EQ(ui->getCameraDirector()->getTargetSetId(), 12u) << "then its setTarget";
  EXPECT_EQ(ui->getCameraDirector()->getTarget(0).x, 20.0f);
  // The two steps add up to 1.1 seconds: after 0.5 the one-second blend is unfinished, and the
  // further 0.6 takes it past its end.
  ASSERT_EQ(directed.update(0.5), 0);
  EXPECT_TRUE(camera->isActive()) << "the blend (1 s by default) still runs";
  ASSERT_EQ(directed.update(0.6), 0);
  EXPECT_FALSE(camera->isActive()) << "the director's \"complete\" ends it";
  ASSERT_EQ(directed.update(5.0), 0);
  EXPECT_FALSE(camera->isActive()) << "until the page opens again";
  // Closing and reopening is what starts the blend again; the five extra seconds above did not.
  page.deactivate(-1, 0);
  page.activate(0, 0);
  EXPECT_TRUE(camera->isActive());
  // The director belongs to the fixture's UI and outlives the local camera, so the pointer must be
  // withdrawn before the test returns.
  ui->getCameraDirector()->setListener(nullptr);
}

namespace {
// The camera system as the scene camera sees it: the cameras known and stepped, and the viewport
// table, grown with null entries as a camera is put on a viewport.
class TestCameraViewports final : public UiCameraViewports {
public:
  KtErrorCode addCamera(KtICamera* camera) override {
    known.push_back(camera);
    return 0;
  }
  // Removing a camera empties its viewports but leaves the active list alone, so a scene camera
  // that was never deactivated would still show up there. An unknown camera gives 2.
  KtErrorCode removeCamera(KtICamera* camera) override {
    const auto it = std::find(known.begin(), known.end(), camera);
    if (it == known.end()) return 2;
    known.erase(it);
    // Entries are set to null and not erased, because the position in the table is the viewport
    // number.
    for (KtICamera*& entry : viewports)
      if (entry == camera) entry = nullptr;
    return 0;
  }
  KtErrorCode setCameraActive(KtICamera* camera, bool on) override {
    const auto it = std::find(active.begin(), active.end(), camera);
    // Asking for the state a camera already has returns 1 and changes nothing; activating it
    // twice, for example, fails the second time and cannot list it twice.
    if (on == (it != active.end())) return 1;
    if (on) active.push_back(camera);
    else active.erase(it);
    return 0;
  }
  bool isCameraActive(const KtICamera* camera) const override {
    return std::find(active.begin(), active.end(), camera) != active.end();
  }
  KtErrorCode setViewportCamera(KtICamera* camera, uint32_t viewport) override {
    // Putting a camera on viewport 1 of an empty table makes two entries, with viewport 0 null.
    // The camera need not be in the known list, which lets a test place a foreign one.
    if (viewport >= viewports.size()) viewports.resize(viewport + 1, nullptr);
    viewports[viewport] = camera;
    return 0;
  }
  // A viewport beyond the table reads as null, the same as one that has been emptied.
  KtICamera* entry(uint32_t viewport) const { return viewport < viewports.size() ? viewports[viewport] : nullptr; }

  std::vector<KtICamera*> known;
  std::vector<KtICamera*> active;
  std::vector<KtICamera*> viewports;
};
} // namespace

TEST(UiSceneCamera, PutsItsCameraOnViewportsZeroAndOneUntilShutdown) {
  // Declared first so that it is destroyed last, after the scene camera that allocates from it.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  TestCameraViewports cameras;
  UiSceneCamera scene;
  scene.initialise(nullptr, &cameras, &pool);
  ASSERT_NE(scene.getCamera(), nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(scene.getCamera()) % 16, 0u);
  EXPECT_EQ(cameras.entry(0), scene.getCamera());
  EXPECT_EQ(cameras.entry(1), scene.getCamera());
  EXPECT_TRUE(cameras.isCameraActive(scene.getCamera())) << "stepped, so its blends run";
  UiDirectedCamera race;
  // A foreign camera takes over viewport 0, so the check after reattach() passes only if the scene
  // camera really writes its entry again.
  ASSERT_EQ(cameras.setViewportCamera(&race, 0), 0);  // the world's viewports rebuilt
  scene.reattach();
  EXPECT_EQ(cameras.entry(0), scene.getCamera());
  scene.shutdown();
  EXPECT_EQ(scene.getCamera(), nullptr);
  EXPECT_EQ(cameras.entry(0), nullptr);
  EXPECT_EQ(cameras.entry(1), nullptr);
  EXPECT_TRUE(cameras.known.empty());
  // Removal alone would not empty this list, so shutdown must also have switched the camera off.
  EXPECT_TRUE(cameras.active.empty());
  scene.reattach();  // nothing to put back
  EXPECT_EQ(cameras.entry(0), nullptr);
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST(UiSceneCamera, WithoutMemoryForTheCameraNothingIsAttached) {
  KtFailingPool pool{KtMemorySystem::getDefault()};
  TestCameraViewports cameras;
  UiSceneCamera scene;
  KtCaptureLog log;
  // Makes the camera's own allocation fail, with the log capture already in place to catch the
  // message.
  pool.failAt(0);
  scene.initialise(nullptr, &cameras, &pool);
  EXPECT_EQ(scene.getCamera(), nullptr);
  EXPECT_TRUE(log.contains("no memory for the camera"));
  // Setting even a null camera would have enlarged the table, so an empty one proves that no
  // viewport was touched.
  EXPECT_TRUE(cameras.viewports.empty());
  EXPECT_TRUE(cameras.known.empty());
  // Both calls must also work when there was never a camera to attach or release.
  scene.reattach();
  scene.shutdown();
  EXPECT_EQ(pool.liveBlocks(), 0u);
}
