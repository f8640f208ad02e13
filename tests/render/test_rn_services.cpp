// The render-side directory: plug-in and participant lists, the factory map and its codes.
#include "base/core/kt_object_type_info.h"
#include "base/core/memory/kt_memory_system.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_command_processor.h"
#include "render/kt_rn_services.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NoFactory : KtRnObjectFactory {
  KtRnRenderObject* create(const void*) override { return nullptr; }
  void destroy(KtRnRenderObject*) override {}
};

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
  KtRnServices services(&KtMemorySystem::getDefault(), 2);
  NoFactory f1, f2, f3;
  KtCaptureLog log;
  EXPECT_EQ(services.registerFactory(&g_typeA, &f1), 0);
  EXPECT_EQ(services.registerFactory(&g_typeA, &f2), KtErr::kAlreadyExists);
  EXPECT_EQ(services.registerFactory(&g_typeB, &f2), 0);
  EXPECT_EQ(services.registerFactory(&g_typeC, &f3), KtErr::kNoRoom);
  EXPECT_EQ(services.findFactory(&g_typeA), &f1);
  EXPECT_EQ(services.findFactory(&g_typeC), nullptr);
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
  ASSERT_EQ(services.removePlugin(&b), 0);
  EXPECT_EQ(services.removePlugin(&b), KtErr::kNotFound);
  processor.processCommands();
  EXPECT_EQ(trace, "babceaec");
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
  ASSERT_EQ(services.frameParticipants().count(), 1u);
  EXPECT_EQ(services.frameParticipants()[0], &q);
  services.setUserWord(0x1234);
  EXPECT_EQ(services.getUserWord(), 0x1234u);
  EXPECT_EQ(services.getRenderAllocator(), services.getAllocator());
}
