// A world-object module over its own builder and properties, with a recording linkable
// component, templates read into the builder's definitions, and pools checked at the end.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "kt_switch_pool.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_properties_module.h"
#include "world/kt_world_object_module.h"
#include "world/kt_world_object_store.h"
#include "world/loading/kt_exist_component.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Writes every link notification into a journal: "<own object> <op> <other object> <link>".
class KtLinkRecorder : public KtGameComponent, public KtILinkable {
  KT_DECLARE_TYPE()

public:
  void* getInterface(const KtObjectTypeInfo* type) override;
  KtErrorCode linkAdded(KtGameComponentHierarchy* target, const KtShortName& name) override;
  KtErrorCode incomingLinkAdded(KtILinkable* source, const KtShortName& name) override;
  KtErrorCode linkRemoved(KtGameComponentHierarchy* target, const KtShortName& name) override;
  KtErrorCode incomingLinkRemoved(KtILinkable* source, const KtShortName& name) override;

  static std::vector<std::string> journal;
  // What the next linkAdded calls answer, in call order; 0 once used up.
  static std::vector<KtErrorCode> answers;
};

class KtWorldObjectsTest : public ::testing::Test {
protected:
  KtWorldObjectsTest();
  ~KtWorldObjectsTest() override;

  static KtIAllocPool& heap() { return KtMemorySystem::getDefault(); }
  // Definitions live as long as the test; id is the first byte of the world-object id.
  KtComponentInitContext* define(const char* name, uint8_t id, uint8_t flags = 0, const std::string& overrides = "",
                                 const char* tmpl = "Linked");
  KtWorldObjectHandle make(const char* name, uint8_t id, uint8_t flags = 0, const std::string& overrides = "");
  static KtWorldObjectId idOf(uint8_t id);
  static KtExistComponent& exist(KtWorldObjectHandle handle);

  KtCaptureLog log;
  KtFailingPool pool{heap()};
  KtSwitchPool switcher{&pool};
  KtGameObjectBuilderModule builder;
  KtPropertiesModule properties;
  KtWorldObjectModule module;
  KtGameComponentFactoryOf<KtLinkRecorder> recorderFactory;
  std::vector<KtComponentInitContext*> definitions;
  KtVector<KtTemplateName> templates{&heap()};
};
