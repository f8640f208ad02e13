// The in-process test transport of the host link.
#include "devtools/kt_loopback_connection.h"

#include "devtools/kt_dnet_channel.h"
#include "devtools/kt_dnet_queue.h"
#include "devtools/proto/general.pb-c.h"

#include <algorithm>

// Plays the host's end of a link inside one process: what a channel queues for sending is popped
// out as plain structs, and what is meant for the channel goes straight into its deliver call.
// Registering switches both queues to storing, so a test registers a channel before it expects to
// drain anything. The lists hold bare pointers and delete nothing, so a registered channel must
// outlive any later setState.
KtLoopbackConnection::~KtLoopbackConnection() = default;

KtErrorCode KtLoopbackConnection::registerChannel(KtDnetChannel* channel) {
  // Tested before the channel is touched, so a refused channel keeps its queues as they were and
  // gets no state messages.
  if (m_registerCode) return m_registerCode;
  if (KtDnetQueue* queue = channel->getSendQueue()) queue->setStoring(true);
  if (KtDnetQueue* queue = channel->getReceiveQueue()) queue->setStoring(true);
  m_channels.push_back(channel);
  return 0;
}

KtErrorCode KtLoopbackConnection::unregisterChannel(KtDnetChannel* channel) {
  // Takes out each entry equal to channel, so one call undoes a double registration, and an
  // unknown channel still gives 0 where unregisterService gives kNotFound.
  m_channels.erase(std::remove(m_channels.begin(), m_channels.end(), channel), m_channels.end());
  return 0;
}

KtErrorCode KtLoopbackConnection::registerService(KtDnetService* service) {
  m_services.push_back(service);
  return 0;
}

KtErrorCode KtLoopbackConnection::unregisterService(KtDnetService* service) {
  auto at = std::find(m_services.begin(), m_services.end(), service);
  if (at == m_services.end()) return KtErr::kNotFound;
  m_services.erase(at);
  return 0;
}

void KtLoopbackConnection::setState(KtDnetLinkState state) {
  m_state = state;
  const KtDnetHeader header = KtDnetHeader::forState(state);
  for (KtDnetChannel* channel : m_channels)
    if (channel->isSubscribed(header)) (void)channel->deliver(header, KtDnetBuffer());
}

std::vector<KtLoopbackMessage> KtLoopbackConnection::drain(KtDnetChannel* channel) {
  std::vector<KtLoopbackMessage> out;
  KtDnetQueue* queue = channel->getSendQueue();
  if (!queue) return out;
  std::vector<uint8_t> scratch(64);
  for (;;) {
    KtDnetHeader header;
    KtDnetBuffer buffer;
    buffer.data = scratch.data();
    buffer.size = static_cast<uint32_t>(scratch.size());
    const KtErrorCode code = queue->pop(header, buffer, 0);
    if (code == KtErr::kBufferTooSmall) {
      // pop has put the needed length in buffer.size and left the message queued: a 100-byte
      // message is refused at 64, then taken on the next round.
      scratch.resize(buffer.size);
      continue;
    }
    if (code != 0) break;
    // scratch may still be longer from an earlier message, so the copy stops at this one's size.
    out.push_back({header.name, header.peer, std::vector<uint8_t>(scratch.begin(), scratch.begin() + buffer.size)});
  }
  return out;
}

KtErrorCode KtLoopbackConnection::deliver(KtDnetChannel* channel, const char* name, const char* peer,
                                          const std::vector<uint8_t>& bytes) {
  KtDnetBuffer buffer;
  buffer.data = const_cast<uint8_t*>(bytes.data());
  buffer.size = static_cast<uint32_t>(bytes.size());
  return channel->deliver(KtDnetHeader(name, peer), buffer);
}

bool KtLoopbackConnection::isRegistered(const KtDnetChannel* channel) const {
  return std::find(m_channels.begin(), m_channels.end(), channel) != m_channels.end();
}

std::vector<uint8_t> ktPackListen(int listenStatus) {
  Vosk__Proto__General__Listen listen = VOSK__PROTO__GENERAL__LISTEN__INIT;
  // The cast lets through numbers outside the enumeration, which tests use to build bad requests.
  listen.listenstatus = static_cast<Vosk__Proto__General__Listen__State>(listenStatus);
  std::vector<uint8_t> bytes(vosk__proto__general__listen__get_packed_size(&listen));
  vosk__proto__general__listen__pack(&listen, bytes.data());
  return bytes;
}

std::vector<uint8_t> ktPackReady(int readyStatus) {
  Vosk__Proto__General__Ready ready = VOSK__PROTO__GENERAL__READY__INIT;
  ready.readystatus = static_cast<Vosk__Proto__General__Ready__State>(readyStatus);
  std::vector<uint8_t> bytes(vosk__proto__general__ready__get_packed_size(&ready));
  vosk__proto__general__ready__pack(&ready, bytes.data());
  return bytes;
}
