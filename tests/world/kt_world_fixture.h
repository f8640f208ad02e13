// Test components and a fixture with definitions, a property store and a world-object store.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "world/kt_game_component.h"
#include "world/kt_game_object_definitions.h"
#include "world/kt_game_object_instances.h"
#include "world/kt_property_store.h"
#include "world/kt_world_object_component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Every component writes what happens to it into one journal: "<op> <name>".
extern std::vector<std::string> g_journal;

// A plain component; failOn names the one operation that fails with kFailCode.
class KtTestComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr KtErrorCode kFailCode = 77;
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  KtErrorCode store(KtArchiveWriter& out) override;
  KtErrorCode restore(KtArchiveReader& in) override;

  // What this component's "speed" property read at initialise (-1 when none).
  int32_t speed = -1;
  // Bytes its store writes (a blob), to make large archived state.
  uint32_t stateBytes = 0;
  static std::string failOn;
};

// A component that listens to its object's transform.
class KtTestListener : public KtGameComponent, public KtITransformListener {
  KT_DECLARE_TYPE()

public:
  void* getInterface(const KtObjectTypeInfo* type) override;
  void onTransformChanged(const KtMatrix4& transform) override;
  std::vector<KtMatrix4> heard;
};

// An inner hierarchy.
class KtTestGroup : public KtGameComponentHierarchy {
  KT_DECLARE_TYPE()
};

class KtWorldTest : public ::testing::Test {
protected:
  KtWorldTest();
  ~KtWorldTest() override;

  KtIAllocPool& pool() { return KtMemorySystem::getDefault(); }
  // Reads a "templates" document; the code of the read.
  KtErrorCode readTemplates(const std::string& xml);
  KtErrorCode readInstances(KtGameObjectInstances& into, const std::string& xml);
  // A definition of template tmpl named name, with optional overrides XML (a values list body).
  KtComponentInitContext* makeDefinition(const char* name, const char* tmpl, uint8_t id, const std::string& overrides = "");

  KtGameObjectDefinitions defs;
  KtVector<KtTemplateName> added;
  KtGameComponentFactoryOf<KtTestComponent> plainFactory;
  KtGameComponentFactoryOf<KtTestListener> listenerFactory;
  KtGameComponentFactoryOf<KtTestGroup> groupFactory;
  KtWorldObjectComponentFactory worldFactory;
  std::vector<KtComponentInitContext*> definitions;
};

std::string ktTestMatrixText(float x, float y, float z);
