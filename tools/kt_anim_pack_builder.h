// Builds the value packages and key blocks of the animation assets ("ANPA" packets, "ANST"
// string data, "ANCL" clips, "ASET" sets); shared by the packing tool, the tests and the fuzz seeds.
#pragma once

#include "support/kt_value_package_writer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Packs animation assets into a value package that describes them and, for curves and texts, a
// data block of raw arrays. packet and stringData append each channel's times and keys to the
// block through put and store the returned byte offsets in that channel's dictionary, so a package
// only makes sense with the block built beside it. clip and set hold nothing but a name and asset
// identifiers, so they return a package alone. In all four, inner values are written first and
// their handles passed to the enclosing dict or list, ending with the root given to finish.
struct KtAnimPackChannel {
  std::string name;
  uint32_t semantic = 0;
  std::vector<float> times;
  std::vector<float> keys;  // key-size / 4 floats per key
};

struct KtAnimTextChannel {
  std::string name;
  std::vector<float> times;
  // Needs one entry per time, since the stored keycount is taken from times.
  std::vector<std::string> texts;
};

// A package for the info block and the key block for the payload.
struct KtAnimPackImage {
  std::vector<uint8_t> package;
  std::vector<uint8_t> data;
};

namespace KtAnimPackBuilder {

// Padding goes in front of the new bytes, not behind them: with 6 bytes in data, two zeros are
// added and the offset returned is 8. An empty array still gets an offset, which the next array
// may share.
inline uint32_t put(std::vector<uint8_t>& data, const void* bytes, size_t size) {
  while (data.size() % 4 != 0) data.push_back(0);
  const uint32_t at = static_cast<uint32_t>(data.size());
  data.insert(data.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
  return at;
}

inline uint32_t u32(KtValuePackageWriter& w, uint32_t v) { return w.value("uint32", &v); }
inline uint32_t f32(KtValuePackageWriter& w, float v) { return w.value("float", &v); }

// One curve; mintime and maxtime from the channels' first and last keys.
inline KtAnimPackImage packet(uint32_t interpolator, const std::vector<KtAnimPackChannel>& channels) {
  KtAnimPackImage out;
  KtValuePackageWriter w;
  std::vector<uint32_t> items;
  float minTime = 3.4028235e38f, maxTime = 1.17549435e-38f;
  for (const KtAnimPackChannel& c : channels) {
    const uint32_t timesptr = put(out.data, c.times.data(), c.times.size() * 4);
    const uint32_t keyptr = put(out.data, c.keys.data(), c.keys.size() * 4);
    // front and back must not be called on an empty vector. Only the two ends are looked at, so
    // times have to be in ascending order.
    if (!c.times.empty()) {
      minTime = c.times.front() < minTime ? c.times.front() : minTime;
      maxTime = c.times.back() > maxTime ? c.times.back() : maxTime;
    }
    // keycount counts times, not floats: 2 times with 6 key floats give keycount 2, at three
    // floats per key.
    items.push_back(w.dict({{"name", w.text(c.name)},
                            {"semantic", u32(w, c.semantic)},
                            {"keycount", u32(w, static_cast<uint32_t>(c.times.size()))},
                            {"keyptr", u32(w, keyptr)},
                            {"timesptr", u32(w, timesptr)}}));
  }
  const uint32_t root = w.dict({{"interpolator", u32(w, interpolator)},
                                {"mintime", f32(w, minTime)},
                                {"maxtime", f32(w, maxTime)},
                                {"channels", w.list(items)}});
  out.package = w.finish(root);
  return out;
}

inline KtAnimPackImage stringData(const std::vector<KtAnimTextChannel>& channels, uint32_t kind = 0) {
  KtAnimPackImage out;
  KtValuePackageWriter w;
  std::vector<uint32_t> items;
  for (const KtAnimTextChannel& c : channels) {
    const uint32_t timesptr = put(out.data, c.times.data(), c.times.size() * 4);
    std::vector<uint8_t> run;
    for (const std::string& text : c.texts) {
      const uint32_t length = static_cast<uint32_t>(text.size());
      // Each text is a four-byte length and its characters, with no terminator or padding. "Go"
      // and "Stop" take 14 bytes with the second length at byte 6, so a reader has to walk the run
      // from its start.
      run.insert(run.end(), reinterpret_cast<const uint8_t*>(&length), reinterpret_cast<const uint8_t*>(&length) + 4);
      run.insert(run.end(), text.begin(), text.end());
    }
    const uint32_t keyptr = put(out.data, run.data(), run.size());
    items.push_back(w.dict({{"name", w.text(c.name)},
                            {"keycount", u32(w, static_cast<uint32_t>(c.times.size()))},
                            {"keyptr", u32(w, keyptr)},
                            {"timesptr", u32(w, timesptr)}}));
  }
  out.package = w.finish(w.dict({{"string_data", u32(w, kind)}, {"channels", w.list(items)}}));
  return out;
}

// No identifiers still give a list, so a clip has both of its list keys even when they are empty.
inline uint32_t guidList(KtValuePackageWriter& w, const std::vector<uint64_t>& guids) {
  std::vector<uint32_t> items;
  for (uint64_t g : guids) items.push_back(w.value("assetguid", &g));
  return w.list(items);
}

inline std::vector<uint8_t> clip(const std::string& name, const std::vector<uint64_t>& packets,
                                 const std::vector<uint64_t>& strings) {
  KtValuePackageWriter w;
  return w.finish(w.dict({{"name", w.text(name)}, {"guids", guidList(w, packets)}, {"str_guids", guidList(w, strings)}}));
}

inline std::vector<uint8_t> set(const std::vector<uint64_t>& clips) {
  KtValuePackageWriter w;
  // The list itself is the root here, with no dictionary around it.
  return w.finish(guidList(w, clips));
}

} // namespace KtAnimPackBuilder
