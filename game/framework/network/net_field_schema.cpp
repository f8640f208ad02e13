// The schema calls of the race messages, over the message serialiser.
#include "framework/network/net_field_schema.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_stream.h"
#include "base/io/kt_bit_writer.h"
#include "framework/network/network_message_serialiser.h"

namespace {
constexpr uint32_t kMaxPayloadBytes = 16384;  // the longest message the wire carries, in 20 fragments
constexpr uint32_t kCommonBytes = 1024;
} // namespace

void NetByteBuffer::release() {
  // Only data taken from a pool is given back; a buffer without a pool belongs to someone else.
  // The reset that follows clears the pool too, so a second release does nothing.
  if (pool != nullptr && data != nullptr) ktPoolFree(pool, data);
  *this = NetByteBuffer{};
}

bool NetFieldSchema::write(KtBitStream& stream, const void* message, const NetField* fields) {
  return NetworkMessageSerialiser().write(fields, message, &stream);
}

bool NetFieldSchema::read(KtBitStream& stream, void* message, const NetField* fields) {
  if (NetworkMessageSerialiser().read(fields, message, &stream)) return true;
  stream.failed = 1;
  return false;
}

std::vector<uint8_t> NetFieldSchema::toBytes(const void* message, const NetField* fields) {
  // nearly every message fits one transport payload; only a longer one takes the whole buffer
  for (const uint32_t capacity : {kCommonBytes, kMaxPayloadBytes}) {
    // Each attempt starts again with a fresh buffer and stream, so nothing of a failed 1024-byte
    // attempt remains in the result.
    std::vector<uint8_t> bytes(capacity);
    KtBitStream stream;
    KtBitWriter::init(stream, bytes.data(), static_cast<uint32_t>(bytes.size()), false);
    if (!write(stream, message, fields)) continue;
    // The position counts bits, so a partly filled last byte counts as a whole one: 13 bits give
    // (13 + 7) / 8 = 2 bytes.
    bytes.resize((stream.writePosition + 7) / 8);
    return bytes;
  }
  // An empty vector means that the message did not fit even the large buffer; fromBytes refuses
  // such a vector.
  return {};
}

KtErrorCode NetFieldSchema::fromBytes(const std::vector<uint8_t>& bytes, void* message, const NetField* fields,
                                      const char* name) {
  // The upper limit also keeps the bit count below small: 16384 bytes are 131072 bits, well within
  // 32 bits.
  KT_FAIL_IF(bytes.empty() || bytes.size() > kMaxPayloadBytes, KtErr::kIoError, "Network: %s of %zu bytes refused", name,
             bytes.size());
  KtBitStream stream;
  // The reader takes its length in bits, whereas the writer in toBytes is given bytes.
  KtBitReader::init(stream, bytes.data(), static_cast<uint32_t>(bytes.size() * 8));
  KT_FAIL_IF(!read(stream, message, fields), KtErr::kIoError, "Network: %s does not read", name);
  return 0;
}
