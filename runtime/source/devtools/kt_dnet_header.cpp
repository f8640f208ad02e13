// Host-link message headers and the link-state name table.
#include "devtools/kt_dnet_header.h"

#include "base/core/kt_string.h"

#include <cstring>

const char* const kKtDnetLinkStateNames[kKtDnetLinkStateCount] = {
    "stopped", "starting", "stat.waiting", "stat.connected", "stopping",
};

KtDnetHeader::KtDnetHeader() { reset(); }

KtDnetHeader::KtDnetHeader(const char* messageName, const char* peerName) { set(messageName, peerName); }

void KtDnetHeader::set(const char* messageName, const char* peerName) {
  // Cleared first so that the comparison of whole fields sees no stale bytes after the text.
  memset(name, 0, sizeof(name));
  memset(peer, 0, sizeof(peer));
  KtString::copyBounded(name, messageName ? messageName : "", sizeof(name));
  KtString::copyBounded(peer, peerName ? peerName : "", sizeof(peer));
}

KtDnetHeader KtDnetHeader::forState(KtDnetLinkState state) {
  int index = static_cast<int>(state);
  const char* stateName = (index >= 0 && index < kKtDnetLinkStateCount) ? kKtDnetLinkStateNames[index] : "";
  return KtDnetHeader(stateName, "");
}

bool KtDnetHeader::operator==(const KtDnetHeader& other) const { return memcmp(name, other.name, sizeof(name)) == 0; }
