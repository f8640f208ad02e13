// Element descriptions from a UI package: the root dictionary and each item of its "children"
// list load into elements under one root, which then lays out, bounds and unloads the tree.
#include "base/core/memory/kt_memory_system.h"
#include "base/math/kt_box.h"
#include "base/value/kt_value_package.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_element_description.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_simple_elements.h"
#include "ui/kt_test_ui_services.h"  // from tests/

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 16) return 0;
  std::vector<uint8_t> image(data, data + size);
  KtValuePackage package;
  if (package.bind(image.data(), static_cast<uint32_t>(image.size())) != 0) return 0;
  KtTestUIServices services(&KtMemorySystem::getDefault());
  const KtUINodeRecord rootRecord(package.root());
  KtUIGenericElement root(&services);
  (void)root.load(rootRecord);
  std::vector<std::unique_ptr<KtUIGenericElement>> children;
  KtValuePackageSection list;
  if (rootRecord.openList("children", list) == 0)
    for (uint32_t i = 0; i < KtUINodeRecord::countOf(list) && i < 64; ++i) {
      KtUINodeRecord record;
      if (KtUINodeRecord::itemOf(list, i, record) != 0) continue;
      children.push_back(std::make_unique<KtUIGenericElement>(&services));
      // A refused child is unloaded and not attached, as the package reader does.
      if (children.back()->load(record) != 0 || !root.addChild(children.back().get(), services.getUIPool()))
        children.back()->unload();
    }
  root.propagatePass();
  (void)root.onLoaded();
  KtBox box{{FLT_MAX, FLT_MAX, FLT_MAX, 1}, {-FLT_MAX, -FLT_MAX, -FLT_MAX, 1}};
  (void)root.computeBounds(KtMatrix4(), box, 1);
  (void)root.hitTest(0.5f, 0.5f);
  root.unload();
  return 0;
}
