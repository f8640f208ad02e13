// Stream chains: build errors, lanes, tickets and runs through codec links.
#include "storage/chain/kt_stream_chain.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/thread/kt_thread.h"
#include "storage/crypto/kt_aes_link_key.h"
#include "storage/kt_test_codec_allocator.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct ChainFixture : ::testing::Test {
  // Serves the chain's own blocks and the codec states alike, so one count covers both. As a
  // fixture member it outlives the chains that the test bodies hold.
  KtTestCodecHeap heap;
  uint32_t sizes[9] = {64, 4096, 4096, 128, 128, 65536, 65536, 4096, 4096};
  KtStreamChainParams params;

  // Reads sizes and params at the moment of the call, so a test must change them before it calls
  // make.
  std::unique_ptr<KtStreamChain> make(std::vector<uint8_t> kinds, uint32_t lanes = 2) {
    params.codecAllocator = heap.allocator();
    return std::make_unique<KtStreamChain>(kinds.data(), uint32_t(kinds.size()), sizes, lanes, heap.allocator(),
                                           heap.allocator(), params);
  }
  // Chains are locals of the test bodies and are gone by now, so a block still live here has
  // leaked.
  void TearDown() override { EXPECT_EQ(heap.liveBlocks(), 0u); }
};

TEST_F(ChainFixture, BadLinkKindsFailTheBuild) {
  const KtAesLinkKey key("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  struct Case {
    std::vector<uint8_t> kinds;
    // Kinds run from 1 to 9, hence 0, 10 and 0x80 are refused, as is an empty list. Kind 4 is
    // refused here for want of a key: the same list builds further down once params.aesKey is set.
    KtErrorCode expected;
  } cases[] = {{{}, 22}, {{0}, 22}, {{10}, 22}, {{1, 0x80}, 22}, {{4}, 22}, {{1, 9}, 0}};
  for (const Case& c : cases) {
    auto chain = make(c.kinds);
    EXPECT_EQ(chain->buildError, c.expected) << c.kinds.size();
    uint8_t in[4] = {1}, out[4];
    uint32_t got = 0;
    if (c.expected != 0) {
      // A chain that failed to build hands out no ticket, so there is nothing to release.
      EXPECT_EQ(chain->submit(in, 4, out, 4, &got), nullptr);
    }
  }
  params.aesKey = &key;
  EXPECT_EQ(make({4})->buildError, 0);
}

TEST_F(ChainFixture, CopyChainDeliversWhatFits) {
  auto chain = make({1});
  const uint8_t src[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  uint8_t out[16] = {};
  // Starts at 99 so that a run which never stored its count would be noticed.
  uint32_t got = 99;
  KtChain::TransformTicket* ticket = chain->submit(src, 10, out, 4, &got);
  ASSERT_NE(ticket, nullptr);
  // With no worker set the run happens inside submit, so the ticket has ended before the caller
  // sees it. Output that does not fit is cut without an error: 4 of the 10 bytes arrive and the
  // result is still 0.
  EXPECT_EQ(ticket->poll(), 0);
  EXPECT_EQ(ticket->getResult(), 0);
  EXPECT_EQ(got, 4u);
  ticket->release();
  ticket = chain->submit(src, 10, out, 16, &got);
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(out[9], 9);
  ticket->release();
  // Null input is reported through the ticket and not by a null return, so the lane is taken and
  // has to be released as usual.
  ticket = chain->submit(nullptr, 10, out, 16, &got);
  EXPECT_EQ(ticket->getResult(), KtErr::kInvalid);
  ticket->release();
}

TEST_F(ChainFixture, LanesAreTakenUntilReleased) {
  auto chain = make({1}, 2);
  const uint8_t src[4] = {1, 2, 3, 4};
  uint8_t out[4];
  uint32_t got = 0;
  KtChain::TransformTicket* a = chain->submit(src, 4, out, 4, &got);
  KtChain::TransformTicket* b = chain->submit(src, 4, out, 4, &got);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Both runs have long ended, yet the lanes stay taken: it is release that frees a lane, not the
  // end of its run.
  EXPECT_EQ(chain->submit(src, 4, out, 4, &got), nullptr);
  a->release();
  KtChain::TransformTicket* c = chain->submit(src, 4, out, 4, &got);
  // The freed lane is reused together with its ticket object, so a ticket pointer kept past
  // release may come to stand for another caller's run.
  EXPECT_EQ(c, a);
  b->release();
  c->release();
}

TEST_F(ChainFixture, ZeroBufferBeforeALaterLinkFailsTheRun) {
  // Must precede make. The submission still returns a ticket, and the fault shows up as the result
  // of the run.
  sizes[0] = 0;
  auto chain = make({1, 1});
  const uint8_t src[4] = {1, 2, 3, 4};
  uint8_t out[4];
  uint32_t got = 0;
  KtChain::TransformTicket* t = chain->submit(src, 4, out, 4, &got);
  EXPECT_EQ(t->getResult(), KtErr::kInvalid);
  t->release();
}

TEST_F(ChainFixture, CodecChainsRoundTripAcrossSubmissions) {
  std::vector<uint8_t> input;
  // A phrase of 17 characters repeats, and every 251st byte is raised by one, so i = 0 gives 'l'
  // and not 'k'. The text packs well without being purely periodic.
  for (int i = 0; i < 30000; ++i) input.push_back(uint8_t("kart track drift "[i % 17] + (i % 251 == 0)));
  struct Case {
    std::vector<uint8_t> encode, decode;
  } cases[] = {{{1, 2}, {1, 3}}, {{6}, {7}}, {{8}, {9}}, {{1, 2, 8}, {9, 3}}};
  for (const Case& c : cases) {
    auto enc = make(c.encode);
    auto dec = make(c.decode);
    ASSERT_EQ(enc->buildError, 0);
    ASSERT_EQ(dec->buildError, 0);
    // The second round reuses the same two chains, so codec state left over from the first would
    // spoil it.
    for (int round = 0; round < 2; ++round) {
      // A chain cuts output that does not fit without complaint, so back gets one spare byte: a
      // surplus byte then shows up in backSize.
      std::vector<uint8_t> coded(input.size() * 2), back(input.size() + 1);
      uint32_t codedSize = 0, backSize = 0;
      KtChain::TransformTicket* t = enc->submit(input.data(), uint32_t(input.size()), coded.data(),
                                                uint32_t(coded.size()), &codedSize);
      ASSERT_EQ(t->wait(), 0);
      ASSERT_EQ(t->getResult(), 0);
      t->release();
      t = dec->submit(coded.data(), codedSize, back.data(), uint32_t(back.size()), &backSize);
      ASSERT_EQ(t->getResult(), 0);
      t->release();
      back.resize(backSize);
      EXPECT_EQ(back, input) << c.encode.size() << " round " << round;
    }
  }
}

TEST_F(ChainFixture, FailedCodecStateLeavesTheChainBuiltButRunsFail) {
  // A deflate level beyond 9 is refused when the codec state is created. The chain counts as built
  // all the same, and the missing state surfaces in each run as kNotAllowed.
  params.deflateLevel = 10;
  auto chain = make({8});
  EXPECT_EQ(chain->buildError, 0);
  const uint8_t src[4] = {1, 2, 3, 4};
  uint8_t out[64];
  uint32_t got = 0;
  KtChain::TransformTicket* t = chain->submit(src, 4, out, 64, &got);
  EXPECT_EQ(t->getResult(), KtErr::kNotAllowed);
  t->release();
}

// Refusing allocation 0, 1, 2, ... in turn: the chain's own blocks fail the build with 12; the
// inflate state's fail only its runs (with 1); nothing leaks either way.
TEST_F(ChainFixture, EveryAllocationFailureFailsTheBuildWith12) {
  const uint8_t src[4] = {1, 2, 3, 4};
  uint8_t out[8];
  uint32_t got = 0;
  int n = 0;
  for (;; ++n) {
    heap.failAt(n);
    {
      // The inner block destroys the chain before the live blocks are counted, whether or not it
      // was built.
      auto chain = make({1, 9});
      // No refusal took place, so the build needed fewer allocations than n + 1. The loop ends
      // here, with n as the number a full build makes.
      if (!heap.injected()) {
        EXPECT_EQ(chain->buildError, 0);
        break;
      }
      EXPECT_TRUE(chain->buildError == 0 || chain->buildError == 12) << n;
      if (chain->buildError == 0) {
        KtChain::TransformTicket* t = chain->submit(src, 4, out, 8, &got);
        ASSERT_NE(t, nullptr);
        EXPECT_NE(t->getResult(), 0) << n;
        t->release();
      }
    }
    EXPECT_EQ(heap.liveBlocks(), 0u) << n;
  }
  EXPECT_GT(n, 6);
}

TEST_F(ChainFixture, LanesRunOnTheWorkerSetAndReleaseWaitsForTheJob) {
  std::vector<uint8_t> input(20000);
  for (size_t i = 0; i < input.size(); ++i) input[i] = uint8_t("lap boost "[i % 10]);
  std::vector<uint8_t> coded(input.size() * 2);
  uLongf codedSize = uLongf(coded.size());
  z_stream zs{};
  // Negative window bits make zlib write a raw stream without header or checksum, the form that
  // kind 9 reads.
  ASSERT_EQ(deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  zs.next_in = input.data();
  zs.avail_in = uInt(input.size());
  zs.next_out = coded.data();
  zs.avail_out = uInt(codedSize);
  ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  codedSize = zs.total_out;
  deflateEnd(&zs);

  KtWorkerSet set(&KtMemorySystem::getDefault(), 4096);
  KtThread thread("chainWorker", 0);
  KtWorkerThreadTask task("chainWorker", &KtMemorySystem::getDefault(), 3, 0);
  // The task joins the set before its thread runs, so jobs can be queued while none is carried
  // out.
  set.addWorker(&task);
  // Declared after the set, the thread and the task, so it is destroyed before them.
  auto chain = make({9}, 3);
  ASSERT_EQ(chain->buildError, 0);
  // From here on submit queues a job for the set and does not run the links on the calling thread.
  chain->workerSet = &set;
  std::vector<uint8_t> out[3];
  uint32_t got[3] = {};
  KtChain::TransformTicket* tickets[3];
  for (int i = 0; i < 3; ++i) {
    out[i].resize(input.size());
    tickets[i] = chain->submit(coded.data(), uint32_t(codedSize), out[i].data(), uint32_t(input.size()), &got[i]);
    ASSERT_NE(tickets[i], nullptr);
  }
  // The worker has not started: every job is queued, every lane taken.
  EXPECT_EQ(tickets[0]->poll(), KtErr::kTimedOut);
  EXPECT_EQ(tickets[0]->getResult(), KtErr::kPending);
  EXPECT_EQ(chain->submit(coded.data(), 4, out[0].data(), 4, &got[0]), nullptr);
  std::atomic<int> afterRelease{-1};
  // Needs a thread of its own: release waits for a job that cannot begin until the worker starts
  // below, so calling it here directly would hang the test.
  std::thread releaser([&] {
    tickets[2]->release();  // blocks until the job has ended
    afterRelease = tickets[2]->poll();
  });
  ASSERT_EQ(task.startOn(thread), 0);
  // The third ticket belongs to the releaser thread, so this loop stops at two.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(tickets[i]->wait(), 0);
    EXPECT_EQ(tickets[i]->getResult(), 0);
    EXPECT_EQ(got[i], input.size());
    EXPECT_EQ(out[i], input);
    tickets[i]->release();
  }
  // The join comes before out[2] is read, since the job and the releaser work on other threads.
  releaser.join();
  EXPECT_EQ(afterRelease.load(), 0);
  EXPECT_EQ(out[2], input);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tickets[i]->busy.load(), 0);
}

TEST_F(ChainFixture, AFullJobQueueEndsTheLaneWithItsCode) {
  // A small queue memory of 64, against 4096 in the test above, so that eight submissions are more
  // than it can hold.
  KtWorkerSet set(&KtMemorySystem::getDefault(), 64);
  KtThread thread("chainIdle", 0);
  KtWorkerThreadTask task("chainIdle", &KtMemorySystem::getDefault(), 3, 0);
  set.addWorker(&task);
  auto chain = make({1}, 8);
  chain->workerSet = &set;
  const uint8_t src[4] = {1, 2, 3, 4};
  uint8_t out[8][4];
  uint32_t got[8] = {};
  std::vector<KtChain::TransformTicket*> tickets;
  KtErrorScope scope;
  for (int i = 0; i < 8; ++i) {
    KtChain::TransformTicket* t = chain->submit(src, 4, out[i], 4, &got[i]);
    ASSERT_NE(t, nullptr);
    tickets.push_back(t);
    // The worker is not running, so a queued job cannot end. A ticket that polls 0 here must have
    // been refused.
    if (t->poll() == 0) break;  // refused by the queue: ended at once
  }
  // Checks that the loop ended on a refusal and did not just run out of lanes.
  ASSERT_EQ(tickets.back()->poll(), 0);
  EXPECT_EQ(tickets.back()->getResult(), KtErr::kNoMemory);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  ASSERT_EQ(task.startOn(thread), 0);  // the queued ones run now
  for (KtChain::TransformTicket* t : tickets) {
    ASSERT_EQ(t->wait(), 0);
    t->release();
  }
  // Leaves out the last ticket, the refused one, whose run never took place.
  for (size_t i = 0; i + 1 < tickets.size(); ++i) EXPECT_EQ(got[i], 4u);
}

} // namespace
