// Accepting, checking and unscrambling game-value data files into the database.
#include "framework/gamevalues/game_value_data_asset.h"

#include "base/core/kt_log.h"
#include "base/jobs/kt_worker_set.h"
#include "base/text/kt_md5.h"
#include "framework/gamevalues/game_value_data_keys.h"
#include "framework/gamevalues/game_value_database.h"

#include <cstring>

namespace {

uint32_t readU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

KT_DEFINE_TYPE(GameValueDataAsset, "GameValueData", &KtDSTDataBufferAsset::s_typeInfo);

GameValueDataAsset::GameValueDataAsset(uint8_t* data, uint32_t size, GameValueDatabase* database, bool verify)
    : GameValueDataAsset(KtDSTDataBuffer{data, size}, database, verify) {}

GameValueDataAsset::GameValueDataAsset(const KtDSTDataBuffer& buffer, GameValueDatabase* database, bool verify)
    : KtDSTDataBufferAsset(buffer), m_data(static_cast<uint8_t*>(buffer.data)), m_size(buffer.size),
      m_database(database) {
  m_acceptResult = accept(verify);
  if (!m_accepted) (void)m_processed.set();
}

GameValueDataAsset::~GameValueDataAsset() {
  // Unloading a bundle before its job ran: the job must not run in freed memory.
  if (m_submitted) (void)m_processed.wait(KtWaitable::kForever);
  // The worker clears busy just after process returned: only a few instructions remain.
  awaitIdle();
}

bool GameValueDataAsset::digestMatches(const uint8_t* file, uint32_t size) {
  if (size < kDigestSize) return false;
  KtMd5 md5;
  KtMd5::update(md5, GameValueDataKeys::kSalt, sizeof(GameValueDataKeys::kSalt));
  KtMd5::update(md5, file + kDigestSize, size - kDigestSize);
  KtMd5::finish(md5);
  uint8_t expected[kDigestSize];
  for (uint32_t i = 0; i < kDigestSize; ++i) expected[i] = static_cast<uint8_t>(file[i] - GameValueDataKeys::kDigestKey[i]);
  return std::memcmp(expected, md5.digest, kDigestSize) == 0;
}

KtErrorCode GameValueDataAsset::checkEntries(const uint8_t* data, uint32_t size, uint32_t count) {
  // Every entry takes at least ten bytes: a count beyond that cannot be true.
  KT_FAIL_IF(count > size / kMinimumEntrySize, KtErr::kMalformed,
             "game-value data: %u entries cannot fit in %u bytes", count, size);
  uint32_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t left = size - at;
    KT_FAIL_IF(left < kMinimumEntrySize, KtErr::kMalformed, "game-value data: entry %u of %u cut off", i, count);
    const int32_t length = static_cast<int32_t>(readU32(data + at + 5));
    KT_FAIL_IF(length < 0 || static_cast<uint32_t>(length) > left - kMinimumEntrySize, KtErr::kMalformed,
               "game-value data: entry %u has text length %d with %u bytes left", i, length, left);
    const uint32_t end = at + kEntryHeaderSize + static_cast<uint32_t>(length);
    KT_FAIL_IF(data[end] != 0, KtErr::kMalformed, "game-value data: entry %u text is not terminated", i);
    at = end + 1;
  }
  KT_FAIL_IF(at != size, KtErr::kMalformed, "game-value data: %u bytes after the last of %u entries", size - at,
             count);
  return 0;
}

KtErrorCode GameValueDataAsset::accept(bool verify) {
  // A file of no more than a header holds nothing: an empty asset, not a fault.
  if (!m_data || m_size <= kHeaderSize) return 0;
  KT_FAIL_IF(!m_database, KtErr::kInvalid, "game-value data: no database to fill");
  KT_FAIL_IF(verify && !digestMatches(m_data, m_size), KtErr::kDigestMismatch,
             "game-value data: digest of %u bytes does not match", m_size);
  const uint32_t count = readU32(m_data + 20);
  if (KtErrorCode code = checkEntries(m_data + kHeaderSize, m_size - kHeaderSize, count)) return code;
  m_layerTag = readU32(m_data + 16);
  m_entryCount = count;
  m_cursor = m_data + kHeaderSize;
  m_entriesProcessed.store(0, std::memory_order_release);
  (void)setPending(1);
  m_accepted = true;
  return 0;
}

void GameValueDataAsset::submit(KtWorkerSet* workers) {
  if (!m_accepted) return;
  m_submitted = true;
  // A full job queue must not lose the file: it is processed here instead.
  if (!workers || workers->submitJob(this) != 0) (void)process();
}

void GameValueDataAsset::execute(KtWorkerThreadTask*) { (void)process(); }

int GameValueDataAsset::process() {
  constexpr uint32_t kKeyLength = sizeof(GameValueDataKeys::kScrambleKey);
  uint32_t keyPosition = 0;  // once per run: it carries on from one entry's text to the next
  const uint32_t count = m_entryCount;
  for (uint32_t done = m_entriesProcessed.load(std::memory_order_relaxed); done < count; ++done) {
    uint8_t* entry = m_cursor;
    const uint32_t nameHash = readU32(entry);
    const uint8_t typeCode = entry[4];
    const uint32_t length = readU32(entry + 5);  // checked at acceptance: 0 <= length, inside
    uint8_t* text = entry + kEntryHeaderSize;
    for (uint32_t i = 0; i < length; ++i) {
      text[i] = static_cast<uint8_t>(text[i] - GameValueDataKeys::kScrambleKey[keyPosition]);
      if (++keyPosition == kKeyLength) keyPosition = 0;
    }
    m_cursor = text + length + 1;
    // A refused allocation drops this value only; the file goes on.
    (void)m_database->setValue(nameHash, typeCode, reinterpret_cast<const char*>(text), m_layerTag);
    m_entriesProcessed.store(done + 1, std::memory_order_release);
  }
  if (m_accepted) {
    m_database->indexLayer(m_layerTag);
    const char tag[5] = {static_cast<char>(m_layerTag), static_cast<char>(m_layerTag >> 8),
                         static_cast<char>(m_layerTag >> 16), static_cast<char>(m_layerTag >> 24), 0};
    KtLog::outputArgs("GAME", "Game values: %u entries into layer \"%s\"\n", count, tag);
  }
  (void)setPending(0);
  (void)m_processed.set();
  return 1;
}
