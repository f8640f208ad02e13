// Property live editing over the loopback link: the connection's frames, changes and reads of
// published properties, bad requests, and the reply limits.
#include "world/devtools/kt_live_edit_manager.h"

#include "base/app/kt_frame_time.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector3.h"
#include "base/value/kt_value_type.h"
#include "devtools/kt_dnet_channel.h"
#include "devtools/kt_loopback_connection.h"
#include "devtools/proto/live_edit.pb-c.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "world/kt_properties_module.h"
#include "world/kt_property_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Value kinds travel as numeric codes derived from four-character names. A request's typeuid must
// be built the same way as these to be recognised.
constexpr uint32_t kFloat = ktValueTypeCode("fp32");
constexpr uint32_t kVec3 = ktValueTypeCode("vec3");
constexpr uint32_t kInt32 = ktValueTypeCode("si32");

// An object with three published values, named "Kart".
struct Kart : KtPropertyObject {
  float speed = 1.5f;
  KtVector3 position{1.0f, 2.0f, 3.0f};
  int32_t laps = 3;
  // The largest value here, 64 bytes when read as a mat4, which makes it the one to use for
  // running the value area out of room.
  KtMatrix4 pose;
  // The store is handed the addresses of the members, so a change from the host lands directly in
  // this object. It must therefore be unregistered before it is destroyed. The first publish that
  // fails stops the rest, and its code is returned.
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath path, uint32_t) override {
    KtErrorCode code = store.publishValue(path, "speed", &speed, sizeof(speed), nullptr);
    if (code == 0) code = store.publishValue(path, "position", &position, sizeof(position), nullptr);
    if (code == 0) code = store.publishValue(path, "laps", &laps, sizeof(laps), nullptr);
    if (code == 0) code = store.publishValue(path, "pose", &pose, sizeof(pose), nullptr);
    return code;
  }
};

std::vector<uint8_t> bytesOf(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(p, p + size);
}

// Packs one change request the way a host would. The message structs only borrow the address and
// the value bytes; the casts are there because the generated fields are not const, and packing
// only reads them. Everything borrowed has to live until the pack call returns.
std::vector<uint8_t> packChange(const char* address, uint32_t type, const std::vector<uint8_t>& value) {
  Vosk__Proto__Variant__VariantValue variant = VOSK__PROTO__VARIANT__VARIANT_VALUE__INIT;
  variant.typeuid = type;
  variant.valuebuffer.data = const_cast<uint8_t*>(value.data());
  variant.valuebuffer.len = value.size();
  Vosk__Proto__Live__Edit__PropertyChanged change = VOSK__PROTO__LIVE__EDIT__PROPERTY_CHANGED__INIT;
  change.address = const_cast<char*>(address);
  change.variant = &variant;
  std::vector<uint8_t> out(vosk__proto__live__edit__property_changed__get_packed_size(&change));
  vosk__proto__live__edit__property_changed__pack(&change, out.data());
  return out;
}

struct Wanted {
  std::string address;
  uint32_t type;
};

std::vector<uint8_t> packGet(const std::vector<Wanted>& wanted) {
  // Sized once up front and never grown, because pointers to its elements are collected in the
  // loop. A reallocation would leave those pointers dangling.
  std::vector<Vosk__Proto__Live__Edit__GetProperty> entries(wanted.size());
  std::vector<Vosk__Proto__Live__Edit__GetProperty*> pointers;
  for (size_t i = 0; i < wanted.size(); ++i) {
    entries[i] = VOSK__PROTO__LIVE__EDIT__GET_PROPERTY__INIT;
    entries[i].address = const_cast<char*>(wanted[i].address.c_str());
    entries[i].typeuid = wanted[i].type;
    pointers.push_back(&entries[i]);
  }
  Vosk__Proto__Live__Edit__GetProperties get = VOSK__PROTO__LIVE__EDIT__GET_PROPERTIES__INIT;
  // An empty list is valid: the message then packs to zero bytes, which is how the tests ask for a
  // read of nothing.
  get.n_properties = pointers.size();
  get.properties = pointers.data();
  std::vector<uint8_t> out(vosk__proto__live__edit__get_properties__get_packed_size(&get));
  vosk__proto__live__edit__get_properties__pack(&get, out.data());
  return out;
}

// One read result as the host sees it.
struct Result {
  // Address and bytes are copies, since the unpacked reply they come from is freed before the
  // results are looked at.
  std::string address;
  int status;
  bool hasVariant;
  uint32_t type;
  std::vector<uint8_t> bytes;
};

class LiveEditTest : public ::testing::Test {
protected:
  LiveEditTest() : m_pool(KtMemorySystem::getDefault()) {}
  // This lives in SetUp and not in the constructor because the ASSERT macros return from the
  // function they are in. The module must be initialised first: the store and the channel used
  // below belong to it.
  void SetUp() override {
    KtLiveEditSettings settings;
    settings.connection = &m_link;
    ASSERT_EQ(m_module.initialiseWith(&m_pool, KtPropertiesModule::kDefaultQueueSize, settings), 0);
    m_store = m_module.getPropertyStore();
    ASSERT_EQ(m_store->registerObject(&m_kart, "Kart"), 0);
    m_channel = m_module.getLiveEditManager().getChannel();
    ASSERT_NE(m_channel, nullptr);
  }
  // The object leaves the store before the module shuts down, while the store still exists. After
  // the shutdown nothing may remain registered on the link or allocated from the pool, whichever
  // test ran.
  void TearDown() override {
    (void)m_store->unregisterObject("Kart");
    (void)m_module.shutdown();
    EXPECT_FALSE(m_link.isRegistered(m_channel));
    EXPECT_EQ(m_pool.liveBlocks(), 0u);
  }
  // One frame of the engine's loop as the properties module runs it.
  void frame() {
    (void)m_module.synchronise();
    (void)m_module.updateStep(KtFrameTime{});
  }
  // Sets the link state and spends one frame on it, because the frame that notices a new
  // connection answers no requests. Without that frame, the first reply in a test would arrive one
  // frame late.
  void connect() {
    m_link.setState(kKtDnetConnected);
    frame();
  }
  void send(const char* name, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(m_link.deliver(m_channel, name, "host", bytes), 0);
  }
  // Draining empties the link, so each call returns just the replies sent since the previous one.
  std::vector<KtLoopbackMessage> replies() { return m_link.drain(m_channel); }
  // Returns the status in the single expected reply, or a negative number when the reply itself is
  // wrong: -1 for a wrong count, name or peer, -2 for bytes that do not unpack. The real statuses
  // are 1 for okay and 2 for error, so the two kinds cannot be mixed up.
  int changeStatus() {
    auto sent = replies();
    if (sent.size() != 1 || sent[0].name != "r.edit.changed" || sent[0].peer != "host") return -1;
    auto* reply = vosk__proto__live__edit__property_changed_reply__unpack(nullptr, sent[0].bytes.size(), sent[0].bytes.data());
    if (!reply) return -2;
    const int status = reply->status;
    vosk__proto__live__edit__property_changed_reply__free_unpacked(reply, nullptr);
    return status;
  }
  std::vector<Result> readResults() {
    std::vector<Result> out;
    auto sent = replies();
    EXPECT_EQ(sent.size(), 1u);
    if (sent.size() != 1) return out;
    EXPECT_EQ(sent[0].name, "r.edit.get");
    auto* reply = vosk__proto__live__edit__get_properties_reply__unpack(nullptr, sent[0].bytes.size(), sent[0].bytes.data());
    EXPECT_NE(reply, nullptr);
    if (!reply) return out;
    for (size_t i = 0; i < reply->n_results; ++i) {
      const auto* r = reply->results[i];
      // An absent variant is a null pointer in the unpacked message. The type then stays 0 and the
      // bytes stay empty.
      Result result{r->address, r->status, r->variant != nullptr, 0, {}};
      if (r->variant) {
        result.type = r->variant->typeuid;
        result.bytes = bytesOf(r->variant->valuebuffer.data, r->variant->valuebuffer.len);
      }
      out.push_back(result);
    }
    vosk__proto__live__edit__get_properties_reply__free_unpacked(reply, nullptr);
    return out;
  }

  // Members are destroyed in reverse order: the kart first, then the module, the link and last the
  // pool. The module thus never outlives the link or pool it uses, but the kart goes before the
  // module, which is why TearDown unregisters it explicitly.
  KtFailingPool m_pool;
  KtLoopbackConnection m_link;
  KtPropertiesModule m_module;
  KtPropertyStore* m_store = nullptr;
  KtDnetChannel* m_channel = nullptr;
  Kart m_kart;
};

TEST_F(LiveEditTest, TheFirstConnectedFrameOnlyLogsAndTheNextAnswersTheWaitingRequest) {
  KtCaptureLog log;
  EXPECT_TRUE(m_channel->isSubscribed(KtDnetHeader("q.edit.changed", "")));
  EXPECT_TRUE(m_channel->isSubscribed(KtDnetHeader("q.edit.get", "")));
  frame();
  // Sent while the link is still down. The request waits in the channel through the connecting
  // frame and is answered in the frame after it.
  send("q.edit.get", packGet({}));
  m_link.setState(kKtDnetConnected);
  frame();
  EXPECT_TRUE(log.contains("Client connected\n"));
  EXPECT_TRUE(replies().empty()) << "the frame that notices the link answers nothing";
  frame();
  EXPECT_TRUE(readResults().empty()) << "a read of zero properties is an empty list";

  m_link.setState(kKtDnetWaiting);
  // Two frames run in the disconnected state, so a message logged per frame instead of per change
  // of state would appear twice.
  frame();
  frame();
  const std::string text = log.text();
  const size_t first = text.find("Client disconnected\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("Client disconnected\n", first + 1), std::string::npos) << "logged once";
}

TEST_F(LiveEditTest, SeveralValuesShareTheValueAreaInRequestOrder) {
  connect();
  // Failing reads sit between successful ones on purpose. A failed entry must still get its result
  // in place, and the values after it must not be shifted: speed has to arrive intact behind the
  // unknown address, and laps behind the unknown kind.
  send("q.edit.get", packGet({{"Kart.position", kVec3}, {"Kart.nothing", kFloat}, {"Kart.speed", kFloat},
                              {"Kart.laps", ktValueTypeCode("zzzz")}, {"Kart.laps", kInt32}}));
  frame();
  const auto results = readResults();
  ASSERT_EQ(results.size(), 5u);
  const float position[3] = {1.0f, 2.0f, 3.0f};
  EXPECT_EQ(results[0].address, "Kart.position");
  EXPECT_EQ(results[0].status, 1);
  EXPECT_EQ(results[0].type, kVec3);
  EXPECT_EQ(results[0].bytes, bytesOf(position, 12)) << "vector3 writes 12 bytes";
  EXPECT_EQ(results[1].status, 2) << "unknown address";
  EXPECT_FALSE(results[1].hasVariant);
  EXPECT_EQ(results[2].status, 1);
  EXPECT_EQ(results[2].bytes, bytesOf(&m_kart.speed, 4));
  EXPECT_EQ(results[3].status, 2) << "unknown kind";
  EXPECT_FALSE(results[3].hasVariant);
  EXPECT_EQ(results[4].status, 1);
  EXPECT_EQ(results[4].bytes, bytesOf(&m_kart.laps, 4));
}

TEST_F(LiveEditTest, ChangesAnswerOkayOrErrorAndLeaveTheValueAloneOnError) {
  connect();
  const float fast = 9.25f;
  const float moved[3] = {4.0f, 5.0f, 6.0f};
  struct Case {
    const char* what;
    const char* address;
    uint32_t type;
    std::vector<uint8_t> bytes;
    int status;
    float speedAfter;
  };
  // The cases run in order on the same kart without a reset. The first one sets the speed to 9.25,
  // and each later one fails and must find that value still there. The last offers 12 bytes of
  // vec3 to a 4-byte float, which would overwrite the neighbouring member if sizes were not
  // compared.
  const Case cases[] = {
      {"a float", "Kart.speed", kFloat, bytesOf(&fast, 4), 1, 9.25f},
      {"short value bytes", "Kart.speed", kFloat, {1, 2}, 2, 9.25f},
      {"unknown address", "Kart.brakes", kFloat, bytesOf(&fast, 4), 2, 9.25f},
      {"unknown kind", "Kart.speed", ktValueTypeCode("zzzz"), bytesOf(&fast, 4), 2, 9.25f},
      {"a kind of another size", "Kart.speed", kVec3, bytesOf(moved, 12), 2, 9.25f},
  };
  for (const Case& c : cases) {
    send("q.edit.changed", packChange(c.address, c.type, c.bytes));
    // One frame per request, because changeStatus accepts exactly one waiting reply.
    frame();
    EXPECT_EQ(changeStatus(), c.status) << c.what;
    EXPECT_EQ(m_kart.speed, c.speedAfter) << c.what;
  }
  send("q.edit.changed", packChange("Kart.position", kVec3, bytesOf(moved, 12)));
  frame();
  EXPECT_EQ(changeStatus(), 1);
  EXPECT_EQ(m_kart.position.y, 5.0f);
  KtPropertyHandle writer;
  // Asking for the write handle from outside succeeds only if the manager gave back the one it
  // used for the changes above.
  EXPECT_EQ(m_store->getHandleByPath(writer, "Kart.speed", KtPropertyHandle::kWrite), 0) << "the write handle was released";
  EXPECT_EQ(m_store->releaseHandle(writer), 0);
}

TEST_F(LiveEditTest, BadRequestsAreAnsweredErrorOrDropped) {
  connect();
  KtCaptureLog log;
  send("q.edit.changed", {0x0a, 0xff, 0x01});
  frame();
  // A change that does not unpack yields no address to look up, yet the host still gets a reply
  // with status 2.
  EXPECT_EQ(changeStatus(), 2) << "a change that does not unpack";
  EXPECT_TRUE(log.contains("malformed q.edit.changed"));

  send("q.edit.get", {0x0a, 0x05, 0x0a});
  frame();
  auto results = readResults();
  // The error comes as one result with status 2. An empty list would look the same as the valid
  // answer to a read of zero properties.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, 2) << "a read that does not unpack";

  // One byte longer than the request buffer holds. Unlike a malformed request, an overlong one
  // gets no reply at all.
  send("q.edit.get", std::vector<uint8_t>(KtLiveEditManager::kBufferSize + 1, 0));
  send("q.edit.other", packGet({}));
  // All three requests are handled in a single frame. The one reply belongs to this last request,
  // so the two dropped ones did not stop the queue from being worked through.
  send("q.edit.get", packGet({{"Kart.laps", kInt32}}));
  frame();
  results = readResults();
  ASSERT_EQ(results.size(), 1u) << "the long request and the unknown name are dropped";
  EXPECT_EQ(results[0].status, 1);
  EXPECT_TRUE(log.contains("dropped q.edit.get"));
}

TEST_F(LiveEditTest, AReadLargerThanTheAreasIsCutNeverOverrun) {
  connect();
  KtCaptureLog log;
  // 150 reads of a vector3 fit the request and the value area but not a 4096-byte reply.
  std::vector<Wanted> many(150, Wanted{"Kart.position", kVec3});
  // The values take 150 * 12 = 1800 bytes, but each result also carries its address, status and
  // type, and together those pass the reply limit.
  send("q.edit.get", packGet(many));
  frame();
  const auto results = readResults();
  ASSERT_GT(results.size(), 0u);
  EXPECT_LT(results.size(), many.size());
  // Cutting happens between results: one that made it into the reply has all 12 of its bytes or,
  // if it failed, none.
  for (const Result& r : results) EXPECT_EQ(r.bytes.size(), r.status == 1 ? 12u : 0u);
  EXPECT_TRUE(log.contains("r.edit.get cut to"));

  // 70 matrices need 4480 value bytes: the values that do not fit are refused whole.
  std::vector<Wanted> poses(70, Wanted{"Kart.pose", ktValueTypeCode("mat4")});
  // A value area of 4096 bytes holds at most 64 matrices of 64 bytes, so 70 cannot all be stored.
  send("q.edit.get", packGet(poses));
  frame();
  const auto second = readResults();
  ASSERT_FALSE(second.empty());
  EXPECT_LT(second.size(), poses.size());
  for (const Result& r : second) EXPECT_EQ(r.bytes.size(), r.status == 1 ? 64u : 0u);
}

TEST(LiveEditManager, WithoutAConnectionThereIsNoChannelAndUpdateDoesNothing) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  {
    KtLiveEditManager manager;
    // Initialise accepts a missing connection and answers 0. The later calls must then cope with
    // there being no channel.
    ASSERT_EQ(manager.initialise(&pool, nullptr, 8, 0x1000, 0x1000, nullptr), 0);
    EXPECT_EQ(manager.getChannel(), nullptr);
    manager.update();
    EXPECT_FALSE(manager.isConnected());
    manager.shutdown();
    // Shutdown does not reset this flag, so isInitialised still answers true afterwards.
    EXPECT_TRUE(manager.isInitialised());
  }
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST(LiveEditManager, EveryRefusedAllocationOfInitialiseAnswers12AndKeepsNothing) {
  KtLoopbackConnection link;
  // Kept outside the lambda because the manager is gone by the time the check runs.
  KtDnetChannel* channel = nullptr;
  const int64_t steps = ktRunWithEachAllocationFailing(
      KtMemorySystem::getDefault(),
      [&](KtIAllocPool& pool) -> KtErrorCode {
        KtLiveEditManager manager;
        const KtErrorCode code = manager.initialise(&pool, &link, 8, 0x1000, 0x1000, nullptr);
        // Read before shutdown, so a null channel shows that the failed initialise cleaned up by
        // itself and did not rely on shutdown to do it.
        channel = manager.getChannel();
        manager.shutdown();
        return code;
      },
      [&] { return channel == nullptr ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "a channel kept"; });
  // Guards against an empty success: the run has to have gone through several allocations for the
  // test to mean anything.
  EXPECT_GT(steps, 3);
}

} // namespace
