// Shared by the volume fuzz targets: digests that let crafted tables past the digest check, and a
// bounded walk of the whole tree.
#pragma once

#include "storage/crypto/kt_sha256.h"
#include "storage/volume/kt_volume_toc.h"

#include <cstdint>
#include <vector>

namespace KtFuzzVolume {

inline uint32_t tocSize(const std::vector<uint8_t>& t) {
  return t.size() < 256 ? 0 : uint32_t(t[100] | t[101] << 8 | t[102] << 16 | uint32_t(t[103]) << 24);
}

// Rewrites the digest of a base (patch false) or patch TOC so that the table checks are reached.
inline void fixDigest(std::vector<uint8_t>& t, bool patch) {
  const uint32_t size = tocSize(t);
  if (size < 256 || size > t.size()) return;
  KtSha256 sha;
  (void)sha.update(t.data(), 4);  // in-memory digest updates cannot fail
  if (patch) {
    (void)sha.update(t.data() + 36, size - 36);  // as above
  } else {
    (void)sha.update(t.data() + 36, 90);  // as above
    (void)sha.update(t.data() + 128, size - 128);  // as above
  }
  (void)sha.final(t.data() + 4);  // as above
}

// Visits every name and block once per reach; returns the nodes seen (bounded by the count).
inline uint32_t walk(const KtVolumeToc& toc, uint32_t first, uint32_t depth, uint32_t& budget) {
  uint32_t seen = 0;
  for (uint32_t node = first; node != KtVolumeToc::kNoNode && budget > 0; node = toc.nextSibling(node), --budget) {
    ++seen;
    if (toc.getName(node) == nullptr) __builtin_trap();
    if (toc.isDirectory(node)) {
      if (depth < 64) seen += walk(toc, toc.firstChild(node), depth + 1, budget);
      continue;
    }
    const uint32_t blocks = toc.getBlockCount(node);
    for (uint32_t b = 0; b < blocks && b < 64; ++b) {
      (void)toc.getBlockStoredSize(node, b);
      (void)toc.getBlockKind(node, b);
      (void)toc.nearestCopy(node, b, 0, toc.getPartIndex(node));
    }
    (void)toc.getStoredSize(node);
  }
  return seen;
}

} // namespace KtFuzzVolume
