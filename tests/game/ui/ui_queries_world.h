// The UI queries' world: two cups and a fantasy cup, two kart liveries, a driver livery and one
// track on a base with its target times, and the daily prize's par multipliers.
#pragma once

#include "ui_test_world.h"

#include <string>

class UiQueries : public UiTestWorld {
protected:
  void SetUp() override {
    UiTestWorld::SetUp();
    collection("events.Cups", "Cup", {"Bronze", "Silver"});
    collection("events.FantasyCups", "Cup", {"Dream"});
    collection("kart_liveries", "KartLivery", {"kartA", "kartB"});
    collection("driver_liveries", "DriverLivery", {"suitA"});
    collection("tracks.Bases", "Base", {"Harbour"});
    set(instance("tracks.Bases", "Base", 0) + ".lowTargetTime", "100", GameValueCode::kFloat);
    set(instance("tracks.Bases", "Base", 0) + ".highTargetTime", "40", GameValueCode::kFloat);
    collection("tracks.Tracks", "Track", {"Harbour Loop"});
    set(instance("tracks.Tracks", "Track", 0) + ".base", "Harbour");
    set("unlocks.dailyprize.parMultiplierLow", "1.5,2", GameValueCode::kFloatList);
    set("unlocks.dailyprize.parMultiplier", "3,4", GameValueCode::kFloatList);
    build();
  }
};
