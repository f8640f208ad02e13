// Writes "MH" mesh groups: the ids of the index and vertex buffers, the bounding sphere and the
// meshes (material id, the two draw words, the stream key), with the blob that names the kind.
#pragma once

#include "kt_blob_bytes.h"

#include <cstdint>
#include <vector>

struct KtMeshSource {
  uint64_t material = 0;
  uint32_t drawWord1 = 0, drawWord2 = 0;
  uint32_t streamKey = 0;
};

struct KtMeshGroupSource {
  uint64_t indexBuffer = 0, vertexBuffer = 0;
  float sphere[4] = {0, 0, 0, 1};
  std::vector<KtMeshSource> meshes;

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(8, 0);
    KtBlobBytes::put(out, &indexBuffer, 8);
    KtBlobBytes::put(out, &vertexBuffer, 8);
    KtBlobBytes::put32(out, uint32_t(meshes.size()));
    KtBlobBytes::put32(out, 0);
    KtBlobBytes::put(out, sphere, 16);
    for (const KtMeshSource& m : meshes) {
      KtBlobBytes::put(out, &m.material, 8);
      KtBlobBytes::put32(out, m.drawWord1);
      KtBlobBytes::put32(out, m.drawWord2);
      KtBlobBytes::put32(out, m.streamKey);
      KtBlobBytes::put32(out, 0);
    }
    return out;
  }

  static std::vector<uint8_t> blob() { return KtBlobBytes::kindBlob('M', 'H'); }
};
