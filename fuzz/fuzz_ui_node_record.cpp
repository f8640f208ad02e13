// UI node records in "!pkg" images: the root record and each item of its "children" list load
// through loadProperties (flags, element sets and the commands/events wiring with attributes),
// join one tree, build their navigation chains and exchange every wired signal before shutdown;
// their "property" records make and configure marshals; their light blocks reach the UI renderer.
#include "base/core/memory/kt_memory_system.h"
#include "base/value/kt_value_package.h"
#include "ui/kt_component_pool.h"
#include "ui/kt_shared_string.h"
#include "ui/kt_ui_data_binding.h"
#include "ui/kt_ui_factory_registry.h"
#include "ui/kt_ui_marshal.h"
#include "ui/kt_ui_node_base.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_renderer.h"
#include "ui/kt_ui_signal_router.h"
#include "ui/kt_ui_system.h"
#include "ui/kt_test_ui_services.h"  // from tests/

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
constexpr uint32_t kCode = 0x5a5a5546u;  // "FUZZ"

// Takes on the record's type while loading, so that every record is read.
struct FuzzNode final : KtUINodeBase {
  explicit FuzzNode(KtIUIServices* provider) : KtUINodeBase(provider, kCode) {}
  uint32_t getTypeCode() const override { return code; }
  const char* getClassName() const override { return "FuzzNode"; }
  uint32_t code = kCode;
};

FuzzNode* load(KtComponentPool<FuzzNode>& factory, KtUISignalRouter& router, KtUINodeFactoryRegistry& registry,
               const KtUINodeRecord& record, KtUIDataRegistry* data) {
  auto* node = static_cast<FuzzNode*>(factory.create());
  if (node == nullptr) return nullptr;
  node->init(&router, &registry, data);
  node->code = record.typeCode;
  (void)node->loadProperties(record);
  node->code = kCode;
  router.registerNode(node);
  return node;
}

// One UI system for every run, drawing into a renderer that keeps the light sets.
KtUISystem& lightSystem() {
  static KtTestUIServices services(&KtMemorySystem::getDefault());
  static KtUIRenderer renderer(&KtMemorySystem::getDefault());
  static KtUISystem system(&services, &KtMemorySystem::getDefault(), &KtMemorySystem::getDefault());
  system.setGeometrySink(&renderer);
  return system;
}

// Emits every signal the node's tables name, then its pins as signals too.
void exercise(KtUINodeBase* node, KtUISignalRouter& router) {
  for (KtUISignalTable* table : {node->events(), node->commands()})
    if (table != nullptr)
      for (KtUISignalEntry* entry : table->entries) (void)router.emit(node, entry->getHash());
  for (uint32_t i = 0; i < node->getChildCount(); ++i) exercise(node->getChild(i), router);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 16) return 0;
  std::vector<uint8_t> image(data, data + size);
  KtValuePackage package;
  if (package.bind(image.data(), static_cast<uint32_t>(image.size())) != 0) return 0;
  KtTestUIServices services(&KtMemorySystem::getDefault());
  services.system = &lightSystem();
  KtUISignalRouter router(&services, KtUISignalRouter::PoolSizes{64, 32, 128});
  KtUINodeFactoryRegistry registry(&services);
  auto* factory = ktPoolNew<KtComponentPool<FuzzNode>>(services.getUIPool(), &services, kCode, 32u);
  if (factory == nullptr || registry.registerFactory(factory) != 0) return 0;
  // "property" records make and configure marshals ("min", "max", "format" ...) from the data.
  KtSharedString::setAllocator(services.getUIPool());
  KtUIMarshalRegistry* marshals = nullptr;
  if (KtUIMarshalRegistry::install(marshals, &services) != 0) return 0;
  KtUIDataRegistry bindings(&services, nullptr, marshals);
  const KtUINodeRecord rootRecord(package.root());
  FuzzNode* root = load(*factory, router, registry, rootRecord, &bindings);
  KtValuePackageSection children;
  if (root != nullptr && rootRecord.openList("children", children) == 0)
    for (uint32_t i = 0; i < KtUINodeRecord::countOf(children) && i < 64; ++i) {
      KtUINodeRecord record;
      if (KtUINodeRecord::itemOf(children, i, record) != 0) continue;
      FuzzNode* child = load(*factory, router, registry, record, &bindings);
      if (child == nullptr || root->addChild(child) == 0) continue;
      child->shutdown();
      factory->destroy(child);
    }
  if (root != nullptr) {
    (void)root->onLoaded();
    root->focusFirstAvailable();
    for (int frame = 0; frame < 3; ++frame) {
      exercise(root, router);
      router.dispatch();
      (void)root->handleInput(KtUIFrameRecord{});
      root->update(KtUIFrameRecord{});
    }
    root->shutdown();
    factory->destroy(root);
  }
  bindings.releaseAll();
  (void)KtUIMarshalRegistry::uninstall(marshals);
  KtSharedString::setAllocator(nullptr);
  return 0;
}
