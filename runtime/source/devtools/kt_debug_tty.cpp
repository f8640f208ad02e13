// Trace output over the host link.
#include "devtools/kt_debug_tty.h"

#include "base/config/kt_config_store.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "devtools/kt_dnet_channel.h"
#include "devtools/kt_dnet_connection.h"
#include "devtools/proto/tty.pb-c.h"
#include "kt_utf8_prefix.h"

#include <cstring>
#include <new>

// Sends log lines to the host as packed trace messages. initialise builds the channel and then
// points the KtLog output hook at print, which passes each line to write on the single instance.
// write drops the line unless the channel is listened to and the link is connected, cuts the text
// to the pack buffer if needed and queues it. initialise, shutdown and write share m_lock, and
// nothing is sent until initialise has been given both a pool and a connection.
KtDebugTTY& KtDebugTTY::instance() {
  static KtDebugTTY s_instance;
  return s_instance;
}

KtErrorCode KtDebugTTY::initialise(KtIAllocPool* pool, KtDnetConnection* connection, KtConfigStore* config) {
  KtMutexLock hold(m_lock);
  // Only an existing channel blocks a second call; after a call without pool or connection,
  // initialise can be called again.
  if (m_channel) return KtError::setLast(KtErr::kAlreadyStarted);
  m_pool = pool;
  m_connection = connection;
  if (config) {
    bool stall = true;
    // a missing key leaves the default in place
    (void)config->getBool("DebugTTY.stallOnBufferOverrun", stall, true);
    m_stallOnBufferOverrun = stall ? 1 : 0;
  }
  // Missing parts count as success: the settings are stored, but no channel is made and the log
  // hook stays as it was.
  if (!pool || !connection) return 0;
  void* memory = pool->allocateAligned(sizeof(KtDnetChannel), alignof(KtDnetChannel));
  if (!memory) return KtError::setLast(KtErr::kNoMemory);
  m_channel = new (memory) KtDnetChannel("Trace Handler", pool, 4, 8192, 256, "tty.rdy", "q.tty.rdy", "r.tty.rdy",
                                         "q.tty.lstn", "r.tty.lstn");
  // debug output is optional; without the channel it simply goes nowhere
  (void)connection->registerChannel(m_channel);
  // Installed last, when the channel is already in place for print to use.
  m_previousOutputHook = KtLog::setOutputHook(&KtDebugTTY::print);
  return 0;
}

void KtDebugTTY::shutdown() {
  KtMutexLock hold(m_lock);
  if (m_channel) {
    // tear-down: nothing left to report to
    if (m_connection) (void)m_connection->unregisterChannel(m_channel);
    // The channel was built with placement new in pool memory, so its destructor is called by hand
    // before the block goes back. It is unregistered first so that the connection no longer refers
    // to it.
    m_channel->~KtDnetChannel();
    ktPoolFree(m_pool, m_channel);
    m_channel = nullptr;
  }
  m_connection = nullptr;
  m_connected = 0;
}

int KtDebugTTY::print(const char* channelText, const char* messageText) {
  // debug output is best-effort; a lost line is not worth a failure
  (void)instance().write(channelText, messageText);
  return 0;
}

KtErrorCode KtDebugTTY::write(const char* channelText, const char* messageText) {
  KtErrorScope scope;
  KtMutexLock hold(m_lock);
  if (!m_connection || !m_channel) return KtErr::kIoError;
  if (m_channel->isListened() != 1) return KtErr::kIoError;
  // Returns 0, so a line dropped because the link is not connected does not count as an error.
  if (m_connection->getState() != kKtDnetConnected) return 0;

  // One byte longer than the limit, to leave room for the terminator.
  char channelCut[kMaxChannelText + 1];
  char messageCut[kPackBufferSize];
  Vosk__Proto__Tty__TraceMessage trace = VOSK__PROTO__TTY__TRACE_MESSAGE__INIT;
  if (channelText) {
    const size_t length = ktUtf8Prefix(channelText, strlen(channelText), kMaxChannelText);
    memcpy(channelCut, channelText, length);
    channelCut[length] = 0;
    trace.channel = channelCut;
  }
  trace.message = const_cast<char*>(messageText ? messageText : "");
  size_t packedSize = vosk__proto__tty__trace_message__get_packed_size(&trace);
  if (packedSize > kPackBufferSize) {
    // Cut the text by the excess; the length prefix may shrink too, which only leaves room.
    const size_t length = strlen(trace.message);
    const size_t excess = packedSize - kPackBufferSize;
    // If the excess is at least the whole text, 0 is passed, because the unsigned subtraction
    // would wrap. A 300-byte text that packs 10 bytes too large is cut to at most 290.
    size_t keep = ktUtf8Prefix(trace.message, length, excess < length ? length - excess : 0);
    memcpy(messageCut, trace.message, keep);
    messageCut[keep] = 0;
    trace.message = messageCut;
    // Measured again after the cut. Each further round asks for at least one byte less, so the
    // loop ends; if even an empty message is too large, the channel text and framing alone
    // overflow the buffer.
    while ((packedSize = vosk__proto__tty__trace_message__get_packed_size(&trace)) > kPackBufferSize && keep > 0) {
      keep = ktUtf8Prefix(messageCut, keep, keep - 1);
      messageCut[keep] = 0;
    }
    if (packedSize > kPackBufferSize) return KtError::setLast(KtErr::kBufferTooSmall);
  }
  uint8_t packed[kPackBufferSize];
  const size_t length = vosk__proto__tty__trace_message__pack(&trace, packed);
  // With the flag at 1 the send is retried while the queue is full; at 0 the overflow code comes
  // straight back and print discards it.
  return m_channel->send(KtDnetHeader("tty.msg", ""), packed, static_cast<uint32_t>(length), m_stallOnBufferOverrun);
}

void KtDebugTTY::pollLinkState() {
  // Takes at most one message per call and returns at once when none is waiting.
  if (!m_channel || m_channel->poll() != 0) return;
  KtDnetHeader header;
  uint8_t data[kPackBufferSize];
  uint32_t size = sizeof(data);
  // The receive queue (256 bytes) holds no message larger than this buffer.
  if (m_channel->receive(header, data, size) != 0) return;
  if (strcmp(header.name, "connected") == 0) m_connected = 1;
  else if (strcmp(header.name, "waiting") == 0 || strcmp(header.name, "stopping") == 0 ||
           strcmp(header.name, "stopped") == 0)
    m_connected = 0;
}
