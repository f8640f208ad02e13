// What the store catalogue asks of the areas above the framework (offer timing and server time,
// texts and images, the purchase cue, booster opening) and of the platform store (real-money
// prices). The null variant answers as a store without offers or platform products would; the
// game installs its own at start-up, tests a fixture.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class DriverInfoDatabaseEntry;
class Player;

class StoreServices {
public:
  virtual ~StoreServices() = default;
  virtual bool isOfferActive(int32_t /*pack*/) const { return false; }
  virtual bool hasServerTime() const { return false; }
  virtual int32_t getServerTime() const { return 0; }
  // The localised text of key, the key itself without a translation.
  virtual const char* localise(const char* key) const { return key != nullptr ? key : ""; }
  virtual const char* getDriverName(const DriverInfoDatabaseEntry* /*driver*/) const { return ""; }
  virtual const char* getDriverDescription(const DriverInfoDatabaseEntry* /*driver*/) const { return ""; }
  virtual const char* getImageFolder(int32_t /*category*/) const { return ""; }
  virtual const char* getSilhouetteName(int32_t /*category*/) const { return ""; }
  virtual void playPurchaseCue() {}
  virtual void openBooster(Player* /*player*/, int32_t /*boosterRow*/) {}
  // A pack's items were granted: pages that show owned items read them again.
  virtual void onItemsGranted() {}
  // The platform store's price of a real-money product: -1 while it has not reported, 0 for a
  // product it does not sell (every pack then is an in-game pack).
  virtual float getRealMoneyPrice(const char* /*product*/) const { return 0.0f; }
  // The full price before discounts, -1 when the platform store has none.
  virtual float getRealMoneyFullPrice(const char* /*product*/) const { return -1.0f; }

  // The installed services; the null variant while none is installed.
  static StoreServices& get();
  // Installs services (null: back to the null variant); the caller keeps them alive.
  static void install(StoreServices* services);
};

// The platform store over a table of products, for fixtures: products not listed are in-game.
class StoreProductTable : public StoreServices {
public:
  struct Product {
    float price = 0.0f;
    float fullPrice = -1.0f;
  };
  float getRealMoneyPrice(const char* product) const override {
    const auto it = products.find(product != nullptr ? product : "");
    return it != products.end() ? it->second.price : 0.0f;
  }
  float getRealMoneyFullPrice(const char* product) const override {
    const auto it = products.find(product != nullptr ? product : "");
    return it != products.end() ? it->second.fullPrice : -1.0f;
  }
  std::map<std::string, Product> products;
};
