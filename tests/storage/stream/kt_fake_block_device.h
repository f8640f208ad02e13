// A block device for file-stream tests: files are sizes at block positions on one line, reads
// are recorded in the order the stream issues them, and a gate can hold a transfer open.
// Encoded files are stored XOR kKey, kLead bytes into the buffer, and decoded by startDecode.
#pragma once

#include "base/sync/kt_signal.h"
#include "storage/device/kt_file_stream_device.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// open() hands out a handle, read() and write() record the transfer and answer kPending, and
// wait() completes it. The state of a transfer is held once for the whole device, so one transfer
// must finish before the next is issued.
class KtFakeBlockDevice : public KtFileStreamDevice {
public:
  static constexpr uint32_t kBlock = 4096;
  static constexpr uint32_t kBound = 10000;
  static constexpr uint32_t kLead = 24;
  static constexpr uint8_t kKey = 0x5A;
  // Byte i of every file.
  static uint8_t plainByte(uint64_t i) { return uint8_t(i * 7); }
  // Sizes are in bytes but base is in blocks, so seek distances between files can be worked out.
  struct File {
    uint64_t size = 0;
    uint32_t base = 0;       // first block's position on the device
    bool encoded = false;    // needs decoding
    bool hangs = false;      // a read waits until it is cancelled
  };

  // Adding a path again replaces its entry. The map has no lock, so add files before a stream uses
  // the device.
  void add(const std::string& path, uint64_t size, uint32_t base, bool encoded = false, bool hangs = false) {
    files[path] = File{size, base, encoded, hangs};
  }
  // Returns a copy made under the lock, so a test may call it while the stream is still issuing
  // transfers.
  std::vector<std::string> order() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_order;
  }

  uint32_t getBlockSize() override { return kBlock; }
  KtErrorCode exists(const char* path) override { return files.count(path) ? 0 : KtErr::kNotFound; }
  KtErrorCode getAttributes(const char* path, uint32_t* outFlags) override {
    ++attributeQueries;
    *outFlags = 0;
    return exists(path);
  }
  // Stored and plain size are equal because XOR keeps the length; the kLead bytes are not counted
  // in either.
  KtErrorCode getFileInfo(const char* path, uint64_t* outSize, uint64_t* outStored, uint32_t* outWord,
                          bool* outFlag) override {
    auto it = files.find(path);
    if (it == files.end()) return KtErr::kNotFound;
    *outSize = *outStored = it->second.size;
    *outWord = 0;
    *outFlag = it->second.encoded;
    return 0;
  }
  KtErrorCode listDirectory(const char*, KtDirectoryListing&) override { return KtErr::kNotFound; }
  uint32_t getAlignment() override { return 4; }
  uint32_t getTransferUnit() override { return kBlock; }
  uint32_t getUnitsPerBlock() override { return 1; }
  KtErrorCode estimateSeek(const char* path, uint32_t firstBlock, uint32_t, int32_t, int32_t* outKind,
                           uint64_t* outDistance, bool* outForward, bool* outAligned) override {
    // Distances are in blocks from where the last read ended. With the head at 10, block 2 of a
    // file based at 100 is target 102: distance 92, forward.
    uint64_t target = files[path].base + uint64_t(firstBlock);
    *outKind = 0;
    *outDistance = target >= m_head ? target - m_head : m_head - target;
    *outForward = target >= m_head;
    *outAligned = true;
    return 0;
  }
  KtErrorCode open(const char* path, int32_t, int32_t* outHandle) override {
    // The handle is the index of the path. Entries are not removed by close(), so handles are
    // never reused.
    m_paths.push_back(path);
    *outHandle = int32_t(m_paths.size() - 1);
    ++openHandles;
    return 0;
  }
  KtErrorCode read(int32_t handle, void* buffer, uint32_t capacity, int32_t, uint32_t firstBlock, uint32_t count,
                   int32_t* cacheKey, uint32_t* outDataOffset, uint32_t* outDataBytes, KtWaitable* cancel) override {
    const std::string& path = m_paths[size_t(handle)];
    const File& f = files[path];
    record(path);
    m_head = f.base + uint64_t(firstBlock) + count;
    uint64_t from = uint64_t(firstBlock) * kBlock;
    // The last read is cut at the end of the file: for 10000 bytes, 4 blocks from block 2 start at
    // 8192 and give 1808 bytes. A start past the end gives 0.
    uint64_t bytes = from >= f.size ? 0 : std::min<uint64_t>(uint64_t(count) * kBlock, f.size - from);
    const uint32_t lead = f.encoded ? kLead : 0;
    // The buffer must hold the lead as well, so those 1808 bytes need 1832 if the file is encoded.
    if (bytes + lead > capacity) return KtErr::kBufferTooSmall;
    auto* out = static_cast<uint8_t*>(buffer) + lead;
    // Bytes are numbered from the start of the file, not of the read, so a block delivered to the
    // wrong place has the wrong content.
    for (uint64_t i = 0; i < bytes; ++i) out[i] = f.encoded ? uint8_t(plainByte(from + i) ^ kKey) : plainByte(from + i);
    *cacheKey = -1;
    *outDataOffset = lead;
    *outDataBytes = uint32_t(bytes);
    m_cancel = f.hangs ? cancel : nullptr;
    m_busyLeft = busyPolls;
    // Signalled only after the transfer is recorded and its state set, so a test woken by it finds
    // the path in order().
    issued.set();
    return KtErr::kPending;
  }
  KtErrorCode write(int32_t handle, const void*, uint32_t) override {
    record(m_paths[size_t(handle)]);
    m_busyLeft = busyPolls;
    issued.set();
    return KtErr::kPending;
  }
  KtErrorCode close(int32_t) override {
    --openHandles;
    return 0;
  }
  KtErrorCode pathCommand(const char*, uint32_t) override { return 0; }
  KtErrorCode getBlockInfo(int32_t, uint32_t, uint32_t*, int32_t*) override { return KtErr::kNotImplemented; }
  KtErrorCode wait(uint32_t timeoutMs) override {
    // Only a poll, a wait with timeout 0, uses up the busy count; with busyPolls at 2, two polls
    // answer kPending and the third goes on below.
    if (timeoutMs == 0 && m_busyLeft > 0) {
      --m_busyLeft;
      ++polls;
      return KtErr::kPending;
    }
    if (m_cancel) {
      KtWaitable* cancel = m_cancel;
      // Cleared before waiting, so the cancellation ends this transfer only. Here and at the gate
      // the wait is bounded by kBound, not by the caller's timeout.
      m_cancel = nullptr;
      return cancel->wait(kBound) == 0 ? KtErr::kCancelled : KtErr::kTimedOut;
    }
    return gated ? gate.wait(kBound) : 0;
  }
  // Decodes the stored bytes of the blocks, cut to the room.
  KtErrorCode startDecode(int32_t handle, void* destination, uint32_t room, const void* source, uint32_t firstBlock,
                          uint32_t count) override {
    ++decodes;
    // Reset before the error exit, so finishDecode() reports 0 bytes after a failed start and not
    // the count of an earlier decode.
    m_decoded = 0;
    if (decodeError != 0) return decodeError;
    const File& f = files[m_paths[size_t(handle)]];
    uint64_t from = uint64_t(firstBlock) * kBlock;
    uint64_t bytes = from >= f.size ? 0 : std::min<uint64_t>(uint64_t(count) * kBlock, f.size - from);
    bytes = std::min<uint64_t>(bytes, room);
    auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(destination);
    // The source must point past the lead, at the offset that read() reported; applying the same
    // XOR again restores the plain bytes.
    for (uint64_t i = 0; i < bytes; ++i) out[i] = uint8_t(in[i] ^ kKey);
    m_decoded = uint32_t(bytes);
    return 0;
  }
  KtErrorCode finishDecode(int32_t, uint32_t* outBytes) override {
    *outBytes = m_decoded;
    return 0;
  }
  void notifyChange(int32_t, const char*, uint32_t) override {}

  std::map<std::string, File> files;
  bool gated = false;
  KtSignal gate{false, false};
  KtSignal issued{true, false};
  // Raised by open() and lowered by close(), so 0 at the end means that the stream closed whatever
  // it opened.
  int openHandles = 0;
  int decodes = 0;
  std::atomic<int> attributeQueries{0};
  KtErrorCode decodeError = 0;  // startDecode's answer when not 0
  uint32_t busyPolls = 0;        // polls each transfer answers 36 to; a blocking wait ends it
  int polls = 0;                 // polls answered 36

private:
  void record(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_order.push_back(path);
  }
  // Guards m_order alone; the other members rely on one transfer running at a time.
  std::mutex m_lock;
  std::vector<std::string> m_order;
  std::vector<std::string> m_paths;
  uint64_t m_head = 0;
  KtWaitable* m_cancel = nullptr;
  uint32_t m_decoded = 0;
  uint32_t m_busyLeft = 0;
};
