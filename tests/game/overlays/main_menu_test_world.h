// The main-menu background in the overlays' world: all 115 children bound to controls that keep
// their matrix, image and alpha and answer hit tests as the test says, and the UI texture loader
// over pictures held in memory on the null graphics device (which also makes the crowds' sampler
// state). frame() runs the loader's render-side step before each UI frame.
//
//   MainMenuTestWorld world;          // as a fixture base
//   setNumber("ui.mp_main_menu.transitionTime", "0.5");
//   startWithPictures();              // every backdrop picture there
//   overlays().showMainMenuBackground(0, 1);
//   frame(0.1f);
//   EXPECT_EQ(background()->getSubState(), OP_MainMenu_Background::kLogoAway);
#pragma once

#include "gfx/kt_gfx_types.h"  // before the pictures, which use its formats
#include "game/ui/ui_test_pictures.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "overlay_test_world.h"
#include "overlays/op_main_menu_background.h"
#include "storage/manager/kt_storage_manager.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_texture_loader.h"

#include <cmath>
#include <deque>
#include <map>
#include <string>

// A control that also keeps its matrix, handle and image, and is hit where the test says.
class MenuControl : public RecordingControl {
public:
  using RecordingControl::RecordingControl;
  void setMatrix(const KtMatrix4& value) override { matrix = value, hasMatrix = true; }
  const KtMatrix4* getMatrix() const override { return &matrix; }
  void setHandle(uint32_t value) override { handle = value; }
  void setHandleObject(const void* object) override { handleObject = object; }
  void setTextureParams(const char* s, const char* folder, const char* file) override {
    silhouette = s != nullptr ? s : "", imageFolder = folder != nullptr ? folder : "", image = file != nullptr ? file : "";
  }
  bool hitTest(float, float) const override { return hittable; }

  KtMatrix4 matrix;
  bool hasMatrix = false;
  uint32_t handle = 0;
  const void* handleObject = nullptr;
  std::string silhouette, imageFolder, image;
  bool hittable = false;
};

class MainMenuTestWorld : public OverlayTestWorld {
protected:
  static constexpr int32_t kIndex = OverlayPageManager::kMainMenuBackground;

  MainMenuTestWorld() : storage(&KtMemorySystem::getDefault(), false) {}
  void TearDown() override {
    ui.getTextureLoader().shutdown();
    OverlayTestWorld::TearDown();
    if (mount != nullptr) (void)storage.unmount(mount);
    if (device != nullptr) (void)KtGfxIOS::destroy(device);
  }
  // The UI started with the three backdrop pictures (less those named in missing), every child
  // bound, and the background initialised again now that the device is there.
  void startWithPictures(std::initializer_list<const char*> missing = {}) {
    for (const char* name : {"logo_kova.vyr", "main_background.vyr", "main_foreground.vyr"}) files[name] = uiTestNativeTexture();
    for (const char* name : missing) files.erase(name);
    UiTestPictureDesc desc(&files);
    ASSERT_EQ(storage.mount("/", desc, false, false, &mount), 0);
    device = KtGfxIOS::create(&KtMemorySystem::getDefault(), shell, KtGlCalls::null());
    start();
    ui.getTextureLoader().initialiseWith(&picturePool, &storage, device, nullptr);
    background()->shutdown();
    background()->init();
    for (int32_t i = 0; i < OP_MainMenu_Background::kControls; ++i) bindMenu(i);
  }
  OP_MainMenu_Background* background() { return overlay<OP_MainMenu_Background>(kIndex); }
  MenuControl& control(int32_t index) { return *menu[index]; }
  // Loader step, then one UI frame.
  void frame(float dt) {
    ui.getTextureLoader().onFrame(0.0f);
    OverlayTestWorld::frame(dt);
  }
  void frames(int n, float dt) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
  static bool isFinite(const KtMatrix4& m) {
    for (const KtVector4& c : m.col)
      if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(c.w)) return false;
    return true;
  }

  std::map<std::string, std::string> files;
  KtStorageManager storage;
  KtMountPoint* mount = nullptr;
  KtFailingPool picturePool{KtMemorySystem::getDefault()};
  KtGfxViewShell shell{nullptr, 3};
  KtGfxIOS* device = nullptr;
  std::deque<MenuControl> menuControls;
  MenuControl* menu[OP_MainMenu_Background::kControls] = {};

private:
  void bindMenu(int32_t index) {
    MenuControl& c = menuControls.emplace_back(&services);
    const UiPageName& name = OP_MainMenu_Background::childNames()[index];
    EXPECT_EQ(c.loadProperties(records.make("CTBS", {{"id", 5000u + uint32_t(index)}, {"controlId", name.hash}})), 0);
    c.setParentLink(&screenOf(kIndex));
    (void)c.onLoaded();
    EXPECT_EQ(background()->getControl(index), &c) << name.text;
    menu[index] = &c;
  }
};
