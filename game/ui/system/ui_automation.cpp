// The scripted walk: its steps, the draws among what the pages offer, and the log.
#include "ui/system/ui_automation.h"

#include "base/core/kt_clock.h"
#include "base/core/kt_log.h"
#include "base/core/kt_path.h"
#include "base/time/kt_time.h"
#include "framework/game_services.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {
// Walks the menus as a small state machine whose steps each name a state, a page, a button, a
// weight and the next state. Pages ask isPressed about their buttons, and each question that fits
// the current state becomes a candidate. At intervals update draws one candidate by weight and
// marks it pending. The next matching question then gets the answer 1 and moves the state on.
// Candidates last until the end of the next update, while a pending step stays until it is taken
// or a later draw replaces it.
UiAutomation* g_automation = nullptr;

// Makes path and the folders above it; false when something that is not a folder is in the way
// or a folder cannot be made.
bool makeFolders(const char* path) {
  char partial[KtPath::kMaxPath];
  const size_t length = std::strlen(path);
  if (length == 0 || length >= sizeof(partial)) return false;
  std::memcpy(partial, path, length + 1);
  // Cuts the path at each separator in turn and puts the character back afterwards. For "/a/b" it
  // checks "/a" at i = 2 and "/a/b" at i = 4; starting at 1 skips the root's slash, and running up
  // to length lets the terminator close the last folder.
  for (size_t i = 1; i <= length; ++i) {
    if (partial[i] != '/' && partial[i] != '\0') continue;
    const char kept = partial[i];
    partial[i] = '\0';
    struct stat info {};
    // stat follows symbolic links, so a link to a folder is accepted. The EEXIST case below covers
    // a folder that someone else makes between the two calls.
    if (::stat(partial, &info) == 0) {
      if (!S_ISDIR(info.st_mode)) return false;
    } else if (::mkdir(partial, 0755) != 0 && errno != EEXIST) {
      return false;
    }
    partial[i] = kept;
  }
  return true;
}
} // namespace

UiAutomation* UiAutomation::instance() { return g_automation; }

UiAutomation::UiAutomation(bool runningAtStart) {
  random.seed(0x12345678u);
  g_automation = this;
  // each soak run walks its own way
  random.reseed(KtClock::milliseconds());
  // The steps are added even when the walk does not start now, so they are in place if running is
  // set later.
  addScript();
  running = runningAtStart;
  if (running) openLog();
}

UiAutomation::~UiAutomation() {
  // An older instance that goes away must not clear the pointer to a newer one.
  if (g_automation == this) g_automation = nullptr;
  logger.close();
}

void UiAutomation::openLog() {
  char folder[KtPath::kMaxPath];
  const int n = std::snprintf(folder, sizeof(folder), "%s/KovaLogs", KtPath::getDocumentsFolder());
  // A result of at least the buffer's size means the path was cut, and a cut path must not be
  // created. The walk goes on without a log, since writeEntry returns when no file is open.
  if (n < 0 || n >= static_cast<int>(sizeof(folder)) || !makeFolders(folder)) {
    KtLog::outputArgs("GAME", "UiAutomation: no log, the folder %s cannot be made\n", folder);
    return;
  }
  (void)logger.openDated(static_cast<std::time_t>(KtTime::getSeconds()));
}

void UiAutomation::addStep(int32_t fromState, int32_t menuPage, const char* pageName, int32_t buttonId, float weight,
                           int32_t toState) {
  // Steps beyond the capacity are dropped without a message, so a longer script needs
  // kStepCapacity checked.
  if (stepCount >= kStepCapacity) return;
  UiAutomationStep& step = steps[stepCount++];
  step.fromState = fromState, step.menuPage = menuPage, step.buttonId = buttonId, step.weight = weight, step.toState = toState;
  step.pageName.assign(pageName);
}

void UiAutomation::addScript() {
  // Menu pages: 3 loading, 4 game, 5 pause, 7 main menu, 10 event select, 12 buy modifiers,
  // 14 driver select, 15 driver summary, 18 driver perks.
  struct Row {
    int32_t from, page;
    const char* name;
    int32_t firstButton, lastButton;  // one step per button of the range
    float weight;
    int32_t to;
  };
  // a pause on about one draw in 45 (half the races see one within 90 s of racing)
  const float pauseWeight = static_cast<float>(1.0 - std::pow(10.0, std::log10(0.5) / 45.0));
  // Rows with an empty name and button 0 need no button; update takes them itself. The states
  // chain through the last column: button 9 in state 12 leads to 13, the unnamed row on page 4
  // moves on to 14, a pause leads to 15, and popup button 1 there returns to 0 for another round.
  const Row rows[] = {
      {0, 7, "mp_fe_main_menu", 0, 0, 1.0f, 0},         {0, 10, "op_help_buttons", 3, 3, 1.0f, 1},
      {1, 15, "op_driver_panel", 1, 1, 1.0f, 1},        {1, 14, "mp_fe_driver_select", -1, -1, 1.0f, 9},
      {9, 14, "op_driver_panel", 1, 1, 1.0f, 9},        {9, 14, "mp_fe_driver_select", -1, -1, 1.0f, 9},
      {9, 15, "op_driver_panel", 5, 7, 0.3f, 9},        {9, 18, "mp_fe_driver_perks", -1, -1, 1.0f, 9},
      {9, 18, "mp_fe_driver_perks", 5, 5, 1.0f, 2},     {2, 18, "op_popup", 1, 1, 1.0f, 2},
      {2, 18, "op_help_buttons", 0, 0, 0.01f, 2},       {2, 15, "op_driver_panel", 5, 7, 0.3f, 2},
      {2, 18, "mp_fe_driver_perks", -1, -1, 1.0f, 2},   {2, 18, "mp_fe_driver_perks", 5, 5, 1.0f, 4},
      {4, 18, "op_popup", 1, 1, 1.0f, 4},               {4, 18, "op_help_buttons", 0, 0, 0.01f, 4},
      {4, 15, "op_driver_panel", 1, 1, 1.0f, 10},       {10, 10, "mp_fe_event_select", 12, 18, 0.1f, 10},
      {10, 10, "mp_fe_event_select", -1, -1, 1.0f, 10}, {10, 10, "mp_fe_event_select", 1, 10, 0.1f, 11},
      {11, 10, "mp_fe_event_select", 19, 20, 0.1f, 11}, {11, 10, "mp_fe_event_select", 22, 22, 0.2f, 11},
      {11, 10, "op_popup", 0, 2, 1.0f, 11},             {11, 10, "mp_fe_event_select", 24, 24, 0.1f, 11},
      {11, 10, "mp_fe_event_select", 23, 23, 0.4f, 12}, {11, 10, "", 0, 0, 0.0001f, 10},
      {6, 12, "", 0, 0, 1.0f, 12},                      {8, 12, "", 0, 0, 1.0f, 12},
      {10, 12, "", 0, 0, 1.0f, 12},                     {11, 12, "", 0, 0, 1.0f, 12},
      {12, 12, "mp_fe_buy_modifiers", 0, 8, 0.1f, 12},  {12, 12, "op_popup", 2, 2, 0.001f, 12},
      {12, 12, "mp_fe_buy_modifiers", 9, 9, 0.5f, 13},  {13, 4, "", 0, 0, 1.0f, 14},
      {14, 4, "op_results_reels", 0, 2, 1.0f, 14},      {14, 4, "op_hud", 0, 0, pauseWeight, 15},
      {14, 4, "", 0, 0, 1.0f, 14},                      {15, 5, "mp_pause", 0, 0, 1.0f, 15},
      {15, 5, "op_popup", 1, 1, 1.0f, 0},               {14, 3, "op_popup", 0, 0, 1.0f, 14},
      {14, 3, "", 0, 0, 0.01f, 0},
  };
  // The weight applies to each button and is not shared over the range: buttons 5 to 7 at 0.3
  // become three steps that together weigh 0.9.
  for (const Row& row : rows)
    for (int32_t button = row.firstButton; button <= row.lastButton; ++button)
      addStep(row.from, row.page, row.name, button, row.weight, row.to);
}

bool UiAutomation::matches(const UiAutomationStep& step, const char* pageName, int32_t buttonId) const {
  if (step.fromState != state || step.buttonId != buttonId || !step.pageName.equals(pageName)) return false;
  const MenuPageHistory& pages = MenuPageHistory::instance();
  const int32_t current = pages.getCurrentPageIndex();
  // A page that is not active matches nothing, so no button is pressed while the current page is
  // in another state.
  return current >= 0 && pages.getCurrentPageState() == MenuPageHistory::kActive && current == step.menuPage;
}

void UiAutomation::collectCandidates(const char* pageName, int32_t buttonId) {
  // Nothing filters repeats: a page that asks twice about the same button before an update enters
  // the step twice and doubles its weight in the draw.
  for (uint32_t i = 0; i < stepCount && candidateCount < kCandidateCapacity; ++i)
    if (matches(steps[i], pageName, buttonId)) candidates[candidateCount++] = &steps[i];
}

int32_t UiAutomation::isPressed(const char* pageName, int32_t buttonId) {
  UiAutomation* automation = instance();
  if (automation == nullptr || pageName == nullptr) return 0;
  return automation->query(pageName, buttonId);
}

int32_t UiAutomation::query(const char* pageName, int32_t buttonId) {
  if (!running) return 0;
  // pending is tested first because chosen has a meaning only while it is set. Clearing it below
  // makes the press last for one answer.
  if (pending && matches(*chosen, pageName, buttonId)) {
    log("Automated UI Input: %s - %d\nActive UI Screen: %d\nAutomation state transition: %d -> %d", chosen->pageName.c_str(),
        chosen->buttonId, chosen->menuPage, chosen->fromState, chosen->toState);
    state = chosen->toState;
    pending = false;
    return 1;
  }
  // A question that is not the pending press still counts as an offer for the next draw.
  collectCandidates(pageName, buttonId);
  return 0;
}

void UiAutomation::update(float dt) {
  UiCallLog::record("automation", "update");
  timer += dt;
  if (timer > kDrawInterval) {
    // Set to zero, not reduced by the interval, so the excess is lost and a long frame does not
    // cause several draws in a row.
    timer = 0.0f;
    // Adds the steps without a button, which then compete by weight with the buttons the pages
    // asked about.
    collectCandidates("", 0);
    float total = 0.0f;
    for (uint32_t i = 0; i < candidateCount; ++i) total += candidates[i]->weight;
    // With no candidates, an earlier step that is still pending stays chosen.
    if (candidateCount > 0) {
      // With three candidates of 0.3 the total is 0.9. If r is 0.5, the running sum goes 0.3, then
      // 0.6, and the second is chosen.
      const float r = random.rangeFloat(0.0f, total);
      float sum = 0.0f;
      for (uint32_t i = 0; i < candidateCount; ++i) {
        sum += candidates[i]->weight;
        // The sum adds the same weights in the same order as total did, so it reaches total at the
        // last candidate and even r equal to total finds a step.
        if (sum >= r) {
          chosen = candidates[i], pending = true;
          break;
        }
      }
    }
  }
  // a step that needs no button is taken here, unlogged
  if (pending && matches(*chosen, "", 0)) state = chosen->toState, pending = false;
  // Emptied on frames without a draw too, so a draw sees just what was offered since the previous
  // update.
  candidateCount = 0;
}

void UiAutomation::log(const char* format, ...) {
  UiAutomation* automation = instance();
  if (automation == nullptr || !automation->running) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  // Text beyond 1023 characters is cut. On a formatting error the buffer's content cannot be
  // relied on, so an empty entry is written instead.
  const int n = std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (n < 0) text[0] = '\0';
  automation->writeEntry(text);
}

void UiAutomation::writeEntry(const char* text) {
  if (!logger.isOpen()) return;
  tm local{};
  // Without a local time there is no stamp, and the entry is dropped.
  if (KtTime::toLocalTime(KtTime::getSeconds(), local) == 0) return;
  char stamp[1024];
  KtTime::formatAsc(local, stamp, sizeof(stamp));
  // a logger without a file ignores the entry
  (void)logger.writeEntry(stamp, text);
}
