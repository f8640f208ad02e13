// The file-stream module: its service opened on the host link, two stream slots taken in
// order, and rings drained every frame.
#include "devtools/kt_dnet_file_streamer_module.h"

#include "base/app/kt_frame_time.h"
#include "base/core/memory/kt_memory_system.h"
#include "devtools/kt_loopback_connection.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

namespace {

TEST(DnetFileStreamer, OpensItsServiceTakesTwoStreamsAndDrainsTheirRings) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  KtLoopbackConnection link;
  {
    // The inner scope destroys the module before the pool and the link are counted below, so a
    // block or registration it kept would show up there.
    KtDnetFileStreamerModule module;
    ASSERT_EQ(module.initialiseWith(&pool, &link), 0);
    KtDnetService* service = module.getService();
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->isAttached());
    EXPECT_STREQ(service->getRequestName(), "q.fle.stm");
    KtDnetStreamHandle handles[2];
    for (uint32_t i = 0; i < 2; ++i) {
      ASSERT_EQ(service->openStream(i + 1, handles[i]), 0);
      EXPECT_EQ(service->getStreamCallback()(handles[i]), 0);
    }
    // Both slots are taken by streams 1 and 2 at this point. The callback still answers 0 for the
    // surplus id 9, and the two checks that follow show neither slot was overwritten.
    EXPECT_EQ(service->getStreamCallback()(KtDnetStreamHandle{service, 9}), 0) << "no free slot: ignored";
    EXPECT_EQ(module.getStream(0).streamId, 1u);
    EXPECT_EQ(module.getStream(1).streamId, 2u);
    // Twelve bytes are put straight into the second ring, with no stream writing them. One
    // updateStep must bring its count from 12 back to 0.
    ASSERT_EQ(module.getRing(1).produce(12), 0);
    KtFrameTime frame{};
    EXPECT_EQ(module.updateStep(frame), 0);
    EXPECT_EQ(module.getRing(1).getCount(), 0u) << "the bytes are released";
    EXPECT_EQ(module.shutdown(), 0);
    EXPECT_EQ(module.getService(), nullptr);
  }
  EXPECT_EQ(pool.liveBlocks(), 0u);
  EXPECT_EQ(link.serviceCount(), 0u);
}

TEST(DnetFileStreamer, WithoutAConnectionTheServiceStaysClosedAndWithoutAPoolItAnswers12) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  KtDnetFileStreamerModule closed;
  // A null connection is no error: the service object is still created, it just never gets
  // attached.
  ASSERT_EQ(closed.initialiseWith(&pool, nullptr), 0);
  ASSERT_NE(closed.getService(), nullptr);
  EXPECT_FALSE(closed.getService()->isAttached());
  KtFrameTime frame{};
  EXPECT_EQ(closed.updateStep(frame), 0) << "the empty rings still drain";
  // The capture has to exist before the failing call, since the test reads the logged text
  // afterwards.
  KtCaptureLog log;
  KtDnetFileStreamerModule none;
  EXPECT_EQ(none.initialiseWith(nullptr, nullptr), KtErr::kNoMemory);
  EXPECT_TRUE(log.contains("no pool VYR_APPLICATION")) << log.text();
}

} // namespace
