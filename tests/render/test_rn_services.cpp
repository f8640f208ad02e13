// The render-side directory: plug-in and participant lists, the factory map and its codes.
#include "base/core/kt_object_type_info.h"
#include "base/core/memory/kt_memory_system.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_command_processor.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_resource.h"
#include "render/kt_rn_resource_registry.h"
#include "render/kt_rn_services.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Stub that gives out no object: the factory test compares pointers in the directory and does not
// call create().
struct NoFactory : KtRnObjectFactory {
  KtRnRenderObject* create(const void*) override { return nullptr; }
  void destroy(KtRnRenderObject*) override {}
};

// Writes one letter for the hook and one for the plug-in, so the trace shows both which hook ran
// and in what list order. The string is borrowed and must outlive the plug-in.
struct OrderPlugin : KtRnPlugin {
  OrderPlugin(std::string* trace, char tag) : trace(trace), tag(tag) {}
  void scheduleFrameJobs() override { *trace += std::string("b") + tag; }
  void afterSubmit() override { *trace += std::string("e") + tag; }
  std::string* trace;
  char tag;
};

struct Participant : KtRnFrameParticipant {
  void setViewCount(uint32_t, uint32_t) override {}
  void endFrame() override {}
};

KtObjectTypeInfo g_typeA, g_typeB, g_typeC;

} // namespace

TEST(RnServices, FactoryRegistrationAnswersAlreadyExistsAndNoRoom) {
  // Room for two factories, so the third distinct type is the first to meet kNoRoom.
  KtRnServices services(&KtMemorySystem::getDefault(), 2);
  NoFactory f1, f2, f3;
  KtCaptureLog log;
  EXPECT_EQ(services.registerFactory(&g_typeA, &f1), 0);
  // A refused registration leaves the old entry alone: the lookup of g_typeA below still answers
  // f1, not f2.
  EXPECT_EQ(services.registerFactory(&g_typeA, &f2), KtErr::kAlreadyExists);
  EXPECT_EQ(services.registerFactory(&g_typeB, &f2), 0);
  EXPECT_EQ(services.registerFactory(&g_typeC, &f3), KtErr::kNoRoom);
  EXPECT_EQ(services.findFactory(&g_typeA), &f1);
  EXPECT_EQ(services.findFactory(&g_typeC), nullptr);
  // Removal goes by factory pointer, not by type. The place it frees is what lets g_typeC register
  // at the end.
  services.unregisterFactory(&f1);
  services.unregisterFactory(&f3);  // absent: nothing happens
  EXPECT_EQ(services.findFactory(&g_typeA), nullptr);
  EXPECT_EQ(services.findFactory(&g_typeB), &f2);
  EXPECT_EQ(services.registerFactory(&g_typeC, &f3), 0);
}

TEST(RnServices, PluginsRunInListOrderAroundEachBatchAndRemovingTheAbsentAnswersNotFound) {
  KtRnServices services(&KtMemorySystem::getDefault(), 4);
  KtRnCommandChannel channel(&KtMemorySystem::getDefault(), 4, 1024);
  KtRnCommandProcessor processor(&channel, &services);
  std::string trace;
  OrderPlugin a(&trace, 'a'), b(&trace, 'b'), c(&trace, 'c');
  for (KtRnPlugin* p : {static_cast<KtRnPlugin*>(&a), static_cast<KtRnPlugin*>(&b), static_cast<KtRnPlugin*>(&c)}) {
    ASSERT_EQ(services.addPlugin(p), 0);
  }
  // Taking out the middle plug-in shows that those on either side keep their order.
  ASSERT_EQ(services.removePlugin(&b), 0);
  EXPECT_EQ(services.removePlugin(&b), KtErr::kNotFound);
  // No command was queued, yet the hooks still run. The trace reads "ba", "bc", "ea", "ec": both
  // scheduleFrameJobs calls come before the first afterSubmit, and both passes go in list order.
  processor.processCommands();
  EXPECT_EQ(trace, "babceaec");
  // OrderPlugin overrides neither start nor stop, so these are the base class's answers.
  EXPECT_EQ(a.start(), 0);
  EXPECT_EQ(a.stop(), 0);
}

TEST(RnServices, FrameParticipantsAndTheUserWord) {
  KtRnServices services(&KtMemorySystem::getDefault(), 4);
  Participant p, q;
  ASSERT_EQ(services.addFrameParticipant(&p), 0);
  ASSERT_EQ(services.addFrameParticipant(&q), 0);
  EXPECT_EQ(services.removeFrameParticipant(&p), 0);
  EXPECT_EQ(services.removeFrameParticipant(&p), KtErr::kNotFound);
  // After p is gone q has moved down to index 0, so an index is not a lasting name for a
  // participant.
  ASSERT_EQ(services.frameParticipants().count(), 1u);
  EXPECT_EQ(services.frameParticipants()[0], &q);
  services.setUserWord(0x1234);
  EXPECT_EQ(services.getUserWord(), 0x1234u);
  EXPECT_EQ(services.getRenderAllocator(), services.getAllocator());
}

TEST(RnServices, ResourceLookupsGoToTheRegistryAndTheHandleWordIsARecordsFirstWord) {
  KtIAllocPool* heap = &KtMemorySystem::getDefault();
  KtRnServices services(heap, 2);
  // Before a registry is set a lookup answers null, the same answer as for an unknown id.
  EXPECT_EQ(services.findResourceById(7), nullptr) << "no registry";
  EXPECT_EQ(services.getNameTables(), nullptr);
  KtRnResourceRegistry registry(heap, heap, nullptr, nullptr);
  KtRenderNameTables names;
  services.setResourceRegistry(&registry);
  services.setNameTables(&names);
  auto* texture = ktPoolNew<KtRnTextureResource>(heap, heap, nullptr, 1u);
  ASSERT_EQ(registry.addNamed(7, texture, "white"), 0);
  EXPECT_EQ(services.findResourceById(7), texture);
  EXPECT_EQ(services.findResourceById(8), nullptr);
  EXPECT_EQ(services.findResourceByName("white"), texture);
  EXPECT_EQ(services.findResourceByName("black"), nullptr);
  EXPECT_EQ(services.getNameTables(), &names);
  // The texture pointer is not used after this; the check that follows goes by id.
  ASSERT_EQ(registry.destroyResource(7), 0);
  EXPECT_EQ(services.findResourceById(7), nullptr);

  int object = 0;
  // The int only lends a distinct address, and the cast pointer must not be dereferenced as a
  // render object.
  KtRnProxyObject proxy{reinterpret_cast<KtRnRenderObject*>(&object), nullptr};
  EXPECT_EQ(KtRnServices::getHandleWord(&proxy), reinterpret_cast<uintptr_t>(&object));
}
