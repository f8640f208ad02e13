// Writes "TY" material types (vertex elements, technique records: layer, technique name, shader
// code, state blocks, samplers; the parameter table) and "MT" materials, with the blobs that name
// their kinds to the resource registry. Shared by the tests and the fuzz seeds.
#pragma once

#include "kt_blob_bytes.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct KtMaterialTechniqueSource {
  std::string layer = "main";
  std::string technique = "default";
  uint32_t layerFlag = 0, layerFlag2 = 0;
  std::string vertex, pixel;
  // State words after each block's present word; empty = block absent.
  std::vector<uint32_t> rasteriser;     // 6 words
  std::vector<uint32_t> depthStencil;   // 15 words
  std::vector<uint32_t> blend;          // 11 words
  std::vector<uint8_t> opaque;          // the second opaque block's bytes (the first is absent)
  struct Sampler {
    std::string name;
    uint32_t words[8];
  };
  std::vector<Sampler> samplers;
  int32_t recordSizeDelta = 0;  // added to the written record size (faults)
};

struct KtMaterialParameterSource {
  std::string name;
  std::string type = "float4";
  uint32_t count = 1;
};

struct KtMaterialGroupSource {
  std::string tag;  // "vertex_c", "vertex_s", "pixel_c", "pixel_s"
  std::vector<KtMaterialParameterSource> entries;
};

struct KtMaterialTypeSource {
  std::vector<std::vector<uint32_t>> elements;  // six words each
  std::vector<KtMaterialTechniqueSource> techniques;
  std::vector<KtMaterialGroupSource> groups;

  static void put(std::vector<uint8_t>& out, const void* data, size_t size) { KtBlobBytes::put(out, data, size); }
  static void put32(std::vector<uint8_t>& out, uint32_t v) { KtBlobBytes::put32(out, v); }
  static void putName(std::vector<uint8_t>& out, const std::string& name, size_t size) {
    std::vector<char> field(size, 0);
    std::memcpy(field.data(), name.data(), name.size() < size ? name.size() : size);
    put(out, field.data(), size);
  }
  static void putBlock(std::vector<uint8_t>& out, const std::vector<uint32_t>& words) {
    put32(out, words.empty() ? 0 : 1);
    for (uint32_t w : words) put32(out, w);
  }

  static std::vector<uint8_t> record(const KtMaterialTechniqueSource& t) {
    std::vector<uint8_t> r;
    put32(r, 0);  // the size, filled below
    putName(r, t.layer, 32);
    putName(r, t.technique, 32);
    put32(r, t.layerFlag);
    put32(r, t.layerFlag2);
    put32(r, uint32_t(t.vertex.size()));
    put32(r, uint32_t(t.vertex.size()));  // the pixel header right after the vertex code
    put(r, t.vertex.data(), t.vertex.size());
    put32(r, uint32_t(t.pixel.size()));
    put32(r, uint32_t(t.pixel.size()));  // the states right after the pixel code
    put(r, t.pixel.data(), t.pixel.size());
    putBlock(r, t.rasteriser);
    putBlock(r, t.depthStencil);
    putBlock(r, t.blend);
    put32(r, 0);
    put32(r, t.opaque.empty() ? 0 : 1);
    if (!t.opaque.empty()) {
      put32(r, uint32_t(t.opaque.size()));
      put(r, t.opaque.data(), t.opaque.size());
    }
    put32(r, uint32_t(t.samplers.size()));
    for (const auto& s : t.samplers) {
      putName(r, s.name, 32);
      put(r, s.words, 32);
    }
    const uint32_t size = uint32_t(int64_t(r.size()) + t.recordSizeDelta);
    std::memcpy(r.data(), &size, 4);
    return r;
  }

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(8, 0);
    put32(out, uint32_t(elements.size()));
    for (const auto& e : elements)
      for (uint32_t w : e) put32(out, w);
    put32(out, uint32_t(techniques.size()));
    for (const auto& t : techniques) {
      const std::vector<uint8_t> r = record(t);
      put(out, r.data(), r.size());
    }
    put32(out, uint32_t(groups.size()));
    for (const auto& g : groups) {
      putName(out, g.tag, 8);
      put32(out, uint32_t(g.entries.size()));
      for (const auto& e : g.entries) {
        putName(out, e.name, 32);
        putName(out, e.type, 8);
        put32(out, e.count);
      }
    }
    return out;
  }

  // The registry's blob for a "TY" asset.
  static std::vector<uint8_t> blob() { return KtBlobBytes::kindBlob('T', 'Y'); }
};

// Writes "MT" materials: the type's id and the parameters, 48 bytes each.
struct KtMaterialParameterValue {
  uint8_t kind = 1;  // 1 constant, 2 texture
  std::string name;
  float value[4] = {};
  uint64_t texture = 0;
  uint8_t samplerMode = 0, samplerWord1 = 0, samplerWord2 = 0, samplerWord5 = 0;
  uint32_t samplerWord4 = 0;
};

struct KtMaterialSource {
  uint64_t type = 0;
  std::vector<KtMaterialParameterValue> parameters;

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(4, 0);
    KtMaterialTypeSource::put32(out, uint32_t(parameters.size()));
    KtMaterialTypeSource::put(out, &type, 8);
    for (const auto& p : parameters) {
      std::vector<uint8_t> record(48, 0);
      record[0] = p.kind;
      std::memcpy(record.data() + 1, p.name.data(), p.name.size() < 30 ? p.name.size() : 30);
      if (p.kind == 2) {
        std::memcpy(record.data() + 32, &p.texture, 8);
        record[40] = p.samplerMode;
        record[41] = p.samplerWord1;
        record[42] = p.samplerWord2;
        record[43] = p.samplerWord5;
        std::memcpy(record.data() + 44, &p.samplerWord4, 4);
      } else {
        std::memcpy(record.data() + 32, p.value, 16);
      }
      KtMaterialTypeSource::put(out, record.data(), record.size());
    }
    return out;
  }

  static std::vector<uint8_t> blob() { return KtBlobBytes::kindBlob('M', 'T'); }
};
