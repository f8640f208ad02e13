// The video back end: the platform decoder's operations, this platform's null decoder (always
// idle, refusing to start), the placeholder back-end object, and the player the video module
// drives over a decoder.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;

// One plane of a decoded frame as the decoder holds it.
struct KtVideoPlane {
  const uint8_t* pixels = nullptr;  // the first row
  uint32_t rowBytes = 0;            // bytes to copy per row
  uint32_t rows = 0;
  uint32_t stride = 0;              // bytes between rows in the decoder's memory
};

// Decoder states: 0 and 1 frames are produced, 2 finished, 3 idle.
enum KtVideoState : uint32_t { kKtVideoDecoding = 0, kKtVideoPresenting = 1, kKtVideoFinished = 2, kKtVideoIdle = 3 };

class KtIVideoDecoder {
public:
  virtual ~KtIVideoDecoder() = default;
  [[nodiscard]] virtual KtErrorCode openMemory(const void* data, uint32_t size) = 0;
  [[nodiscard]] virtual KtErrorCode openLoaded(const char* path) = 0;
  [[nodiscard]] virtual KtErrorCode close() = 0;
  [[nodiscard]] virtual KtErrorCode start() = 0;
  virtual uint32_t getState() const = 0;
  [[nodiscard]] virtual KtErrorCode decodeFrame() = 0;
  // Plane 0, 1 or 2 into out.
  [[nodiscard]] virtual KtErrorCode getPlane(uint32_t plane, KtVideoPlane& out) = 0;
};

// This platform's decoder: always idle, and start refuses (14), so no video ever plays.
class KtNullVideoDecoder final : public KtIVideoDecoder {
public:
  static KtNullVideoDecoder& instance();
  KtErrorCode openMemory(const void*, uint32_t) override { return 0; }
  KtErrorCode openLoaded(const char*) override { return 0; }
  KtErrorCode close() override { return 0; }
  KtErrorCode start() override { return KtErr::kMissingObject; }
  uint32_t getState() const override { return kKtVideoIdle; }
  KtErrorCode decodeFrame() override { return 0; }
  KtErrorCode getPlane(uint32_t, KtVideoPlane&) override { return 0; }
};

// The back-end object of this platform: it holds its allocator and reports 45 when made.
class KtVideoBackEndPlaceholder {
public:
  explicit KtVideoBackEndPlaceholder(KtIAllocPool* allocator);
  virtual ~KtVideoBackEndPlaceholder() = default;
  KtIAllocPool* getAllocator() const { return m_allocator; }

private:
  KtIAllocPool* m_allocator;
};

// Plays one video at a time through a decoder (the null one unless given another).
class KtVideoPlayer {
public:
  // Makes the placeholder back end from pool (45 stays the thread's last error).
  explicit KtVideoPlayer(KtIAllocPool* pool, KtIVideoDecoder* decoder = nullptr);
  ~KtVideoPlayer();
  KtVideoPlayer(const KtVideoPlayer&) = delete;
  KtVideoPlayer& operator=(const KtVideoPlayer&) = delete;

  [[nodiscard]] KtErrorCode openFile(const char* path) { return m_decoder->openLoaded(path); }
  [[nodiscard]] KtErrorCode openMemory(const void* data, uint32_t size) { return m_decoder->openMemory(data, size); }
  [[nodiscard]] KtErrorCode start() { return m_decoder->start(); }
  [[nodiscard]] KtErrorCode stop() { return m_decoder->close(); }
  [[nodiscard]] KtErrorCode advance() { return m_decoder->decodeFrame(); }
  uint32_t getState() const { return m_decoder->getState(); }
  bool isPlaying() const { return getState() == kKtVideoDecoding || getState() == kKtVideoPresenting; }
  void setLoop(bool loop) { m_loop = loop; }
  bool getLoop() const { return m_loop; }
  KtIVideoDecoder* getDecoder() const { return m_decoder; }

private:
  KtIAllocPool* m_pool;
  KtIVideoDecoder* m_decoder;
  KtVideoBackEndPlaceholder* m_backEnd = nullptr;
  bool m_loop = false;
};
