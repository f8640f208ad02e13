// A call's argument and result maps, the bodies of a call on the wire and the values of the
// online service's header kinds.
#include "online/kt_vyrnet_call_payload.h"

#include "base/core/memory/kt_memory_system.h"
#include "online/kt_net_http_headers.h"
#include "online/kt_vyrnet_field_handle.h"
#include "online/kt_vyrnet_rpc_handle.h"
#include "online/kt_vyrnet_test_support.h"
#include "online/kt_vyrnet_value_kinds.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

KtIAllocPool* heap() { return &KtMemorySystem::getDefault(); }

template <class Kind>
KtVyrnetSharedHandle* bind(uint32_t direction, typename Kind::Payload* field) {
  return KtVyrnetSharedHandle::make<KtVyrnetFieldHandle<Kind>>(heap(), direction, field);
}

// A handle that counts its destructions, to show when a shared block lets go.
struct CountedHandle final : KtVyrnetSerialiserHandle {
  explicit CountedHandle(int* destroyed) : KtVyrnetSerialiserHandle(kResult), m_destroyed(destroyed) {}
  ~CountedHandle() override { ++*m_destroyed; }
  KtErrorCode serialise(void*, KtStream&, uint32_t) override { return 0; }
  int* m_destroyed;
};

TEST(VyrnetRpcHandle, MapsRefuseBadEntriesAndKeepTheirReferencesRight) {
  int destroyed = 0;
  int32_t field = 0;
  KtVyrnetRpcHandle call(heap());
  KtVyrnetSharedHandle* first = KtVyrnetSharedHandle::make<CountedHandle>(heap(), &destroyed);
  KtVyrnetSharedHandle* second = KtVyrnetSharedHandle::make<CountedHandle>(heap(), &destroyed);
  KtVyrnetSharedHandle* argument = bind<KtVyrnetKind::Int32>(0, &field);
  ASSERT_EQ(call.addResult(KtShortName("RaceID"), first), 0);
  EXPECT_EQ(first->getRefCount(), 2u);
  EXPECT_EQ(call.addResult(KtShortName("RaceID"), second), KtErr::kAlreadyStarted) << "a second of one name";
  EXPECT_EQ(call.findResult(KtShortName("RaceID")), first) << "the first stays";
  EXPECT_EQ(second->getRefCount(), 1u);
  EXPECT_EQ(call.addArgument(KtShortName("RaceID"), second), KtErr::kInvalid) << "a result handle as argument";
  EXPECT_EQ(call.addResult(KtShortName("Level"), argument), KtErr::kInvalid) << "an argument handle as result";
  EXPECT_EQ(call.addArgument(KtShortName("Level"), nullptr), KtErr::kInvalid);
  EXPECT_EQ(call.addArgument(KtShortName(""), argument), KtErr::kInvalid);
  EXPECT_EQ(second->getRefCount(), 1u);
  EXPECT_EQ(argument->getRefCount(), 1u);
  EXPECT_EQ(call.getArguments().count(), 0u);
  second->release();
  EXPECT_EQ(destroyed, 1);
  argument->release();
  first->release();
  EXPECT_EQ(destroyed, 1) << "the call still holds the first";
  call.clearMaps();
  EXPECT_EQ(destroyed, 2);
}

TEST(VyrnetRpcHandle, NamesSortByTheirBytesAsLittleEndianWords) {
  int32_t fields[4] = {};
  KtVyrnetRpcHandle call(heap());
  const char* names[] = {"b", "ab", "a", "TestSetting2"};
  for (int i = 0; i < 4; ++i) {
    KtVyrnetSharedHandle* handle = bind<KtVyrnetKind::Int32>(1, &fields[i]);
    ASSERT_EQ(call.addResult(KtShortName(names[i]), handle), 0);
    handle->release();
  }
  std::string order;
  for (const auto& entry : call.getResults()) order += std::string(entry.name.text) + " ";
  // "ab" is 0x6261 as a word, above "b" (0x62); "TestSett" ends in 0x74 in its top byte.
  EXPECT_EQ(order, "a b ab TestSetting2 ");
}

class VyrnetCallPayload : public ::testing::Test {
protected:
  void SetUp() override {
    const char* names[] = {"TestSetting1", "TestSetting2"};
    for (int i = 0; i < 2; ++i) {
      KtVyrnetSharedHandle* handle = bind<KtVyrnetKind::Int32>(1, &settings[i]);
      ASSERT_EQ(call.addResult(KtShortName(names[i]), handle), 0);
      handle->release();
    }
  }
  KtErrorCode read(const std::vector<uint8_t>& bytes) {
    KtMemoryReadStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return KtVyrnetCallPayload::readResults(call, stream, heap());
  }
  KtVyrnetRpcHandle call{heap()};
  int32_t settings[2] = {-1, -1};
  KtCaptureLog log;
};

TEST_F(VyrnetCallPayload, ResultsReachTheirHandlesInEitherByteOrderAndOthersAreDropped) {
  const std::string body = "76 64 69 63 03 00 00 00 0c 54 65 73 74 53 65 74 74 69 6e 67 32 73 69 33 32 02 00 00 00"
                           " 05 45 78 74 72 61 73 69 36 34 01 00 00 00 00 00 00 00"
                           " 0c 54 65 73 74 53 65 74 74 69 6e 67 31 73 69 33 32 01 00 00 00";
  EXPECT_EQ(read(ktBytes("01 00 00 00 " + body)), 0);
  EXPECT_EQ(settings[0], 1);
  EXPECT_EQ(settings[1], 2);
  const std::string swapped = "76 64 69 63 00 00 00 02 0c 54 65 73 74 53 65 74 74 69 6e 67 32 73 69 33 32 00 00 00 07"
                              " 0c 54 65 73 74 53 65 74 74 69 6e 67 31 73 69 33 32 00 00 00 08";
  EXPECT_EQ(read(ktBytes("00 00 00 01 " + swapped)), 0);
  EXPECT_EQ(settings[0], 8);
  EXPECT_EQ(settings[1], 7);
}

TEST_F(VyrnetCallPayload, BadAnswersAreRefusedWithACodeAndALine) {
  const std::string one = " 0c 54 65 73 74 53 65 74 74 69 6e 67 31 73 69 33 32 01 00 00 00";
  const std::string two = " 0c 54 65 73 74 53 65 74 74 69 6e 67 32 73 69 33 32 02 00 00 00";
  const struct {
    const char* name;
    std::string hex;
    KtErrorCode code;
  } cases[] = {
      {"empty", "", KtErr::kOverflow},
      {"byte order 2", "02 00 00 00 76 64 69 63 00 00 00 00", KtErr::kIoError},
      {"not a valdict", "01 00 00 00 76 76 74 72 00 00 00 00", KtErr::kIoError},
      {"count past the bytes", "01 00 00 00 76 64 69 63 ff ff 00 00" + one, KtErr::kIoError},
      {"a name twice", "01 00 00 00 76 64 69 63 02 00 00 00" + one + one, KtErr::kIoError},
      {"bytes after the results", "01 00 00 00 76 64 69 63 02 00 00 00" + one + two + " 00", KtErr::kIoError},
      {"a result missing", "01 00 00 00 76 64 69 63 01 00 00 00" + one, KtErr::kBadNumber},
      {"a result of another kind",
       "01 00 00 00 76 64 69 63 02 00 00 00" + one +
           " 0c 54 65 73 74 53 65 74 74 69 6e 67 32 75 69 33 32 02 00 00 00",
       KtErr::kNotSupported},
      {"a name of 16 bytes", "01 00 00 00 76 64 69 63 01 00 00 00 10 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41",
       KtErr::kIoError},
      {"cut in a value", "01 00 00 00 76 64 69 63 02 00 00 00" + one + " 0c 54 65 73 74 53 65 74 74 69 6e 67 32 73 69 33",
       KtErr::kOverflow},
      {"a dropped value of no kind", "01 00 00 00 76 64 69 63 03 00 00 00" + one + two + " 01 5a 7a 7a 7a 7a",
       KtErr::kIoError},
  };
  for (const auto& c : cases) {
    log.clear();
    EXPECT_EQ(read(ktBytes(c.hex)), c.code) << c.name;
    if (c.code != KtErr::kOverflow) {
      EXPECT_FALSE(log.lines().empty()) << c.name;
    }
  }
}

TEST_F(VyrnetCallPayload, ArgumentsAreWrittenAsOneValdictInByteOrderOne) {
  int64_t raceId = 0x0102030405060708;
  KtVyrnetRpcHandle request(heap());
  KtVyrnetSharedHandle* handle = bind<KtVyrnetKind::Int64>(0, &raceId);
  ASSERT_EQ(request.addArgument(KtShortName("RaceID"), handle), 0);
  handle->release();
  KtVyrnetSink sink;
  ASSERT_EQ(KtVyrnetCallPayload::writeArguments(request, sink.stream), 0);
  EXPECT_EQ(sink.hex(), "01 00 00 00 76 64 69 63 01 00 00 00 06 52 61 63 65 49 44 73 69 36 34 08 07 06 05 04 03 02 01");
}

TEST(VyrnetHttpHeaders, KindsAreRegisteredUnderTheHeaderRoot) {
  const KtObjectTypeInfo* kinds[] = {&KtNetRequestHttpHeader::s_typeInfo,          &KtNetHostHttpHeader::s_typeInfo,
                                     &KtNetResponseHttpHeader::s_typeInfo,         &KtNetTransferEncodingHttpHeader::s_typeInfo,
                                     &KtNetConnectionHttpHeader::s_typeInfo,       &KtNetContentTypeHttpHeader::s_typeInfo,
                                     &KtNetContentLengthHttpHeader::s_typeInfo,    &KtNetSetCookieHttpHeader::s_typeInfo,
                                     &KtNetCookieHttpHeader::s_typeInfo,           &KtVyrnetFunctionHttpHeader::s_typeInfo,
                                     &KtVyrnetSessionIdHttpHeader::s_typeInfo,     &KtVyrnetResultCodeHttpHeader::s_typeInfo};
  for (const KtObjectTypeInfo* kind : kinds) {
    EXPECT_EQ(KtObjectTypeInfo::isA(kind, &KtNetIHttpHeader::s_typeInfo), 1) << kind->fullName;
    EXPECT_EQ(KtObjectTypeInfo::findByShortName(kind->shortName), kind) << kind->fullName;
  }
  EXPECT_EQ(KtObjectTypeInfo::isA(&KtVyrnetRpcHandle::s_typeInfo, &KtNetIHttpHeader::s_typeInfo), 0);
}

TEST(VyrnetHttpHeaders, HeaderValuesOutsideTheirFormsAreRefused) {
  const std::string long64(64, 'a');
  const struct {
    std::string text;
    bool function;
    bool session;
  } names[] = {{"GlobalSettings.GetSettings", true, false}, {"s-1", false, true}, {"", false, false},
               {"NoDot", false, true},  {".Lead", false, false}, {"Trail.", false, false},
               {"A.B.C", false, false}, {"Bad Name.X", false, false}, {"semi;colon", false, false},
               {long64, false, true},   {long64 + "b", false, false}, {"Stats.Create_Race2", true, false}};
  for (const auto& n : names) {
    EXPECT_EQ(KtVyrnetFunctionHttpHeader::isValid(n.text.data(), n.text.size()), n.function) << n.text;
    EXPECT_EQ(KtVyrnetSessionIdHttpHeader::isValid(n.text.data(), n.text.size()), n.session) << n.text;
  }
  const struct {
    const char* text;
    KtErrorCode code;
    int32_t value;
  } codes[] = {{"0", 0, 0},   {"42", 0, 42},  {"2147483647", 0, 2147483647}, {"2147483648", 5, -1},
               {"-1", 5, -1}, {"+1", 5, -1}, {"", 5, -1}, {"4x", 5, -1}, {" 1", 5, -1}, {"00000000001", 5, -1}};
  KtCaptureLog log;
  for (const auto& c : codes) {
    int32_t value = -1;
    EXPECT_EQ(KtVyrnetResultCodeHttpHeader::parse(c.text, std::strlen(c.text), value), c.code) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

} // namespace
