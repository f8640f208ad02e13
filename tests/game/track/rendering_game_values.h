// Game values for the environment's tests: named collection instances (their slot masks and
// "_metadata_" names), numbers and colours, published as a fresh database in the ascending
// name-hash order its sorted layer needs.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "gamevalues/game_value.h"
#include "gamevalues/game_value_database.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace track_test {

class RenderingGameValues {
public:
  void set(const std::string& name, uint8_t code, const std::string& text) {
    m_values[GameValueDatabase::hashName(name.c_str())] = {code, text};
  }
  void number(const std::string& name, float value) {
    char text[48];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    set(name, GameValueCode::kFloat, text);
  }
  void integer(const std::string& name, int32_t value) { set(name, GameValueCode::kInt, std::to_string(value)); }
  // Channel bytes red, green, blue, alpha.
  void colour(const std::string& name, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    const uint32_t word = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
    set(name, GameValueCode::kColour, std::to_string(word));
  }
  // Declares instance name at slot of the collection (path, type); answers the prefix of its
  // fields ("<path>.<type>_<slot>.").
  std::string instance(const std::string& path, const std::string& type, int slot, const std::string& name) {
    const std::string mask = path + "._" + type + "_instancebitmask0_";
    m_masks[mask] |= 1u << slot;
    set(mask, GameValueCode::kUnsigned, std::to_string(m_masks[mask]));
    const std::string prefix = path + "." + type + "_" + std::to_string(slot) + ".";
    set(prefix + "_metadata_", GameValueCode::kString, name);
    return prefix;
  }
  // An instance of a rendering set group ("pRenderingLighting" ...) in collection.
  std::string renderingSet(const std::string& group, int slot, const std::string& name,
                           const std::string& collection = "track_space") {
    return instance(collection + "." + group, group, slot, name);
  }
  // A child instance (of type childType, "oRA" or "oRS") under an instance's prefix.
  std::string child(const std::string& prefix, const std::string& childType, int slot, const std::string& name) {
    return instance(prefix.substr(0, prefix.size() - 1), childType, slot, name);
  }
  // Lines "name kind text" of kt_gamevalue_pack's source (names may be in double quotes); false
  // at an unknown kind.
  bool load(const std::string& source) {
    static const std::map<std::string, uint8_t> kKinds = {
        {"float", GameValueCode::kFloat}, {"int", GameValueCode::kInt},       {"string", GameValueCode::kString},
        {"bool", GameValueCode::kBool},   {"curve", GameValueCode::kCurve},   {"colour", GameValueCode::kColour},
        {"unsigned", GameValueCode::kUnsigned}};
    size_t at = 0;
    while (at < source.size()) {
      size_t end = source.find('\n', at);
      if (end == std::string::npos) end = source.size();
      const std::string line = source.substr(at, end - at);
      at = end + 1;
      if (line.empty() || line[0] == '#') continue;
      size_t nameEnd = line[0] == '"' ? line.find('"', 1) : line.find(' ');
      if (nameEnd == std::string::npos) return false;
      const std::string name = line[0] == '"' ? line.substr(1, nameEnd - 1) : line.substr(0, nameEnd);
      const size_t kindStart = line.find_first_not_of(' ', nameEnd + (line[0] == '"' ? 1 : 0));
      const size_t kindEnd = line.find(' ', kindStart);
      const auto kind = kKinds.find(line.substr(kindStart, kindEnd - kindStart));
      if (kindStart == std::string::npos || kind == kKinds.end()) return false;
      set(name, kind->second, kindEnd == std::string::npos ? "" : line.substr(kindEnd + 1));
    }
    return true;
  }
  // Calls f(name hash, type code, text) for every value set.
  template <class F>
  void each(F&& f) const {
    for (const auto& [hash, value] : m_values) f(hash, value.code, value.text);
  }
  // A new database holding everything set so far; it becomes the process's.
  std::unique_ptr<GameValueDatabase> publish() const {
    auto values = std::make_unique<GameValueDatabase>(&KtMemorySystem::getDefault(), nullptr);
    for (const auto& [hash, value] : m_values)
      EXPECT_EQ(values->setValue(hash, value.code, value.text.c_str(), GameValueDatabase::kMain), 0);
    values->onMainDataLoaded();
    values->onOverridesFinished();
    return values;
  }

private:
  struct Pending {
    uint8_t code;
    std::string text;
  };
  std::map<uint32_t, Pending> m_values;
  std::map<std::string, uint32_t> m_masks;
};

} // namespace track_test
