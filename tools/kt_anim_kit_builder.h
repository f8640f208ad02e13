// Builds the animation kit's runtime bundles (network definitions, animation lookups) and the
// morpheme network payload ("MRNW") around them; shared by the tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace KtAnimKitBuilder {

constexpr uint32_t kBundleMagic = 0x424B414Bu, kNetworkMagic = 0x444E414Bu, kLookupMagic = 0x4B4C414Bu;

struct Node {
  std::string path;
  uint32_t animationId;
  float speed = 0.0f;               // root motion along z, a second
  uint32_t boneMask = 0xFFFFFFFFu;  // bones the node writes; all bits: the full buffer
};
struct Bone {
  std::string name;
  int32_t parent;
  float translation[3];
  float rotation[4];
};
struct Event {
  uint32_t node;
  float time, duration;  // duration 0: a discrete event
  uint32_t user;
  std::string name;
};
struct Named {
  std::string name;
  uint32_t value;  // a message's id, a control's node
};
struct Transition {
  uint32_t from, to, message;
};
struct Animation {
  std::string name;
  uint32_t id;
  std::string format;
  uint64_t guid;  // its "MRAN" asset
};
struct Entry {
  uint32_t type, id;
  std::vector<uint8_t> bytes;
};

inline void words(std::vector<uint8_t>& out, std::initializer_list<uint32_t> list) {
  for (uint32_t w : list) out.insert(out.end(), reinterpret_cast<uint8_t*>(&w), reinterpret_cast<uint8_t*>(&w) + 4);
}

inline uint32_t bits(float f) {
  uint32_t w = 0;
  std::memcpy(&w, &f, 4);
  return w;
}

// Appends s and its terminator to text; its offset once text follows tableBytes of tables.
inline uint32_t string(std::vector<uint8_t>& text, uint32_t tableBytes, const std::string& s) {
  const uint32_t at = tableBytes + static_cast<uint32_t>(text.size());
  text.insert(text.end(), s.c_str(), s.c_str() + s.size() + 1);
  return at;
}

inline std::vector<uint8_t> definition(const std::vector<Node>& nodes, const std::vector<Named>& messages,
                                       const std::vector<Named>& controls, const std::vector<Transition>& transitions,
                                       const std::vector<Bone>& bones = {}, const std::vector<Event>& events = {}) {
  const uint32_t tables = 4 * static_cast<uint32_t>(7 + 4 * nodes.size() + 2 * messages.size() + 2 * controls.size() +
                                                    3 * transitions.size() + 9 * bones.size() + 5 * events.size());
  std::vector<uint8_t> out, text;
  words(out, {kNetworkMagic, uint32_t(nodes.size()), uint32_t(messages.size()), uint32_t(controls.size()),
              uint32_t(transitions.size()), uint32_t(bones.size()), uint32_t(events.size())});
  for (const Node& n : nodes) words(out, {string(text, tables, n.path), n.animationId, bits(n.speed), n.boneMask});
  for (const Named& m : messages) words(out, {string(text, tables, m.name), m.value});
  for (const Named& c : controls) words(out, {string(text, tables, c.name), c.value});
  for (const Transition& t : transitions) words(out, {t.from, t.to, t.message});
  for (const Bone& b : bones)
    words(out, {string(text, tables, b.name), uint32_t(b.parent), bits(b.translation[0]), bits(b.translation[1]),
                bits(b.translation[2]), bits(b.rotation[0]), bits(b.rotation[1]), bits(b.rotation[2]),
                bits(b.rotation[3])});
  for (const Event& e : events) words(out, {e.node, bits(e.time), bits(e.duration), e.user, string(text, tables, e.name)});
  out.insert(out.end(), text.begin(), text.end());
  while (out.size() % 4 != 0) out.push_back(0);
  return out;
}

inline std::vector<uint8_t> lookup(const std::vector<Animation>& animations) {
  const uint32_t tables = static_cast<uint32_t>(8 + 12 * animations.size());
  std::vector<uint8_t> out, text;
  words(out, {kLookupMagic, uint32_t(animations.size())});
  for (const Animation& a : animations) {
    const uint32_t name = string(text, tables, a.name);
    words(out, {a.id, name, string(text, tables, a.format)});
  }
  out.insert(out.end(), text.begin(), text.end());
  while (out.size() % 4 != 0) out.push_back(0);
  return out;
}

// Entries {type, id, size, alignment 16, bytes padded to four} after "KAKB" and the count.
inline std::vector<uint8_t> bundle(const std::vector<Entry>& entries) {
  std::vector<uint8_t> out;
  words(out, {kBundleMagic, uint32_t(entries.size())});
  for (const Entry& e : entries) {
    words(out, {e.type, e.id, uint32_t(e.bytes.size()), 16});
    out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    while (out.size() % 4 != 0) out.push_back(0);
  }
  return out;
}

// The payload: header at 4, the animations' asset identifiers and names, the network name, then
// the bundle at the next multiple of 128 after that name's terminator.
inline std::vector<uint8_t> payload(const std::string& networkName, const std::vector<Animation>& animations,
                                    const std::vector<uint8_t>& runtimeBundle) {
  std::vector<uint8_t> out;
  words(out, {4, 0, uint32_t(animations.size()), uint32_t(runtimeBundle.size())});
  for (const Animation& a : animations) words(out, {uint32_t(a.guid), uint32_t(a.guid >> 32)});
  for (const Animation& a : animations) out.insert(out.end(), a.name.c_str(), a.name.c_str() + a.name.size() + 1);
  out.insert(out.end(), networkName.c_str(), networkName.c_str() + networkName.size() + 1);
  out.resize((out.size() - 1 + 128) & ~size_t{127});
  out.insert(out.end(), runtimeBundle.begin(), runtimeBundle.end());
  return out;
}

} // namespace KtAnimKitBuilder
