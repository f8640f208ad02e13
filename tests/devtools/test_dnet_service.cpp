// Stream services: attaching and detaching, stream handles and their lookups.
#include "devtools/kt_dnet_service.h"

#include "base/core/memory/kt_memory_system.h"
#include "devtools/kt_loopback_connection.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

namespace {

class DnetServiceTest : public ::testing::Test {
protected:
  DnetServiceTest() : m_pool(KtMemorySystem::getDefault()) {}

  // Services are locals of the test bodies, so they are destroyed before these two members. That
  // order is needed because a service's destructor still detaches from the link and frees to the
  // pool.
  KtFailingPool m_pool;
  KtLoopbackConnection m_link;
};

TEST_F(DnetServiceTest, AttachSubscribesAndRegistersDetachUndoesIt) {
  {
    KtDnetService service("DNETFILESTREAM", &m_pool, 4);
    EXPECT_STREQ(service.getChannel().getName(), "DNETFILESTREAM");
    ASSERT_EQ(service.attach(&m_link, "q.fle.stm"), 0);
    EXPECT_TRUE(service.isAttached());
    // The request name given to attach becomes the channel's subscription, and detach has to take
    // it away again.
    EXPECT_TRUE(service.getChannel().isSubscribed(KtDnetHeader("q.fle.stm", "")));
    EXPECT_TRUE(m_link.isRegistered(&service.getChannel()));
    EXPECT_EQ(m_link.serviceCount(), 1u);

    KtErrorScope scope;
    // An attached service refuses a second attach, even with the same link and name. The error is
    // reported as well as returned, which the scope picks up.
    EXPECT_EQ(service.attach(&m_link, "q.fle.stm"), KtErr::kAlreadyConnected);
    EXPECT_EQ(scope.code, KtErr::kAlreadyConnected);

    EXPECT_EQ(service.detach(), 0);
    EXPECT_FALSE(service.isAttached());
    EXPECT_FALSE(m_link.isRegistered(&service.getChannel()));
    EXPECT_EQ(m_link.serviceCount(), 0u);
    EXPECT_FALSE(service.getChannel().isSubscribed(KtDnetHeader("q.fle.stm", "")));
    // A repeated detach is harmless and answers 1, so callers can tell it from the detach that did
    // the work.
    EXPECT_EQ(service.detach(), 1) << "already detached";

    // The service is left attached on purpose here, so that only its destructor can bring the
    // link's count back to 0.
    ASSERT_EQ(service.attach(&m_link, "q.fle.stm"), 0) << "attachable again";
  }
  EXPECT_EQ(m_link.serviceCount(), 0u) << "the destructor detached";
  EXPECT_EQ(m_pool.liveBlocks(), 0u);
}

TEST_F(DnetServiceTest, AttachFailuresLeaveTheServiceDetached) {
  KtDnetService service("DNETSCREENSHOTS", &m_pool, 2);
  KtErrorScope scope;
  EXPECT_EQ(service.attach(nullptr, "q.scr.st"), KtErr::kMissingObject);
  EXPECT_EQ(scope.code, KtErr::kMissingObject);
  // The link keeps refusing registrations with this code until it is set back to 0.
  m_link.failRegistrationWith(KtErr::kBusy);
  EXPECT_EQ(service.attach(&m_link, "q.scr.st"), KtErr::kBusy);
  EXPECT_FALSE(service.isAttached());
  m_link.failRegistrationWith(0);
  EXPECT_EQ(service.attach(&m_link, "q.scr.st"), 0) << "a refused registration does not block the next attach";
}

TEST_F(DnetServiceTest, StreamHandlesAnswerOnlyForOpenStreams) {
  KtDnetService service("DNETFILESTREAM", &m_pool, 2);
  KtDnetStreamHandle handle;
  EXPECT_EQ(service.openStream(1, handle), 57) << "not attached";
  ASSERT_EQ(service.attach(&m_link, "q.fle.stm"), 0);
  ASSERT_EQ(service.openStream(7, handle), 0);
  // The duplicate is refused without disturbing the stream opened first: the same handle still
  // answers as open below.
  EXPECT_EQ(service.openStream(7, handle), 22) << "id already open";
  EXPECT_EQ(service.openStream(0, handle), KtErr::kInvalid);

  uint8_t buffer[4];
  EXPECT_EQ(handle.isOpen(), 1);
  EXPECT_EQ(handle.bind(buffer), 0);
  EXPECT_EQ(handle.write(buffer, 4), 0);
  EXPECT_EQ(handle.close(), 0);

  struct Case {
    const char* what;
    KtDnetStreamHandle handle;
    // True where the failure is also reported to the error scope. Only the handle without a
    // service does that; an id that names no open stream just returns 57.
    bool reported;
  };
  const Case cases[] = {
      {"no service", {nullptr, 7}, true},
      {"id 0", {&service, 0}, false},
      {"unknown id", {&service, 8}, false},
  };
  for (const Case& c : cases) {
    KtDnetStreamHandle h = c.handle;
    // A fresh scope for each case keeps a code reported by an earlier case from being mistaken for
    // this one's.
    KtErrorScope scope;
    EXPECT_EQ(h.bind(buffer), 57) << c.what;
    EXPECT_EQ(h.write(buffer, 4), 57) << c.what;
    EXPECT_EQ(h.close(), 57) << c.what;
    EXPECT_EQ(h.isOpen(), 0) << c.what;
    EXPECT_EQ(scope.code, c.reported ? 57 : 0) << c.what;
  }

  ASSERT_EQ(service.detach(), 0);
  EXPECT_EQ(service.getStreamCount(), 0u);
  EXPECT_EQ(handle.isOpen(), 0) << "detach closed every stream";
  EXPECT_EQ(handle.bind(buffer), KtErr::kNotConnected);
}

TEST_F(DnetServiceTest, StreamListIsBoundedByMaxStreams) {
  KtDnetService service("DNETFILESTREAM", &m_pool, 2);
  ASSERT_EQ(service.attach(&m_link, "q.fle.stm"), 0);
  KtDnetStreamHandle handle;
  EXPECT_EQ(service.openStream(1, handle), 0);
  EXPECT_EQ(service.openStream(2, handle), 0);
  EXPECT_EQ(service.openStream(3, handle), KtErr::kNoMemory);
  // The refused third stream adds nothing to the list, and ids 1 and 2 stay open.
  EXPECT_EQ(service.getStreamCount(), 2u);
  // Measured with both streams open, so the difference after detach is exactly one block per
  // stream. Blocks the service holds for itself stay out of the sum.
  const uint32_t before = m_pool.liveBlocks();
  ASSERT_EQ(service.detach(), 0);
  EXPECT_EQ(m_pool.liveBlocks(), before - 2) << "records freed to the pool";
}

TEST_F(DnetServiceTest, StreamCallbackIsKept) {
  KtDnetService service("DNETFILESTREAM", &m_pool, 1);
  EXPECT_TRUE(service.getStreamCallback().isEmpty());
  // The unary plus turns the lambda into a plain function pointer. It returns 5 so that the answer
  // cannot be confused with an ordinary success of 0.
  auto callback = KtDnetService::StreamCallback::fromFunction(+[](KtDnetStreamHandle) -> KtErrorCode { return 5; });
  EXPECT_EQ(service.setStreamCallback(callback), 0);
  EXPECT_EQ(service.getStreamCallback()(KtDnetStreamHandle()), 5);
}

} // namespace
