// The HUD controls' race fixture.
#include "osd_race_test_world.h"

#include "base/text/kt_hash.h"
#include "framework/database/race_mode_table.h"
#include "race/flow/race_flow_messages.h"
#include "ui/system/ui_system.h"

// The configuration must exist before makeHud, which writes the switches into it and hands it to
// the manager.
void OsdRaceTestWorld::SetUp() {
  RaceTestWorld::SetUp();
  useRaceModes();
  keepRacers(kRacers);
  ASSERT_EQ(config.create(&KtMemorySystem::getDefault()), 0);
  makeHud();
}

// The HUD goes first, while the entrants and configuration it was given still exist. Emptying the
// roster before adding every kart back keeps the kept racers from being listed twice when the base
// fixture tears down.
void OsdRaceTestWorld::TearDown() {
  hud.reset();
  HudServices::instance().reset();
  keepRacers(0);
  for (int i = 0; i < kRaceKarts; ++i) EntrantIterator::add(&raceEntrants[i]);
  RaceModeTable::reset();
  RaceTestWorld::TearDown();
}

// The store is not recreated, so switches from an earlier call stay set unless overwritten. They
// are written before init reads the store.
void OsdRaceTestWorld::makeHud(const std::vector<std::string>& switches) {
  hud.reset();
  EXPECT_EQ(config.setValue("Hud.visible", "true"), 0);
  for (const std::string& entry : switches) {
    // Splits at the first '=', so "a=b=c" sets a to "b=c".
    const size_t eq = entry.find('=');
    EXPECT_EQ(config.setValue(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str()), 0) << entry;
  }
  hud = std::make_unique<OsdPageManager>(nullptr, &KtMemorySystem::getDefault());
  hud->init(&config);
  hud->setViewportEntrant(0, &raceEntrants[0]);
  hud->loadTweakables();
}

// Removing every kart first gives the roster the order 0 to count-1, whatever it held before.
void OsdRaceTestWorld::keepRacers(int count) {
  for (int i = 0; i < kRaceKarts; ++i) EntrantIterator::remove(&raceEntrants[i]);
  for (int i = 0; i < count; ++i) EntrantIterator::add(&raceEntrants[i]);
  keptRacers = count;
}

void OsdRaceTestWorld::runRace() {
  for (uint32_t state : {eRaceEnter, eRaceLoaded, eRaceStarting, eRaceRunning}) flow.requestState(state);
  ASSERT_EQ(flow.getRaceFlowState(), static_cast<int32_t>(eRaceRunning));
  // the flow's own initialise may not have been posted on this road
  if (!hud->isRaceInitialised()) hud->onRaceFlowInitialise(nullptr);
}

void OsdRaceTestWorld::bind(const char* element, OsdControl& control) {
  page().registerControl(KtHash::djb2(element), &control);
  ASSERT_EQ(control.getOsdPage(), &page()) << element;
}

void OsdRaceTestWorld::setMode(const char* name) {
  const int32_t index = RaceModeTable::findIndex(name);
  // An unknown name stops here, before its index could reach the race settings.
  ASSERT_LT(index, RaceModeTable::kNone) << name;
  settings.getCurrent().raceMode = static_cast<uint32_t>(index);
}

OsdSecondDisplay::OsdSecondDisplay() {
  m_ui = UiSystem::instance();
  // m_own stays empty when the game has a UI system, so the destructor then frees nothing.
  if (m_ui == nullptr) m_own = std::make_unique<UiSystem>(), m_ui = m_own.get();
  m_ui->onScreenChange(1);
}

// The body runs before m_own is destroyed, so m_ui is still valid here in both cases.
OsdSecondDisplay::~OsdSecondDisplay() { m_ui->onScreenChange(0); }
