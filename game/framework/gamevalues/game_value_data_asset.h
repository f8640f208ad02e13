// A game-value data file: checked and accepted when created, then unscrambled in place and
// added entry by entry to one layer of the database by a job on the worker set.
//
// Layout (little-endian, unaligned): 16-byte stored digest, u32 layer tag, u32 entry count,
// then per entry u32 name hash, u8 type code, i32 text length n, n scrambled text bytes, 0.
#pragma once

#include "base/core/kt_error.h"
#include "base/jobs/kt_worker_job.h"
#include "base/sync/kt_signal.h"
#include "storage/asset/kt_dst_asset.h"

#include <atomic>
#include <cstdint>

class GameValueDatabase;
class KtWorkerSet;

// Type record "GameValueData"; its payload is the data block, used in place.
class GameValueDataAsset : public KtDSTDataBufferAsset, public KtWorkerJob {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kDigestSize = 16;
  static constexpr uint32_t kHeaderSize = 24;
  static constexpr uint32_t kEntryHeaderSize = 9;  // hash, code, length
  static constexpr uint32_t kMinimumEntrySize = kEntryHeaderSize + 1;

  // Accepts the file in data (which the asset unscrambles in place and does not own) when it
  // holds more than the header, its digest matches (only checked with verify) and every entry
  // lies whole inside the block. A refused file holds nothing and adds nothing: a short one
  // silently, a wrong digest (75) or a malformed entry (86) with a log line (getAcceptResult).
  // The asset's pending word is set while an accepted file waits for its job.
  GameValueDataAsset(uint8_t* data, uint32_t size, GameValueDatabase* database, bool verify);
  GameValueDataAsset(const KtDSTDataBuffer& buffer, GameValueDatabase* database, bool verify);
  // Waits for a submitted job still to run: the job works in this object.
  ~GameValueDataAsset() override;
  GameValueDataAsset(const GameValueDataAsset&) = delete;
  GameValueDataAsset& operator=(const GameValueDataAsset&) = delete;

  // Runs process on the set (inline without one, or when the set refuses the job).
  void submit(KtWorkerSet* workers);
  void execute(KtWorkerThreadTask* worker) override;
  // Adds every remaining entry to the database, then clears the pending word; answers 1.
  // Nothing else may touch the database meanwhile.
  int process();
  static const char* getJobName() { return "GameValueDataAsset"; }

  bool isAccepted() const { return m_accepted; }
  [[nodiscard]] KtErrorCode getAcceptResult() const { return m_acceptResult; }
  uint32_t getLayerTag() const { return m_layerTag; }  // 0 until a file is accepted
  uint32_t getEntryCount() const { return m_entryCount; }
  // Written after each entry; other threads may poll it.
  uint32_t getEntriesProcessed() const { return m_entriesProcessed.load(std::memory_order_acquire); }
  // Waits until process has run (at once for a refused file); 60 on time-out.
  [[nodiscard]] KtErrorCode waitProcessed(uint32_t timeoutMs) { return m_processed.wait(timeoutMs); }

  // Checks that count entries lie whole in the entry bytes (data, size): each header, its text
  // and its zero terminator inside, nothing left over. 86 with a log line otherwise.
  [[nodiscard]] static KtErrorCode checkEntries(const uint8_t* data, uint32_t size, uint32_t count);
  // Whether the stored digest of file matches MD5(salt, bytes 16 to the end) plus the key.
  static bool digestMatches(const uint8_t* file, uint32_t size);

private:
  [[nodiscard]] KtErrorCode accept(bool verify);

  uint8_t* m_data;
  uint32_t m_size;
  uint32_t m_layerTag = 0;
  uint8_t* m_cursor = nullptr;  // the next unprocessed entry
  uint32_t m_entryCount = 0;
  std::atomic<uint32_t> m_entriesProcessed{0};
  GameValueDatabase* m_database;
  bool m_submitted = false;
  bool m_accepted = false;
  KtErrorCode m_acceptResult = 0;
  KtSignal m_processed{false, false};  // manual reset
};
