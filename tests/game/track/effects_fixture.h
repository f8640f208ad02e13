// The kart effects' fixture: world objects spawned through the world-object control from the
// effect templates, a recording render side, the attachment hierarchy and an owner object with
// attachment points; every world pool is checked empty at the end.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/messaging/kt_message_target.h"
#include "base/messaging/kt_object_directory.h"
#include "base/xml/kt_xml_reader.h"
#include "render/kt_renderer.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "track/effects/attachment_helper.h"
#include "track/effects/ribbon_effect.h"
#include "world/attachments/kt_attachment_component.h"
#include "world/attachments/kt_attachment_hierarchy.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_properties_module.h"
#include "world/kt_world_object_component.h"
#include "world/kt_world_object_module.h"
#include "world/kt_world_object_store.h"
#include "world/loading/kt_world_object_control_module.h"
#include "world/render/kt_particle_effect_component.h"
#include "world/render/kt_render_component_factories.h"
#include "world/render/standin/kt_render_command_recorder.h"
#include "world/render/standin/kt_render_proxies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace track_test {

// Builds a small but complete world for effect tests and takes it down again. The constructor
// connects renderer, recorder, definitions, properties, world objects and their control, then
// reads these templates; tests spawn objects from them by name. The modules and factories allocate
// from one counting pool, while the hierarchy, recorder and message target use the plain heap.
// Owners spawned by the helper are listed so that the destructor can destroy them first. After
// shutting everything down in dependency order, it expects the pool to hold no live block.
inline const char* const kEffectTemplates = R"(<templates count="4">
  <template name="RibbonEffect"><components size="2">
    <component name="WorldObject" type="WorldObject"><component name="RibbonComponent" type="RibbonComponent"/></component>
  </components></template>
  <template name="RuntimeParticleEffect"><components size="2">
    <component name="WorldObject" type="WorldObject"><component name="ParticleEffect" type="ParticleEffect"/></component>
  </components></template>
  <template name="ParticleEffect"><components size="2">
    <component name="WorldObject" type="WorldObject"><component name="ParticleEffect" type="ParticleEffect"/></component>
  </components></template>
  <template name="Owner"><components size="2">
    <component name="WorldObject" type="WorldObject"><component name="Attachment" type="Attachment"/></component>
  </components></template>
</templates>)";

class EffectsFixture : public ::testing::Test {
protected:
  // Static, so the default member initialisers below can call it before the constructor body runs.
  static KtIAllocPool& heap() { return KtMemorySystem::getDefault(); }
  static KtRendererParams rendererParams() {
    KtRendererParams params;
    params.allocator = &heap();
    return params;
  }

  // The members are already built here, so the recorder attaches before any factory gets the
  // renderer's channel. Component factories are registered before the templates that name their
  // types are read.
  EffectsFixture() {
    (void)KtObjectDirectory::init(&heap(), &heap());
    // Allocated from the heap rather than the counted pool, so it may outlive the leak check and
    // be deleted after it.
    messages = new KtMessageTarget(&heap(), &heap(), "WorldMessages");
    EXPECT_EQ(recorder.attach(renderer), 0);
    EXPECT_EQ(builder.initialiseWith(&pool, nullptr), 0);
    EXPECT_EQ(properties.initialiseWith(&pool, KtPropertiesModule::kDefaultQueueSize), 0);
    KtGameObjectDefinitions& defs = *builder.getDefinitions();
    EXPECT_EQ(KtRenderComponentFactories::registerAll(defs, &pool, 16, *renderer.channel()), 0);
    // The factory works on the points of the same hierarchy the module gets below, so owners'
    // points and attached objects meet in one place.
    EXPECT_EQ(KtAttachmentComponent::registerFactory(defs, &pool, &hierarchy.points()), 0);
    EXPECT_EQ(defs.registerComponentFactory(&ribbonFactory, &pool), 0);
    module.setAttachmentHierarchy(&hierarchy);
    EXPECT_EQ(module.initialiseWith(&pool, &builder, properties.getPropertyStore()), 0);
    EXPECT_EQ(control.initialiseWith(&pool, &module, nullptr, nullptr, nullptr), 0);
    (void)templates.setCapacity(0, KtVector<KtTemplateName>::kUnbounded);
    readTemplates(kEffectTemplates);
  }

  // A derived fixture's destructor runs before this one, so whatever it registered must already be
  // gone. Objects go first, then templates, then the factories, and the builder that owns the
  // definitions last.
  ~EffectsFixture() override {
    for (KtWorldObjectHandle object : owners) (void)control.destroyInstance(object);
    hierarchy.detachAll();
    (void)module.destroyAll();
    (void)control.shutdown();
    (void)module.shutdown();
    KtGameObjectDefinitions& defs = *builder.getDefinitions();
    (void)defs.removeTemplates(templates);
    KtAttachmentComponent::unregisterFactory(defs);
    (void)defs.unregisterComponentFactory(&ribbonFactory);
    KtRenderComponentFactories::unregisterAll(&defs);
    (void)properties.shutdown();
    (void)builder.shutdown();
    // Runs the commands that the teardown left queued, before the pool is counted.
    renderer.processCommands();
    // The members' own destructors have not run yet, so a block that a module would free only
    // there, and not in its shutdown, counts as a leak.
    EXPECT_EQ(pool.liveBlocks(), 0u) << "the effects gave back everything they took";
    delete messages;
  }

  // A failing ASSERT returns from this function only, so the calling constructor carries on.
  // Derived fixtures call it again to add their own templates, with the same name list.
  void readTemplates(const char* xml) {
    KtMemoryReadStream stream(xml, static_cast<uint32_t>(std::strlen(xml)));
    KtXmlReader reader(&stream, &heap(), 4096);
    ASSERT_EQ(reader.begin(), 0);
    ASSERT_EQ(builder.getDefinitions()->readTemplatesXml(reader, templates), 0);
    (void)reader.end();
  }

  // An owner object with offset points of those names (x = 1, 2, 3 ...).
  KtWorldObjectHandle spawnOwner(const std::vector<const char*>& points) {
    KtWorldObjectHandle object = nullptr;
    EXPECT_EQ(control.spawnInstance("Owner", object, nullptr), 0);
    if (object == nullptr) return nullptr;
    auto* attachment = static_cast<KtAttachmentComponent*>(
        KtGameObjectInstance::findComponent(object->root, &KtAttachmentComponent::s_typeInfo));
    // EXPECT is used because ASSERT cannot return from a function with a result; the loop
    // therefore checks the pointer again.
    EXPECT_NE(attachment, nullptr);
    float x = 1.0f;
    for (const char* name : points) {
      KtMatrix4 offset;
      // Only the translation column is set; the others keep the matrix's default.
      offset.col[3] = {x, 0.0f, 0.0f, 1.0f};
      x += 1.0f;
      if (attachment != nullptr) {
        EXPECT_EQ(attachment->addOffsetPoint(name, offset), 0);
      }
    }
    owners.push_back(object);
    return object;
  }

  // The parent object of child in the hierarchy, null when it hangs nowhere.
  KtWorldObjectComponent* parentOf(KtWorldObjectHandle child) {
    // A linear search through the nodes. The parent is an index into the same list and is read
    // only once isAttached() confirms it, so a missing node and an unattached one both give null.
    for (uint32_t i = 0; i < hierarchy.getNodeCount(); ++i) {
      KtAttachmentNode* node = hierarchy.getNode(i);
      if (node->object == child->root && node->isAttached()) return hierarchy.getNode(node->parent)->object;
    }
    return nullptr;
  }

  // A null effect maps to id 0, so countOf() can be called with an effect that was never made.
  static uint32_t proxyOf(const KtRenderParticleEffect* effect) { return effect != nullptr ? effect->id() : 0; }
  uint32_t countOf(const KtRenderParticleEffect* effect, uint32_t command) const {
    return recorder.countOf(proxyOf(effect), command);
  }

  KtCaptureLog log;
  KtFailingPool pool{heap()};
  // Members are built in declaration order: the renderer needs the heap function above, and the
  // ribbon factory further down takes the renderer's channel, so it has to stay below this line.
  KtRenderer renderer{rendererParams()};
  KtRenderCommandRecorder recorder{&heap(), true};
  KtMessageTarget* messages = nullptr;
  KtAttachmentHierarchy hierarchy{&heap()};
  KtGameObjectBuilderModule builder;
  KtPropertiesModule properties;
  KtWorldObjectModule module;
  KtWorldObjectControlModule control;
  KtVector<KtTemplateName> templates{&heap()};
  RibbonComponentFactory ribbonFactory{*renderer.channel()};
  std::vector<KtWorldObjectHandle> owners;
};

} // namespace track_test
