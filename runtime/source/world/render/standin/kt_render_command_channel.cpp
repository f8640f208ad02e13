// The stand-in command channel: an ordered record of what proxies posted.
#include "world/render/standin/kt_render_command_channel.h"

#include <cstring>

// Keeps posted commands as an ordered list of records, with the values of every record packed into
// one shared byte array. A record holds only the offset and size of its bytes, so the two arrays
// belong together: post grows and fills both under the mutex, and clear empties both.
KtRenderCommandChannel::KtRenderCommandChannel(KtIAllocPool* pool, bool recording)
    : m_commands(pool), m_bytes(pool), m_recording(recording) {}

uint32_t KtRenderCommandChannel::newProxyId() { return m_nextId.fetch_add(1, std::memory_order_relaxed); }

KtErrorCode KtRenderCommandChannel::post(uint32_t proxy, uint32_t command, const void* values, uint32_t size) {
  // Counted before the recording check, so the total also covers commands that are not kept.
  m_posted.fetch_add(1, std::memory_order_relaxed);
  if (!m_recording) return 0;  // the null variant: nothing kept, nothing locked
  KtMutexLock lock(m_mutex);
  const uint32_t offset = m_bytes.count();
  const uint32_t need = offset + size;
  // Both arrays get their room before anything is appended, so a failed growth leaves no bytes
  // without a record. With 250 of 256 bytes used, a 20-byte post grows the array to 512; a
  // 600-byte post needs 850 and gets exactly that.
  if (need > m_bytes.capacity()) {
    uint32_t grown = m_bytes.capacity() * 2;
    if (grown < need) grown = need < 256 ? 256 : need;
    if (KtErrorCode code = m_bytes.setCapacity(grown, KtVector<uint8_t>::kUnbounded)) return code;
  }
  if (m_commands.count() == m_commands.capacity()) {
    const uint32_t grown = m_commands.capacity() < 16 ? 16 : m_commands.capacity() * 2;
    if (KtErrorCode code = m_commands.setCapacity(grown, KtVector<KtRenderCommand>::kUnbounded)) return code;
  }
  const auto* bytes = static_cast<const uint8_t*>(values);
  for (uint32_t i = 0; i < size; ++i) (void)m_bytes.append(bytes[i]);  // capacity reserved above
  return m_commands.append(KtRenderCommand{proxy, command, offset, size});
}

uint32_t KtRenderCommandChannel::countOf(uint32_t proxy, uint32_t command) const {
  uint32_t n = 0;
  for (const KtRenderCommand& c : m_commands)
    if (c.proxy == proxy && c.command == command) ++n;
  return n;
}

const KtRenderCommand* KtRenderCommandChannel::lastOf(uint32_t proxy, uint32_t command) const {
  // Runs from the newest record back; testing i and reading i - 1 keeps the unsigned index from
  // wrapping on an empty list. The result points into the list, so use it before the next post or
  // clear.
  for (uint32_t i = m_commands.count(); i > 0; --i)
    if (m_commands[i - 1].proxy == proxy && m_commands[i - 1].command == command) return &m_commands[i - 1];
  return nullptr;
}

void KtRenderCommandChannel::clear() {
  KtMutexLock lock(m_mutex);
  m_commands.clear();
  m_bytes.clear();
}
