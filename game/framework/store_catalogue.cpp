// The store catalogue's pack rows over the game values.
#include "store_catalogue.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"

namespace {
GameValueCollection packs(const GameValueDatabase* values) { return GameValueCollection(values, "store.list", "Pack"); }
} // namespace

StoreCatalogue::StoreCatalogue(const GameValueDatabase* values) : m_values(values) {}

const GameValueDatabase* StoreCatalogue::values() const {
  return m_values != nullptr ? m_values : GameValueDatabase::instance();
}

int32_t StoreCatalogue::findPack(const char* packName) const {
  if (packName == nullptr || values() == nullptr) return kNoPack;
  return packs(values()).indexOfInstance(packName);
}

int32_t StoreCatalogue::getPriceTier(int32_t row) const {
  if (values() == nullptr || row < 0) return 0;
  GameValueCollection list = packs(values());
  if (row >= list.getCount()) return 0;
  return GameValueInt::read(list.getInstance(row).getField("priceTier")->value, 0);
}

StoreItemInfo StoreCatalogue::makeItemInfoByName(const Player* player, const char* packName) const {
  (void)player;  // prices do not depend on the player until offers land
  StoreItemInfo info;
  const int32_t row = findPack(packName);
  if (row < 0) return info;
  GameValueCollection pack = packs(values()).getInstance(row);
  info.price = GameValueFloat::read(pack.getField("price")->value, 0.0f);
  info.currencyKind = GameValueInt::read(pack.getField("currency")->value, 0);
  return info;
}
