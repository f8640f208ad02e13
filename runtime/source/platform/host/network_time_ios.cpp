// SNTP over a UDP socket: one 48-byte client request, one server reply, both bounded in time.
#include "platform/host/network_time_ios.h"

#include "base/core/kt_log.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {
// Asks a time server for the current time and turns its answer into Unix seconds, either on the
// caller's thread or on a worker thread taken from a fixed set of slots. Both ways run the same
// query: pick an IPv4 address, send the request, wait for one datagram, check and convert it. The
// outcome goes into m_secure and m_correctedTime, which all queries share, and an asynchronous one
// also hands its own result to its delegate. Settings have their own mutex and are copied out, so
// a running query keeps the values it began with.
constexpr double kSecondsFrom1900To1970 = 2208988800.0;
constexpr uint8_t kClientRequest = 0x1B;  // leap 0, version 3, mode 3 (client)
constexpr uint8_t kServerMode = 4;

std::mutex g_settingsMutex;
NetworkTimeSettings g_settings;

void setTimeout(int fd, int option, uint32_t ms) {
  // 1500 ms becomes 1 s and 500000 us. A value of 0 ms switches the socket's limit off, so the
  // call could then block for good.
  timeval value{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
  (void)setsockopt(fd, SOL_SOCKET, option, &value, sizeof(value));
}
} // namespace

NetworkTimeIOS::~NetworkTimeIOS() {
  // Destroying a joinable std::thread ends the process, and the workers still use this object, so
  // each is waited for.
  for (Query& slot : m_queries)
    if (slot.thread.joinable()) slot.thread.join();
}

NetworkTimeIOS& NetworkTimeIOS::shared() {
  static NetworkTimeIOS instance;
  return instance;
}

void NetworkTimeIOS::configure(const NetworkTimeSettings& settings) {
  std::lock_guard<std::mutex> lock(g_settingsMutex);
  g_settings = settings;
  // Forces a terminator, so a host name that fills the whole array still reads as a string.
  g_settings.host[NetworkTimeSettings::kHostCapacity - 1] = 0;
}

NetworkTimeSettings NetworkTimeIOS::settings() {
  std::lock_guard<std::mutex> lock(g_settingsMutex);
  return g_settings;
}

// The delegate is called on the calling thread when no query can start, otherwise from the worker
// thread.
void NetworkTimeIOS::startAsyncTimeRequestWithDelegate(NetworkTimeRequestCompleteDelegate* delegate) {
  m_secure = false;
  m_correctedTime = 0;
  if (settings().host[0] == 0) {
    KtLog::outputArgs("PLATFORM", "NetworkTime: no time server configured, the device clock answers\n");
    if (delegate != nullptr) delegate->onComplete(0, false);
    return;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  for (Query& slot : m_queries) {
    if (!slot.done.load()) continue;
    // done is the last thing a worker sets, so this join waits for no more than the thread's
    // return.
    if (slot.thread.joinable()) slot.thread.join();
    slot.delegate = delegate;
    // Must be cleared before the thread starts: cleared afterwards, it could overwrite the
    // worker's own true and leave the slot busy for good.
    slot.done = false;
    slot.thread = std::thread([this, &slot] { run(slot); });
    return;
  }
  KtLog::outputArgs("PLATFORM", "NetworkTime: %u queries in flight already, the device clock answers\n", kMaxQueries);
  if (delegate != nullptr) delegate->onComplete(0, false);
}

void NetworkTimeIOS::run(Query& slot) {
  int32_t seconds = 0;
  const bool answered = query(settings(), seconds) == 0;
  m_secure = answered;
  m_correctedTime = answered ? seconds : 0;
  // Each query hands over its own answer: a second query on the instance may have changed the
  // shared properties meanwhile.
  if (slot.delegate != nullptr) slot.delegate->onComplete(answered ? seconds : 0, answered);
  // Comes after the callback, so a slot is not taken for a new query while its delegate is still
  // being told.
  slot.done = true;
}

void NetworkTimeIOS::syncronousTimeRequest() {
  int32_t seconds = 0;
  const bool answered = query(settings(), seconds) == 0;
  m_secure = answered;
  m_correctedTime = answered ? seconds : 0;
}

// When this returns, the delegate's callbacks from the joined workers have finished. It must not
// be called from such a callback, since a thread cannot join itself.
void NetworkTimeIOS::waitFor(NetworkTimeRequestCompleteDelegate* delegate) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (Query& slot : m_queries)
    if (slot.delegate == delegate && slot.thread.joinable()) {
      slot.thread.join();
      slot.delegate = nullptr;
    }
}

int32_t NetworkTimeIOS::toUnixSeconds(uint32_t ntpSeconds) {
  // Double arithmetic keeps times before 1970 negative where uint32_t would wrap. 3913056000 gives
  // 1704067200, while 0 gives -2208988800, which is below the int32_t range and becomes INT32_MIN.
  const double unix = static_cast<double>(ntpSeconds) - kSecondsFrom1900To1970;
  if (unix <= -2147483648.0) return INT32_MIN;
  if (unix >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(unix);
}

KtErrorCode NetworkTimeIOS::parseReply(const uint8_t* reply, size_t length, int32_t& seconds) {
  seconds = 0;
  // A short datagram, a client's echo or a zero transmit time is no answer of a server.
  KT_FAIL_IF(reply == nullptr || length < kPacketBytes, KtErr::kMalformed, "NetworkTime: a reply of %zu bytes", length);
  // The mode is the low three bits: 0x1C gives 4 and passes, while our own request byte 0x1B gives
  // 3 and is refused.
  KT_FAIL_IF((reply[0] & 7) != kServerMode, KtErr::kMalformed, "NetworkTime: a reply in mode %u", reply[0] & 7);
  // The transmit time is big-endian: bytes E9 3C 7F 00 make 3913056000. The fraction after it
  // serves only the zero test and is not rounded into the result.
  const uint32_t transmit = (uint32_t(reply[40]) << 24) | (uint32_t(reply[41]) << 16) | (uint32_t(reply[42]) << 8) | reply[43];
  const uint32_t fraction = (uint32_t(reply[44]) << 24) | (uint32_t(reply[45]) << 16) | (uint32_t(reply[46]) << 8) | reply[47];
  KT_FAIL_IF(transmit == 0 && fraction == 0, KtErr::kMalformed, "NetworkTime: a reply without a transmit time");
  seconds = toUnixSeconds(transmit);
  return 0;
}

bool NetworkTimeIOS::chooseAddress(const char* host, bool allowLoopback, uint32_t& ipv4) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  // The list exists only after a successful lookup, so this early return has nothing to free.
  if (host == nullptr || host[0] == 0 || getaddrinfo(host, nullptr, &hints, &list) != 0) return false;
  bool found = false;
  for (addrinfo* entry = list; entry != nullptr && !found; entry = entry->ai_next) {
    const uint32_t address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
    const uint32_t host32 = ntohl(address);
    const bool loopback = (host32 >> 24) == 127;
    // any address and the multicast and reserved ranges answer no SNTP request
    if (host32 == 0 || host32 >= 0xE0000000u || (loopback && !allowLoopback)) continue;
    // Stored in network byte order, as sin_addr expects; the swapped copy serves only the range
    // tests.
    ipv4 = address;
    found = true;
  }
  freeaddrinfo(list);
  return found;
}

KtErrorCode NetworkTimeIOS::query(const NetworkTimeSettings& settings, int32_t& seconds) {
  uint32_t ipv4 = 0;
  KT_FAIL_IF(!chooseAddress(settings.host, settings.allowLoopback, ipv4), KtErr::kNotFound,
             "NetworkTime: no usable address for \"%s\"", settings.host);
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  KT_FAIL_IF(fd < 0, KtErr::kOsResourcesExhausted, "NetworkTime: no socket");
  setTimeout(fd, SO_RCVTIMEO, settings.timeoutMs);
  setTimeout(fd, SO_SNDTIMEO, settings.timeoutMs);
  // The local port is the system's choice: 123 is privileged and a time daemon may hold it.
  // Connecting keeps datagrams of any other sender out.
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_addr.s_addr = ipv4;
  server.sin_port = htons(settings.port);
  // The remaining 47 bytes are zero.
  uint8_t packet[kPacketBytes] = {kClientRequest};
  KtErrorCode code = 0;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof(server)) != 0 ||
      send(fd, packet, sizeof(packet), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(packet))) {
    code = KT_FAIL(KtErr::kNotConnected, "NetworkTime: the request to %s could not be sent", settings.host);
  } else {
    std::memset(packet, 0, sizeof(packet));
    // At most 48 bytes are taken and the rest of a longer datagram is dropped. An expired timeout
    // gives -1 and an empty datagram 0; both count as no answer.
    const ssize_t got = recv(fd, packet, sizeof(packet), 0);
    if (got <= 0) code = KT_FAIL(KtErr::kTimedOut, "NetworkTime: no answer from %s", settings.host);
    else code = parseReply(packet, static_cast<size_t>(got), seconds);
  }
  // Every path after the socket was opened comes through here, so a new early return above would
  // leak the descriptor.
  close(fd);
  return code;
}
