// Game values a UI test writes by name: single values and the instance collections the
// databases read ("path.type_N" rows with their metadata and instance bit mask).
#pragma once

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class UiTestValues {
protected:
  static std::string instance(const std::string& path, const std::string& type, int slot) {
    return path + "." + type + "_" + std::to_string(slot);
  }
  void set(const std::string& name, const std::string& text, uint8_t code = GameValueCode::kString) {
    ASSERT_EQ(values->setValue(GameValueDatabase::hashName(name.c_str()), code, text.c_str(), GameValueDatabase::kDynamic), 0) << name;
  }
  void collection(const std::string& path, const std::string& type, const std::vector<std::string>& names) {
    set(path + "._" + type + "_instancebitmask0_", std::to_string((1ull << names.size()) - 1), GameValueCode::kUnsigned);
    for (size_t i = 0; i < names.size(); ++i) set(instance(path, type, static_cast<int>(i)) + "._metadata_", names[i]);
  }

  std::unique_ptr<GameValueDatabase> values;
};
