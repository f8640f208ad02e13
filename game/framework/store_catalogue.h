// The in-game store's pack list as the framework reads it, until the progression subsystem
// brings the store: rows of the game-value collection "store.list" (type "Pack").
#pragma once

#include <cstdint>

class GameValueDatabase;
class Player;

// What a pack costs a player.
struct StoreItemInfo {
  float price = 0.0f;
  int32_t currencyKind = 0;
};

class StoreCatalogue {
public:
  static constexpr int32_t kNoPack = -1;

  // Reads through values (null: the process's game-value database).
  explicit StoreCatalogue(const GameValueDatabase* values = nullptr);

  // The row of the pack of that name, ignoring case, or kNoPack.
  int32_t findPack(const char* packName) const;
  // The Int "priceTier" of the row, 0 when missing.
  int32_t getPriceTier(int32_t row) const;
  // The view of the named pack for player: Float "price" and Int "currency" of its row (zeros
  // for a pack that is not listed).
  StoreItemInfo makeItemInfoByName(const Player* player, const char* packName) const;

private:
  const GameValueDatabase* values() const;
  const GameValueDatabase* m_values;
};
