// UI screen and element packages: arbitrary images bound and loaded as both kinds into a UI
// system, their loaders stepped to the end a unit per update, the trees prepared, drawn and
// unloaded. Every unit of work consumes package items, so the steps are bounded by the image.
#include "base/core/memory/kt_memory_system.h"
#include "base/value/kt_value_package.h"
#include "ui/kt_test_ui_services.h"  // from tests/
#include "ui/kt_ui_package_loader.h"
#include "ui/kt_ui_system.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
struct Asset : KtUIElementPackage {
  void onElementPackageLoaded() override { loaded = true; }
  bool loaded = false;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 16) return 0;
  std::vector<uint8_t> image(data, data + size);
  KtValuePackage package;
  if (package.bind(image.data(), static_cast<uint32_t>(image.size())) != 0) return 0;
  KtTestUIServices services(&KtMemorySystem::getDefault());
  KtUISystem ui(&services, services.getUIPool(), services.getUIPool());
  services.system = &ui;
  if (ui.initialise(nullptr, nullptr) != 0) return 0;
  ui.setAssetProcessingBudget(1.0e9f);
  uint32_t id = 0;
  (void)ui.loadScreenPackage(&package, &id, {});
  Asset asset;
  (void)ui.loadElementPackage(&asset, &package);
  // One unit at least per update: the image bounds how many there are.
  for (uint32_t frame = 0; frame < size + 2 && !asset.loaded; ++frame) ui.update(0.016, false);
  (void)ui.prepareRender();
  ui.render(0.016);
  (void)ui.unloadScreenPackage(id);
  KtUIPackage::destroyElementTree(ui, asset.root);
  asset.root = nullptr;
  (void)ui.removeElementPackage(&asset);
  ui.shutdown();
  return 0;
}
