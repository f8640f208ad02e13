// Writes "MD" models: the node names, parents and local matrices, the joints (node and bind
// matrix), the level-of-detail distances and the grid of mesh-group ids per node and level, with
// the blob that names the kind. Shared by the tests, the fuzz seeds and the track writer.
#pragma once

#include "kt_blob_bytes.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct KtModelNodeSource {
  std::string name;
  int32_t parent = -1;
  float local[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct KtModelJointSource {
  uint32_t node = 0;
  float bind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct KtModelSource {
  std::vector<KtModelNodeSource> nodes;
  std::vector<KtModelJointSource> joints;
  std::vector<float> distances;
  std::vector<uint64_t> grid;  // node × levels + level; 0 = no mesh group; sized by bytes() when short

  std::vector<uint8_t> bytes() const {
    const uint32_t n = uint32_t(nodes.size()), j = uint32_t(joints.size()), l = uint32_t(distances.size());
    std::vector<uint64_t> cells = grid;
    cells.resize(size_t(n) * l, 0);
    // header, then the tables in header order
    const uint32_t names = 44, parents = names + n * 32, matrices = parents + n * 4, jointNodes = matrices + n * 64,
                   jointMatrices = jointNodes + j * 4, lods = jointMatrices + j * 64, cellsAt = lods + l * 4;
    std::vector<uint8_t> out;
    for (uint32_t w : {0u, n, j, l, names, parents, matrices, jointNodes, jointMatrices, lods, cellsAt})
      KtBlobBytes::put32(out, w);
    for (const KtModelNodeSource& node : nodes) {
      char field[32] = {};
      std::memcpy(field, node.name.data(), node.name.size() < 31 ? node.name.size() : 31);
      KtBlobBytes::put(out, field, 32);
    }
    for (const KtModelNodeSource& node : nodes) KtBlobBytes::put32(out, uint32_t(node.parent));
    for (const KtModelNodeSource& node : nodes) KtBlobBytes::put(out, node.local, 64);
    for (const KtModelJointSource& joint : joints) KtBlobBytes::put32(out, joint.node);
    for (const KtModelJointSource& joint : joints) KtBlobBytes::put(out, joint.bind, 64);
    KtBlobBytes::put(out, distances.data(), distances.size() * 4);
    KtBlobBytes::put(out, cells.data(), cells.size() * 8);
    return out;
  }

  static std::vector<uint8_t> blob() { return KtBlobBytes::kindBlob('M', 'D'); }
};
