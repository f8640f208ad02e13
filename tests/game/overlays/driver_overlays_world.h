// The driver pages' overlays in the real UI system: drivers, kart liveries, outfits and power-ups
// a test adds as game values (the database built from them at start), a lead player with a
// profile, perks a test adds, and controls bound under an overlay's screen by name.
//
//   addPowerups({{"Homing", true, 3}, {"Boost", false, 0}});
//   startDrivers();                   // the database, the UI and its overlays
//   MarkerControl& image = bindMarkerTo(OverlayPageManager::kDriverPortrait, "driver_image", area);
#pragma once

#include "popup_test_world.h"

#include "framework/database/database.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/profile/profile_tables.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/perks/perk_nodes_database.h"
#include "ui/common/ui_common.h"

#include <memory>
#include <string>
#include <vector>

class DriverOverlaysWorld : public PopupTestWorld {
protected:
  struct TestPowerup {
    std::string name;
    bool listed = true;
    int position = 0;
  };

  void SetUp() override {
    PopupTestWorld::SetUp();
    nodes = std::make_unique<PerkNodesDatabase>(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), 1);
    lead.profile = &profile;
    players.setLeadPlayer(&lead);
  }
  void TearDown() override {
    players.setLeadPlayer(nullptr);
    PopupTestWorld::TearDown();
    database.reset();
    nodes.reset();
  }

  static std::string row(const std::string& path, const std::string& type, int slot) {
    return path + "." + type + "_" + std::to_string(slot);
  }
  void text(const std::string& name, const std::string& value) { set(name.c_str(), GameValueCode::kString, value.c_str()); }
  // An instance collection as the database reads it: "path.type_N" rows with their names.
  void collection(const std::string& path, const std::string& type, const std::vector<std::string>& names) {
    set((path + "._" + type + "_instancebitmask0_").c_str(), GameValueCode::kUnsigned,
        std::to_string((1ull << names.size()) - 1).c_str());
    for (size_t i = 0; i < names.size(); ++i) text(row(path, type, int(i)) + "._metadata_", names[i]);
  }
  // Power-ups in table order, each with "validForList", "listPosition" and texts named after it.
  void addPowerups(const std::vector<TestPowerup>& powerups) {
    std::vector<std::string> names;
    for (const TestPowerup& p : powerups) names.push_back(p.name);
    collection("powerup_database.powerups", "Powerup", names);
    for (size_t i = 0; i < powerups.size(); ++i) {
      const std::string r = row("powerup_database.powerups", "Powerup", int(i));
      set((r + ".validForList").c_str(), GameValueCode::kBool, powerups[i].listed ? "true" : "false");
      set((r + ".listPosition").c_str(), GameValueCode::kInt, std::to_string(powerups[i].position).c_str());
      text(r + ".LocalisationString", "lng_" + powerups[i].name);
      text(r + ".LocalisationUpsell", "lng_" + powerups[i].name + "_upsell");
      text(r + ".UiTexture", powerups[i].name + ".tga");
    }
  }
  // Drivers in table order, each wearing the outfit and kart livery of its own name.
  void addDrivers(const std::vector<std::string>& drivers) {
    collection("driver_info", "DriverInfo", drivers);
    collection("driver_liveries", "DriverLivery", drivers);
    collection("kart_liveries", "KartLivery", drivers);
    for (size_t i = 0; i < drivers.size(); ++i) {
      const std::string r = row("driver_info", "DriverInfo", int(i));
      text(r + ".DriverLivery", drivers[i]);
      text(r + ".KartLivery", drivers[i]);
      text(row("driver_liveries", "DriverLivery", int(i)) + ".LocalisationTitle", "lng_outfit_" + drivers[i]);
      text(row("driver_liveries", "DriverLivery", int(i)) + ".UiTexture", drivers[i] + "_outfit.tga");
      text(row("kart_liveries", "KartLivery", int(i)) + ".UiTexture", drivers[i] + "_kart.tga");
      text(row("kart_liveries", "KartLivery", int(i)) + ".LocalisationName", "lng_kart_" + drivers[i]);
    }
  }
  void addPerk(uint32_t id, uint16_t weaponFlags) {
    auto perk = std::make_unique<PerkDescription>();
    perk->AddrId = id;
    perk->Rarity = 0;
    perk->WeaponFlags = weaponFlags;
    PerkDatabase::get()->add(perk.get(), *nodes);
    perks.push_back(std::move(perk));
  }
  // The database from the values so far, then the UI with its overlays.
  void startDrivers() {
    database = std::make_unique<Database>(&valuePool);
    database->load(values.get());
    startWithInput();
    profile.driver.driver = 0;
  }
  UiCommon& common() { return ui.getCommon(); }
  // A hit-testable recording control of that name under the overlay's screen.
  MarkerControl& bindMarkerTo(int32_t overlayIndex, const char* name, ScreenRect area = {}) {
    MarkerControl& control = bindAs<MarkerControl>(name, overlayIndex);
    control.area = area;
    return control;
  }

  std::unique_ptr<Database> database;
  std::unique_ptr<PerkNodesDatabase> nodes;
  std::vector<std::unique_ptr<PerkDescription>> perks;
  ProfileTables tables = [] {
    ProfileTables t;
    for (uint32_t& cap : t.caps) cap = 1000000;
    t.driverCount = 3;
    for (uint32_t d = 0; d < 3; ++d) t.energyCapacity[d] = 3;
    return t;
  }();
  PlayerProfile profile{&tables};
  Player lead;
  PlayersSystem players;
};
