// Game values for the AI tests: set by name, then published as the process's database (one sorted
// layer, entries in ascending name-hash order as a data file has them).
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

class AiTestValues {
public:
  void set(const char* name, uint8_t code, const char* text) { m_pending[GameValueDatabase::hashName(name)] = {code, text}; }
  void setFloat(const char* name, float v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.7g", static_cast<double>(v));
    set(name, GameValueCode::kFloat, text);
  }
  void setInt(const char* name, int v) { set(name, GameValueCode::kInt, std::to_string(v).c_str()); }
  void setCurve(const char* name, const char* values) { set(name, GameValueCode::kCurve, values); }
  void remove(const char* name) { m_pending.erase(GameValueDatabase::hashName(name)); }
  // One instance per name of collection path/type: slot i named names[i].
  void setInstances(const char* path, const char* type, std::initializer_list<const char*> names) {
    char key[160];
    std::snprintf(key, sizeof(key), "%s._%s_instancebitmask0_", path, type);
    set(key, GameValueCode::kUnsigned, std::to_string((1u << names.size()) - 1u).c_str());
    int slot = 0;
    for (const char* name : names) {
      std::snprintf(key, sizeof(key), "%s.%s_%d._metadata_", path, type, slot++);
      set(key, GameValueCode::kString, name);
    }
  }
  const GameValueDatabase* publish() {
    m_database.reset();
    m_database = std::make_unique<GameValueDatabase>(&KtMemorySystem::getDefault(), nullptr);
    for (const auto& [hash, value] : m_pending)
      EXPECT_EQ(m_database->setValue(hash, value.first, value.second.c_str(), GameValueDatabase::kMain), 0);
    return m_database.get();
  }

private:
  std::map<uint32_t, std::pair<uint8_t, std::string>> m_pending;
  std::unique_ptr<GameValueDatabase> m_database;
};
