// Test fixture support for game values: a database over a counting pool (back to zero when
// it is gone) and loading writer-made files into it.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_data_asset.h"
#include "framework/gamevalues/game_value_database.h"
#include "gamevalues/game_value_data_writer.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class GameValueFixture : public ::testing::Test {
public:
  void SetUp() override { db = std::make_unique<GameValueDatabase>(&pool, nullptr); }
  void TearDown() override {
    db.reset();
    EXPECT_EQ(pool.liveBlocks(), 0u) << "the database gives back every block it took";
  }

  // Loads bytes (kept alive by the fixture, since the asset unscrambles them in place).
  KtErrorCode load(std::vector<uint8_t> bytes, bool verify = true) {
    files.push_back(std::make_unique<std::vector<uint8_t>>(std::move(bytes)));
    std::vector<uint8_t>& file = *files.back();
    GameValueDataAsset asset(file.data(), static_cast<uint32_t>(file.size()), db.get(), verify);
    asset.submit(nullptr);
    return asset.getAcceptResult();
  }
  KtErrorCode load(const GameValueDataWriter& writer, bool verify = true) { return load(writer.write(), verify); }

  const GameValue* valueOf(const char* name) const { return db->lookup(name)->value; }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  std::unique_ptr<GameValueDatabase> db;
  std::vector<std::unique_ptr<std::vector<uint8_t>>> files;
};
