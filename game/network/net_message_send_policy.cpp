// The send stand-in and its log.
#include "network/net_message_send_policy.h"

// Records messages with their policies in one shared log, a ring whose oldest entry is overwritten
// once kKept are held; nothing is transmitted here and send always returns 0.
const NetMessageSendPolicy NetMessageSendPolicy::kReliableAll{0, kAllPeers};
const NetMessageSendPolicy NetMessageSendPolicy::kUnreliableAll{1, kAllPeers};
const NetMessageSendPolicy NetMessageSendPolicy::kUnreliableHost{1, kHost};

NetSendLog& NetSendLog::get() {
  static NetSendLog log;
  return log;
}

int32_t NetMessageSendPolicy::send(const NetworkMessage& message, const NetMessageSendPolicy& policy) {
  NetSendLog& log = NetSendLog::get();
  log.sent[log.count++ % NetSendLog::kKept] = {message, policy};
  return 0;
}
