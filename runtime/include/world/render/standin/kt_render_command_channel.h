// Stand-in for the renderer core's command channel: proxies post {proxy, command, values} in
// order; the recording variant keeps them for inspection, the null variant drops them.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/sync/kt_mutex.h"

#include <atomic>
#include <cstdint>

class KtIAllocPool;

struct KtRenderCommand {
  uint32_t proxy = 0;
  uint32_t command = 0;
  uint32_t offset = 0;  // into the channel's value bytes
  uint32_t size = 0;
};

class KtRenderCommandChannel {
public:
  // recording false makes the null variant.
  KtRenderCommandChannel(KtIAllocPool* pool, bool recording);
  KtRenderCommandChannel(const KtRenderCommandChannel&) = delete;
  KtRenderCommandChannel& operator=(const KtRenderCommandChannel&) = delete;

  // A fresh proxy id (never 0).
  uint32_t newProxyId();
  // Any thread; 12 when the record cannot be kept (the command is lost, as a full buffer would).
  KtErrorCode post(uint32_t proxy, uint32_t command, const void* values, uint32_t size);

  bool isRecording() const { return m_recording; }
  uint32_t count() const { return m_commands.count(); }
  uint32_t posted() const { return m_posted.load(std::memory_order_relaxed); }
  const KtRenderCommand& at(uint32_t i) const { return m_commands[i]; }
  const uint8_t* valuesOf(const KtRenderCommand& c) const { return m_bytes.begin() + c.offset; }
  // Commands of one proxy and kind, counted.
  uint32_t countOf(uint32_t proxy, uint32_t command) const;
  // The last command of that kind of the proxy, null when none.
  const KtRenderCommand* lastOf(uint32_t proxy, uint32_t command) const;
  void clear();

private:
  KtVector<KtRenderCommand> m_commands;
  KtVector<uint8_t> m_bytes;
  KtMutex m_mutex;
  std::atomic<uint32_t> m_nextId{1};
  std::atomic<uint32_t> m_posted{0};
  bool m_recording;
};
