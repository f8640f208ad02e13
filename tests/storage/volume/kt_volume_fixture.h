// Helpers for the volume tests: the program's public key, volume descriptions in one line each,
// and the walk of a directory as a string.
#pragma once

#include "kt_volume_builder.h"

#include "base/io/kt_memory_read_stream.h"
#include "storage/crypto/kt_public_key.h"
#include "storage/volume/kt_volume_public_key.h"
#include "storage/volume/kt_volume_toc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KtVolumeTest {

inline const KtPublicKey& publicKey() {
  static KtPublicKey key;
  static bool read = false;
  if (!read) {
    KtMemoryReadStream stream(KtVolumePublicKey::blob(), KtVolumePublicKey::kBlobBytes);
    EXPECT_EQ(key.read(stream), 0);
    read = true;
  }
  return key;
}

inline std::vector<uint8_t> bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Byte i of a pattern file is (i * 7 + seed) & 0xFF.
inline std::vector<uint8_t> pattern(size_t size, int seed = 0) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = uint8_t((i * 7 + size_t(seed)) & 0xFF);
  return out;
}

inline KtVolumeFileDesc file(const std::string& path, std::vector<uint8_t> data, uint32_t kind = 0) {
  KtVolumeFileDesc f;
  f.path = path;
  f.data = std::move(data);
  f.kind = kind;
  return f;
}

// Names of a directory's walk ("" for the top level), joined with ",".
inline std::string walk(const KtVolumeToc& toc, const char* directory) {
  uint32_t node = *directory ? toc.firstChild(toc.lookup(directory)) : toc.getRoot();
  std::string out;
  for (int guard = 0; node != KtVolumeToc::kNoNode && guard < 1000; ++guard, node = toc.nextSibling(node))
    out += (out.empty() ? "" : ",") + std::string(toc.getName(node));
  return out;
}

} // namespace KtVolumeTest
