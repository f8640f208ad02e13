// The custom-event page: which countries and tracks get rows and which are locked, the remembered
// track and race mode on entry and after a country change, the lock panels and the buy button of
// a licence-bound or unowned track, buying a track in place, and what confirm, back and shop do.
#include "driver_pages_world.h"
#include "shop_test_world.h"

#include "framework/database/race_mode_table.h"
#include "frontend/mp_custom_event.h"
#include "ui/controls/ui_button_default.h"
#include "ui/controls/ui_button_variants.h"

#include <string>

namespace {
// Builds a small game database of countries, tracks, race modes, licences and shop packs, opens
// the custom-event page over it and checks its lists, lock panels and buttons. SetUp() writes the
// data, and begin() starts the world, unlocks some items, stores the remembered track and mode in
// the flow manager and only then pushes the page, which reads them on entry. Tests then turn lists
// with choose(), press with tapConfirm() or pressHelp(), and read the page back through rows() and
// panel(). What the page did shows in three places: the flow manager, the recorded shop requests
// and the profile.
class MpCustomEvent : public DriverPagesWorld {
protected:
  // Countries: Aland (its one track invalid), Brazil, Chile, Denmark (every track locked).
  // Tracks by row: 0 A1 (invalid), 1 B1, 2 B2 (waits for licence 1, Silver), 3 C1 (mirror),
  // 4 C2 (reverse, sold alone for 30 gems), 5 C3 (mirror and reverse), 6 D1, 7 C4 (neither).
  // Race modes: 0 Hidden (invalid), 1 Race, 2 Duel (waits for licence 2, Gold).
  void SetUp() override {
    DriverPagesWorld::SetUp();
    addDrivers({{"Default", 0}});
    collection("tracks.Countries", "Country", {"Aland", "Brazil", "Chile", "Denmark"});
    collection("tracks.Bases", "Base", {"BaseA", "BaseB", "BaseC", "BaseD"});
    const char* const countries[] = {"Aland", "Brazil", "Chile", "Denmark"};
    for (int c = 0; c < 4; ++c) {
      const std::string country = instance("tracks.Countries", "Country", c);
      set(country + ".loc_tag", std::string("lng_country_") + countries[c]);
      set(country + ".override_id", countries[c]);
      // A track reaches its country only through its base: the track names a base, and the base
      // names the country by the same string as its override_id.
      const std::string base = instance("tracks.Bases", "Base", c);
      set(base + ".country", countries[c]);
    }
    const struct {
      const char* name;
      const char* base;
      bool valid, mirror, reverse;
    } tracks[] = {{"A1", "BaseA", false, false, false}, {"B1", "BaseB", true, false, false},
                  {"B2", "BaseB", true, false, false},  {"C1", "BaseC", true, true, false},
                  {"C2", "BaseC", true, false, true},   {"C3", "BaseC", true, true, true},
                  {"D1", "BaseD", true, false, false},  {"C4", "BaseC", true, false, false}};
    std::vector<std::string> names;
    for (const auto& t : tracks) names.push_back(t.name);
    collection("tracks.Tracks", "Track", names);
    for (int t = 0; t < 8; ++t) {
      const std::string track = instance("tracks.Tracks", "Track", t);
      set(track + ".base", tracks[t].base);
      set(track + ".valid", tracks[t].valid ? "true" : "false", GameValueCode::kBool);
      set(track + ".mirror", tracks[t].mirror ? "true" : "false", GameValueCode::kBool);
      set(track + ".reverse", tracks[t].reverse ? "true" : "false", GameValueCode::kBool);
    }
    // Rows take their text from the base, so the tracks of one country read alike. Chile's four
    // rows all say "lng_base_C" and differ only by order, lock, icons and user value.
    for (int b = 0; b < 4; ++b) set(instance("tracks.Bases", "Base", b) + ".language_tag", std::string("lng_base_") + char('A' + b));
    // The licence number is a zero-based index into the licences created below: 1 is Silver for
    // track B2, and 2 is Gold for the mode Duel.
    collection(instance("tracks.Tracks", "Track", 2), "UnlockCondition", {"Condition"});
    set(instance("tracks.Tracks", "Track", 2) + ".UnlockCondition_0.license", "1", GameValueCode::kInt);
    collection("racemodes", "RaceMode", {"Hidden", "Race", "Duel"});
    for (int m = 0; m < 3; ++m) {
      const std::string mode = instance("racemodes", "RaceMode", m);
      set(mode + ".isValid", m == 0 ? "false" : "true", GameValueCode::kBool);
      set(mode + ".loctag", std::string("lng_mode_") + std::to_string(m));
    }
    collection(instance("racemodes", "RaceMode", 2), "UnlockCondition", {"Condition"});
    set(instance("racemodes", "RaceMode", 2) + ".UnlockCondition_0.license", "2", GameValueCode::kInt);
    collection("unlocks.experience.licenses", "License", {"Bronze", "Silver", "Gold"});
    for (int l = 0; l < 3; ++l) set(instance("unlocks.experience.licenses", "License", l) + ".loctag", "lng_licence_" + std::to_string(l));
    collection("store.__categories", "Category",
               {"Liveries", "SpecialOffers", "GemsPacks", "StarsPacks", "Tracks", "PerkPacks", "Drivers", "Licenses"});
    // C2 and the Silver licence each get a pack of their own at different prices, so the price on
    // the confirm button tells which of the two the page found.
    addPacks({{"packC2", 30, 0, "Track", "C2"}, {"packSilver", 25, 0, "License", "Silver"}});
    pack(1, {{"category", "Licenses", GameValueCode::kString}, {"visible", "true", GameValueCode::kBool}});
    // The name between the brackets is filled in by the page. Only Silver gets a translation, so
    // the Gold text shows what happens to a name without one.
    texts.texts["lng_fe_event_locked_desc"] = "Win the [license_name] licence first";
    texts.texts["lng_licence_1"] = "Silver";
  }
  void TearDown() override {
    // The table is filled through a static load() from this fixture's values, so it is emptied
    // before the base class takes the world down and no later test meets these modes.
    RaceModeTable::reset();
    DriverPagesWorld::TearDown();
  }

  // The world, the pages, the page's children (the confirm button one that answers touches) and
  // the unlocked tracks B1, C1, C3, C4 and the race mode Race; the page over the event select, or
  // over the main menu (whose arrival keeps the flow manager's custom event as it is).
  void begin(int32_t track, int32_t mode, bool overMainMenu = false) {
    start();
    static const int32_t kMainMenu[2] = {MenuPageHistory::kBoot, MenuPageHistory::kFrontEndMainMenu};
    if (overMainMenu) {
      // An ASSERT in a helper leaves only the helper. The test that called begin() would go on,
      // without the page opened.
      ASSERT_EQ(manager->replaceStack(kMainMenu, 2), 1);
    }
    RaceModeTable::load(values.get());
    UiCommon::instance()->setLocaliser(&texts);
    // Leaves three valid tracks locked, each for its own purpose: 2 waits for a licence, 4 can be
    // bought, and 6 is the only track of Denmark, which locks the whole country.
    for (int32_t t : {1, 3, 5, 7}) (void)profile.unlocks.unlockItem(kUnlockTracks, t);
    (void)profile.unlocks.unlockItem(kUnlockRaceModes, 1);
    // Has to come before the push below, since the page picks its starting rows from these two
    // values.
    flow->customTrackIndex = track, flow->customRaceMode = mode;
    confirmControl.rect = {0.4f, 0.8f, 0.6f, 0.9f};
    for (int32_t c = 0; c < MP_CustomEvent::kChildren; ++c) {
      UiControl* control = &parts[c];
      // The entry of parts at the confirm button's index is never registered, so child() does not
      // lead to the real button; use confirmControl or the page's getConfirmButton().
      if (c == MP_CustomEvent::kConfirmButton) control = &confirmControl;
      page().registerControl(MP_CustomEvent::kChildNames[c].hash, control);
    }
    push(MenuPageHistory::kCustomEvent);
    frame();
  }
  MP_CustomEvent& page() { return DriverPagesWorld::page<MP_CustomEvent>(MenuPageHistory::kCustomEvent); }
  UiTestPart& child(int32_t c) { return parts[c]; }
  // The rows of a list as text keys, "?" after a locked one, "*" after the selected one.
  std::string rows(int32_t which) {
    std::string out;
    for (int32_t r = 0; r < page().rowCount(which); ++r) {
      const UiButtonMultiIcon* row = page().row(which, r);
      out += (out.empty() ? "" : " ") + std::string(row->getTextKey());
      // The lock mark is added before the selection mark, so a row that is both ends in "?*".
      if (row->isLockShown()) out += "?";
      if (r == page().selectedRow(which)) out += "*";
    }
    return out;
  }
  // Turns the list to the row whose value is that, then one frame.
  void choose(int32_t which, int32_t value) {
    // Values are indices into the game data, not row numbers: Brazil has value 1 but sits in row
    // 0, because Aland has no row. When no row has the value the list stays where it is and only
    // the frame runs.
    for (int32_t r = 0; r < page().rowCount(which); ++r)
      if (page().row(which, r)->getUserValue() == value) page().placeRow(which, r);
    frame();
  }
  void tapConfirm() {
    screen.settle();
    // Touches the middle of the button, (0.5, 0.85) for the rect set in begin(). The touch screen
    // and the page are stepped separately, so each touch change gets a screen frame and then a
    // page frame, and press and release arrive in different frames.
    screen.down(confirmControl.rect.cx(), confirmControl.rect.cy());
    screen.frame(0.02f);
    frame();
    screen.up();
    screen.frame(0.02f);
    frame();
    screen.frame(0.02f);
  }
  // The shown children among the five of a lock panel, as 0/1 in child order.
  std::string panel(int32_t first) {
    std::string out;
    // The five children must follow one another from first: the title and text for an unowned
    // track, then the title, text and icon for a licence. So "11000" is the purchase panel and
    // "00111" the licence panel.
    for (int32_t c = first; c < first + 5; ++c) out += child(c).shown() ? '1' : '0';
    return out;
  }

  UiTestScreen screen;
  UiTestPart parts[MP_CustomEvent::kChildren];
  ShopTestButton confirmControl;
};

constexpr int32_t kCountries = MP_CustomEvent::kCountryList, kTracks = MP_CustomEvent::kTrackList,
                  kModes = MP_CustomEvent::kRaceModeList;

TEST_F(MpCustomEvent, CountriesWithoutValidTracksHaveNoRowAndAllLockedOnesAreLocked) {
  // Only the track is remembered, not the country: 5 is C3, and the page has to find Chile through
  // it.
  begin(5, 1);
  // One open track is enough to keep a country open, so Brazil has no lock although B2 is locked.
  EXPECT_EQ(rows(kCountries), "lng_country_Brazil lng_country_Chile* lng_country_Denmark?");
  EXPECT_EQ(rows(kTracks), "lng_base_C lng_base_C? lng_base_C* lng_base_C") << "Chile's valid tracks C1, C2, C3, C4";
  EXPECT_EQ(rows(kModes), "lng_mode_1* lng_mode_2?") << "the invalid mode has no row";
  EXPECT_STREQ(page().row(kCountries, 1)->getIconOverride(), "LocationFlag.Chile");
  // The first icon place is filled first: a track with reverse alone shows it there and leaves the
  // second empty. EXPECT_STREQ takes two null pointers as equal but tells null from an empty
  // string, so null here means that no override was set.
  const struct {
    int32_t row;
    const char* icon1;
    const char* icon2;
  } icons[] = {{0, "TrackModes.Mirror", nullptr}, {1, "TrackModes.Reverse", nullptr},
               {2, "TrackModes.Mirror", "TrackModes.Reverse"}, {3, nullptr, nullptr}};
  for (const auto& icon : icons) {
    const UiButtonMultiIcon* row = page().row(kTracks, icon.row);
    EXPECT_STREQ(row->getIcon1Override(), icon.icon1) << icon.row;
    EXPECT_STREQ(row->getIcon2Override(), icon.icon2) << icon.row;
    EXPECT_STREQ(row->getIconOverride(), "DefaultDummy");
  }
  EXPECT_EQ(child(MP_CustomEvent::kTextLocation).text, "lng_country_Chile");
  EXPECT_EQ(child(MP_CustomEvent::kTextTrack).text, "lng_base_C");
  EXPECT_EQ(child(MP_CustomEvent::kTextRaceMode).text, "lng_mode_1");
}

TEST_F(MpCustomEvent, ChangingCountryRebuildsTheTracksKeepingTheRememberedOneWhenItBelongs) {
  begin(5, 1);
  choose(kCountries, 1);
  EXPECT_EQ(rows(kCountries), "lng_country_Brazil* lng_country_Chile lng_country_Denmark?");
  EXPECT_EQ(rows(kTracks), "lng_base_B* lng_base_B?") << "C3 is not Brazil's: the first track";
  // A locked track can be the selected one. The page chooses D1 because Denmark has nothing else,
  // and the lock panel then explains it.
  choose(kCountries, 3);
  EXPECT_EQ(rows(kTracks), "lng_base_D?*");
  // Passing through Brazil and Denmark selected B1 and D1 on the way, yet neither replaced the
  // remembered C3, which is selected again once its country returns.
  choose(kCountries, 2);
  EXPECT_EQ(page().row(kTracks, page().selectedRow(kTracks))->getUserValue(), 5) << "C3 again";
  EXPECT_EQ(page().rowCount(kTracks), 4) << "rebuilt, not appended to";
}

TEST_F(MpCustomEvent, ALicenceBoundTrackShowsTheLicenceAndItsConfirmAsksTheShopForTheLicence) {
  begin(2, 1);
  EXPECT_EQ(panel(MP_CustomEvent::kTrackLockedTrackTitle), "00111") << "the licence title, text and icon only";
  EXPECT_EQ(child(MP_CustomEvent::kTrackLockedLicenceTitle).text, "lng_fe_event_locked_title");
  EXPECT_STREQ(page().getTrackLockText(), "Win the Silver licence first");
  EXPECT_EQ(child(MP_CustomEvent::kTrackLockedLicence).overrideName, "DefaultDummy");
  UiImageRef icon;
  UiCommon::getLicenceIcon(1, false, icon);
  // The expected picture is the three names joined by "|", with an empty piece for a null one. It
  // is taken from getLicenceIcon() itself, so the test checks which licence is shown, not the file
  // names.
  EXPECT_EQ(child(MP_CustomEvent::kTrackLockedLicence).picture,
            std::string(icon.silhouette ? icon.silhouette : "") + "|" + (icon.folder ? icon.folder : "") + "|" +
                (icon.image ? icon.image : ""));
  const UiButtonDefault& button = *page().getConfirmButton();
  EXPECT_EQ(button.getStyle(), 4);
  EXPECT_STREQ(button.getTextKey(), "lng_fe_event_locked_buy_licence");
  EXPECT_STREQ(button.getPriceText(), "25") << "the licence pack";
  // Cleared first, so that the 0 checked after the tap shows that asking for the licence does not
  // count as a confirmed event.
  flow->customEventChosen = 0;
  tapConfirm();
  ASSERT_EQ(shopCategories.size(), 1u);
  EXPECT_EQ(shopCategories[0], MP_CustomEvent::kLicenceShopRequest);
  EXPECT_EQ(current(), MenuPageHistory::kCustomEvent);
  EXPECT_EQ(flow->customEventChosen, 0);
  EXPECT_EQ(flow->customTrackIndex, 2) << "the flow manager keeps its choice";
}

TEST_F(MpCustomEvent, AnUnownedTrackOffersItsPackAndBuyingItUnlocksTheRow) {
  // 40 gems cover the price of 30 and leave 10, so the balance below shows that the pack was paid
  // exactly once.
  profile.experience.resources[kGems] = 40;
  begin(4, 1);
  EXPECT_EQ(panel(MP_CustomEvent::kTrackLockedTrackTitle), "11000");
  EXPECT_EQ(child(MP_CustomEvent::kTrackLockedTrackDesc).text, "lng_fe_event_locked_dont_own_track");
  const UiButtonDefault& button = *page().getConfirmButton();
  EXPECT_EQ(button.getStyle(), 4);
  EXPECT_STREQ(button.getTextKey(), "lng_fe_event_locked_buy_track");
  EXPECT_STREQ(button.getPriceText(), "30");
  tapConfirm();
  EXPECT_EQ(profile.experience.getResource(kGems), 10u);
  EXPECT_TRUE(profile.unlocks.isItemUnlocked(kUnlockTracks, 4));
  // The lock mark is gone straight after the tap, while the button and the panel are read only
  // after one more frame.
  EXPECT_EQ(rows(kTracks), "lng_base_C lng_base_C* lng_base_C lng_base_C") << "C2 unlocked and still chosen";
  frame();
  EXPECT_EQ(button.getStyle(), 5);
  EXPECT_STREQ(button.getTextKey(), "lng_fe_confirm");
  EXPECT_EQ(panel(MP_CustomEvent::kTrackLockedTrackTitle), "00000");
  EXPECT_EQ(current(), MenuPageHistory::kCustomEvent) << "a purchase stays on the page";
  EXPECT_TRUE(shopCategories.empty());
}

TEST_F(MpCustomEvent, ALockedRaceModeShowsItsLicenceAndAsksTheShopForIt) {
  // Track 3 is owned and mode 2 is locked, so the lock comes from the mode alone. It has to fill
  // its own panel, leave the track's empty and still turn the confirm button into the licence
  // offer.
  begin(3, 2);
  EXPECT_EQ(rows(kModes), "lng_mode_1 lng_mode_2?*");
  EXPECT_EQ(panel(MP_CustomEvent::kTrackLockedTrackTitle), "00000") << "C1 is owned";
  EXPECT_EQ(panel(MP_CustomEvent::kRaceModeLockedTrackTitle), "00111");
  EXPECT_STREQ(page().getRaceModeLockText(), "Win the lng_licence_2 licence first") << "an untranslated name stays its key";
  EXPECT_STREQ(page().getConfirmButton()->getTextKey(), "lng_fe_event_locked_buy_licence");
  tapConfirm();
  ASSERT_EQ(shopCategories.size(), 1u);
  EXPECT_EQ(shopCategories[0], MP_CustomEvent::kLicenceShopRequest);
}

TEST_F(MpCustomEvent, AConfirmedChoiceGoesToTheFlowManagerAndBackOnePageWithTheConfirmCue) {
  // Goes over the main menu because the choice is read from the flow manager after the page has
  // closed, and the page underneath must not have changed it by then.
  begin(5, 1, true);
  choose(kTracks, 7);
  // Both results are dropped on purpose: reading a cue's count starts it afresh, so the checks at
  // the end see only what the confirm plays.
  screen.cuesPlayed(270), screen.cuesPlayed(265);
  tapConfirm();
  settle();
  EXPECT_EQ(flow->customTrackIndex, 7);
  EXPECT_EQ(flow->customRaceMode, 1);
  EXPECT_EQ(flow->customEventChosen, 1);
  EXPECT_EQ(screen.cuesPlayed(270), 1u);
  EXPECT_EQ(screen.cuesPlayed(265), 0u) << "no back cue";
  EXPECT_EQ(current(), MenuPageHistory::kFrontEndMainMenu);
}

TEST_F(MpCustomEvent, BackLeavesWithTheBackCueAndShopOpensTheGridBothChangingNothing) {
  begin(5, 1);
  // Selects a track other than the remembered 5, so that the flow manager's value below proves the
  // choice was dropped on leaving.
  choose(kTracks, 3);
  pressHelp(2);
  ASSERT_EQ(shopCategories.size(), 1u);
  EXPECT_EQ(shopCategories[0], 0);
  screen.cuesPlayed(265);
  pressHelp(1);
  settle();
  EXPECT_EQ(screen.cuesPlayed(265), 1u);
  EXPECT_EQ(current(), MenuPageHistory::kEventSelect);
  EXPECT_EQ(flow->customTrackIndex, 5);
  EXPECT_EQ(flow->customEventChosen, 0);
  // a forward entry takes the flow manager's choice again, with every list made afresh
  push(MenuPageHistory::kCustomEvent);
  frame();
  EXPECT_EQ(page().row(kTracks, page().selectedRow(kTracks))->getUserValue(), 5);
  // Three countries and two modes are the counts of a single fill; rows added to those of the
  // first visit would give six and four.
  EXPECT_EQ(page().rowCount(kCountries), 3);
  EXPECT_EQ(page().rowCount(kModes), 2);
}
} // namespace
