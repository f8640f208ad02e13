// The framework's share of the UI flow, the HUD, UI events, entrants and the console's UI script.
#include "game_services.h"

#include "analytics/kova_promo.h"
#include "analytics_events.h"

#include "race_mode_state.h"

#include "base/core/kt_log.h"
#include "base/debug/kt_console_signature.h"
#include "base/debug/kt_debug_console.h"
#include "file_groups.h"
#include "game_application_states.h"
#include "message_system.h"
#include "ui_event_forward.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include <map>


namespace {
// The one table behind all of UiEvents, built on first use so that it exists however early a
// handler is added. Keys are copies of the event names, so a caller's string need not outlive the
// call.
std::map<std::string, std::vector<UiEvents::Handler>>& handlers() {
  static std::map<std::string, std::vector<UiEvents::Handler>> table;
  return table;
}
} // namespace

// One process-wide record handed out by reference: a write through it, or through the free
// functions at the end, is seen by the next reader.
CurrentRaceSettings::Settings& CurrentRaceSettings::getCurrent() {
  static Settings settings;
  return settings;
}

namespace {
// Not owned; null means that the fallback in instance() answers.
UiFlow* g_flow = nullptr;
} // namespace

// The fallback has fields of its own. Whatever was written to it is not carried over when a
// derived manager becomes current, so don't keep the returned reference across that change.
UiFlow& UiFlow::instance() {
  static UiFlow fallback;
  return g_flow != nullptr ? *g_flow : fallback;
}

// A manager that is no longer current leaves the pointer alone, so the order in which two managers
// are destroyed does not matter. When the current one goes, the fallback answers again, not an
// earlier manager.
UiFlow::~UiFlow() {
  if (g_flow == this) g_flow = nullptr;
}

void UiFlow::makeCurrent() { g_flow = this; }

// Logs real changes only; setting the same mode again is silent.
void UiFlow::setFlowMode(int32_t mode) {
  if (mode != flowMode) KtLog::outputArgs("GAME", "UiFlowManager: flow mode %d\n", mode);
  flowMode = mode;
}

void UiFlow::setPhase(int32_t newPhase) { phase = newPhase; }

void UiFlow::reset() {
  flowMode = phase = 0;
  disablePause = hideLoadingScreens = false;
  raceFinishing = 0;
}

namespace {
HudServices* g_hud = nullptr;
} // namespace

std::vector<std::string> UiCallLog::s_calls;
bool UiCallLog::s_recording = false;

// Joins the two parts with a space, so "menu" and "init" give "menu init". Outside a recording
// nothing is stored and the list does not grow.
void UiCallLog::record(const char* manager, const char* call) {
  if (s_recording) s_calls.push_back(std::string(manager) + " " + call);
}

// Works as UiFlow::instance does, with a separate pointer: flow and HUD managers can come and go
// independently.
HudServices& HudServices::instance() {
  static HudServices fallback;
  return g_hud != nullptr ? *g_hud : fallback;
}

HudServices::~HudServices() {
  if (g_hud == this) g_hud = nullptr;
}

void HudServices::makeCurrent() { g_hud = this; }

// Writes the entrant field directly instead of through the virtual setViewportEntrant, so a
// derived manager's override does not run.
void HudServices::reset() {
  holdIntro = false;
  viewport0Entrant = nullptr;
  clearInterferenceFlags();
}

// Equal handlers are not merged: one added twice is called twice per send and needs two removals.
void UiEvents::addHandler(const char* event, const Handler& handler) { handlers()[event].push_back(handler); }

void UiEvents::removeHandler(const char* event, const Handler& handler) {
  auto found = handlers().find(event);
  if (found == handlers().end()) return;
  std::vector<Handler>& list = found->second;
  for (auto it = list.begin(); it != list.end(); ++it) {
    // Only the first match goes. The return must follow at once, since erase invalidates the
    // iterator. An emptied list stays in the table and counts as 0 handlers.
    if (*it == handler) {
      list.erase(it);
      return;
    }
  }
}

namespace {
UiEventForward* g_forward = nullptr;
} // namespace

// Only the pointer is kept, so the forward must outlive its installation; installing null detaches
// it.
void UiEventForward::install(UiEventForward* forward) { g_forward = forward; }

UiEventForward* UiEventForward::installed() { return g_forward; }

namespace {
// How often "loading_complete" was sent: a console line standing in for the loading page is done
// once the page has sent it after the line was queued.
uint32_t g_loadingCompleteSends = 0;
} // namespace

// Runs the handlers added here first, then passes the event to the installed forward; the result
// is the sum of both. Because the list is copied, a handler added during the send waits for the
// next one, and one removed by an earlier handler is still called this time.
uint32_t UiEvents::send(const char* event) {
  KtLog::outputArgs("GAME", "UI event %s\n", event);
  // Counted whether or not a handler exists, and before any runs, so a line queued from a handler
  // already carries the new number.
  if (event != nullptr && std::strcmp(event, "loading_complete") == 0) ++g_loadingCompleteSends;
  uint32_t called = 0;
  if (auto found = handlers().find(event); found != handlers().end()) {
    const std::vector<Handler> list = found->second;  // a handler may remove itself
    for (const Handler& handler : list) handler();
    called = static_cast<uint32_t>(list.size());
  }
  return g_forward != nullptr ? called + g_forward->sendToEngine(event) : called;
}

// Counts the same two sources that send reaches. The script relies on this to hold an event back
// until something would take it.
uint32_t UiEvents::handlerCount(const char* event) {
  auto found = handlers().find(event);
  const uint32_t own = found == handlers().end() ? 0 : static_cast<uint32_t>(found->second.size());
  return g_forward != nullptr ? own + g_forward->engineHandlerCount(event) : own;
}

void UiEvents::reset() { handlers().clear(); }

RaceEntrants& RaceEntrants::get() {
  static RaceEntrants system;
  return system;
}

// Each viewport is one bit of the mask: viewport 3 tests 1 << 3 = 8. From 32 up the shift would be
// undefined, so the answer is null. If several entrants share a viewport, the first in roster
// order wins.
RaceEntrantSlot* RaceEntrants::findEntrantInViewport(uint32_t viewport) {
  for (const RaceEntrantPtr& entrant : entrants)
    if (viewport < 32 && (entrant->viewportMask & (1u << viewport)) != 0) return entrant.get();
  return nullptr;
}

RaceEntrantSlot* RaceEntrants::findByUniqueId(uint32_t uniqueId) {
  for (const RaceEntrantPtr& entrant : entrants)
    if (entrant->id == uniqueId) return entrant.get();
  return nullptr;
}

// The pointer is read back from the roster because the argument has been moved from.
RaceEntrantSlot* RaceEntrants::add(RaceEntrantPtr entrant) {
  entrants.push_back(std::move(entrant));
  return entrants.back().get();
}

void RaceEntrants::removeLast() {
  if (entrants.empty()) return;
  // nothing may keep pointing at the record once it is gone
  entrants.back()->slotIndex = 15;
  entrants.back()->unlinkAll();
  // the HUD shows viewport 0's entrant by pointer
  HudServices& hud = HudServices::instance();
  // Compared first, so a HUD showing another entrant keeps it. This has to come before pop_back,
  // which drops the record.
  if (hud.getViewportEntrant() == entrants.back().get()) hud.setViewportEntrant(0, nullptr);
  entrants.pop_back();
}

void RaceEntrants::removeAllEntrants() {
  if (!entrants.empty()) KtLog::outputArgs("GAME", "Entrants: %zu removed\n", entrants.size());
  while (!entrants.empty()) removeLast();
}

// Emptying through removeLast first matters: the assignment alone would drop the records without
// unlinking them or clearing the HUD's pointer.
void RaceEntrants::reset() {
  while (!entrants.empty()) removeLast();
  *this = RaceEntrants();
}

RaceFlowRequests& RaceFlowRequests::get() {
  static RaceFlowRequests requests;
  return requests;
}

void RaceFlowRequests::reset() { *this = RaceFlowRequests(); }

namespace {
// Runs in parallel with scriptStamps(): every push, pop and clear must touch both, or a line would
// be judged by another line's stamp.
std::deque<std::string>& script() {
  static std::deque<std::string> actions;
  return actions;
}

// The "loading_complete" sends counted when each line was queued, in queue order.
std::deque<uint32_t>& scriptStamps() {
  static std::deque<uint32_t> stamps;
  return stamps;
}

// Distinct texts of the lines delivered so far, kept until UiScript::reset.
std::vector<std::string>& deliveredLines() {
  static std::vector<std::string> lines;
  return lines;
}

// Decides whether the front line can be taken this frame, without side effects. rfind(text, 0) ==
// 0 is a prefix test, so "page 3" and "launchrace Race" match with their arguments. Text that fits
// no special case is treated as an event name and needs at least one handler.
bool deliverable(const std::string& action) {
  // a player taps the next page once the last move has landed
  if (action.rfind("page ", 0) == 0)
    return UiFlow::instance().phase == UiFlow::kFrontEnd && !MenuPageHistory::instance().isPageChangePending();
  if (action.rfind("launchrace", 0) == 0 || action == "launchfirstevent") return UiFlow::instance().phase == UiFlow::kFrontEnd;
  if (action == "loading_complete") return StateLoading::isWaitingForLoadingComplete();
  // The race's own events come from its HUD and pages, which exist once the race runs.
  if (action == "PostRaceFinished" || action == "RaceQuit" || action == "RacePause")
    return RaceFlowRequests::get().raceRunning && UiEvents::handlerCount(action.c_str()) > 0;
  return UiEvents::handlerCount(action.c_str()) > 0;
}

// Queues instead of sending, so an event typed before its handler exists waits for it.
int uiCommand(const KtConsoleArgs& args, const char*) {
  if (args.count() != 1) return KtErr::kInvalid;
  UiScript::queue(KtConsoleSignature::stringArg(args[0]));
  return 0;
}

// The index goes through the queue as text: 4 becomes "page 4", which pump parses back.
int pageCommand(const KtConsoleArgs& args, const char*) {
  if (args.count() != 1) return KtErr::kInvalid;
  UiScript::queue((std::string("page ") + std::to_string(KtConsoleSignature::intArg(args[0]))).c_str());
  return 0;
}

// Bypasses the queue and shows the placement at once. An index without a placement name is refused
// first.
int promoCommand(const KtConsoleArgs& args, const char*) {
  if (args.count() != 1) return KtErr::kInvalid;
  const int32_t placement = KtConsoleSignature::intArg(args[0]);
  if (KovaPromoContent::placementName(placement) == nullptr) return KtErr::kInvalid;
  KovaPromoBridge::showPlacementNow(placement);
  return 0;
}

int firstEventCommand(const KtConsoleArgs&, const char*) {
  UiScript::queue("launchfirstevent");
  return 0;
}

// A missing or empty argument becomes "Race", so the queued line carries a mode name.
int launchRaceCommand(const KtConsoleArgs& args, const char*) {
  const char* mode = args.count() == 1 ? KtConsoleSignature::stringArg(args[0]) : nullptr;
  UiScript::queue((std::string("launchrace ") + (mode != nullptr && mode[0] != 0 ? mode : "Race")).c_str());
  return 0;
}
} // namespace

void UiScript::queue(const char* action) {
  script().emplace_back(action != nullptr ? action : "");
  // With two sends so far the stamp is 2; once the page sends the event itself the counter is 3,
  // and pump sees that they differ.
  scriptStamps().push_back(g_loadingCompleteSends);
}

// Delivers at most one line per call, strictly in queue order. It registers the commands if
// needed, drops "loading_complete" lines the page has already answered, then acts on the front
// line if it is deliverable.
void UiScript::pump() {
  registerConsoleCommands();
  // a "loading_complete" the loading page sent itself since the line was queued is done
  while (!script().empty() && script().front() == "loading_complete" && scriptStamps().front() != g_loadingCompleteSends &&
         !StateLoading::isWaitingForLoadingComplete()) {
    // A line dropped here does not enter deliveredLines(), so wasDelivered stays false when the
    // page did the sending.
    KtLog::outputArgs("GAME", "UI: loading_complete already sent by the page\n");
    script().pop_front(), scriptStamps().pop_front();
  }
  // A front line that cannot be taken yet holds back all those behind it, which keeps a script's
  // steps in order.
  if (script().empty() || !deliverable(script().front())) return;
  // Copied because the pop destroys the original. The line leaves the queue before it is acted on,
  // so handlers that queue or reset lines work on a queue without it.
  const std::string action = script().front();
  script().pop_front(), scriptStamps().pop_front();
  if (!UiScript::wasDelivered(action.c_str())) deliveredLines().push_back(action);
  if (action.rfind("launchrace", 0) == 0) {
    // "launchrace " is 11 characters, so the mode starts at offset 11: "launchrace Race" gives
    // "Race". A bare "launchrace" has 10 and takes the default.
    launchRace(action.size() > 11 ? action.c_str() + 11 : "Race");
    return;
  }
  if (action == "launchfirstevent") {
    KtLog::outputArgs("GAME", "UI: first event launched\n");
    UiFlow::instance().launchFirstEvent();
    MenuPageHistory::instance().pushPage(MenuPageHistory::kLoading);
    return;
  }
  if (action.rfind("page ", 0) == 0) {
    // the player's own navigation: a page index forward, -1 one page back
    const int32_t page = std::atoi(action.c_str() + 5);
    // "page " is 5 characters, so "page 7" parses to 7. An index out of range is only logged; the
    // line is used up all the same.
    if (page == -1) MenuPageHistory::instance().popPage();
    else if (page >= 0 && page < MenuPageHistory::kPages) MenuPageHistory::instance().pushPage(page);
    else KtLog::outputArgs("GAME", "UI: no menu page %d\n", page);
    return;
  }
  (void)UiEvents::send(action.c_str());
}

void UiScript::launchRace(const char* mode) {
  KtLog::outputArgs("GAME", "UI: race launched\n");
  UiFlow::instance().launchQuickRace(mode != nullptr && mode[0] != 0 ? mode : "Race");
  MenuPageHistory::instance().pushPage(MenuPageHistory::kLoading);
}

size_t UiScript::pending() { return script().size(); }

// Compares the whole line, arguments included: "page 3" does not answer for "page 4". Null gives
// false.
bool UiScript::wasDelivered(const char* action) {
  for (const std::string& line : deliveredLines())
    if (action != nullptr && line == action) return true;
  return false;
}

// The send counter runs on: stamps are only tested for being different from it, so its absolute
// value does not matter.
void UiScript::reset() {
  script().clear();
  scriptStamps().clear();
  deliveredLines().clear();
}

void UiScript::registerConsoleCommands() {
  // The application sets its console up after the modules have initialised: the commands join
  // it on the first frame that finds it.
  static KtDebugConsole* registered = nullptr;
  KtDebugConsole& console = KtDebugConsole::instance();
  // Pump calls this every frame, so it must be cheap to repeat: it returns until the console is
  // ready, and again once that console object has the commands.
  if (!console.isInitialised() || registered == &console) return;
  registered = &console;
  // Stand-ins for the UI's own input: the game runs without them.
  (void)console.registerFunctionCommand("ui", "Send a UI event when something takes it", "%^s<event>", &uiCommand);
  (void)console.registerFunctionCommand("page", "Go to a front-end menu page by index (-1: one page back)",
                                        "%d<page index>", &pageCommand);
  (void)console.registerFunctionCommand("promo", "Show a marketing content placement (0-54) as the page choosing it would",
                                        "%d<placement>", &promoCommand);
  (void)console.registerFunctionCommand("launchrace", "Launch a quick race of a race mode on the current track",
                                        "%^s<race mode>=Race", &launchRaceCommand);
  (void)console.registerFunctionCommand("firstevent", "Launch the guided first event on the current track", "", &firstEventCommand);
}

bool currentRaceMirrored() { return CurrentRaceSettings::getCurrent().mirrored; }
void setCurrentRaceMirrored(bool mirrored) { CurrentRaceSettings::getCurrent().mirrored = mirrored; }
int32_t currentRaceTeamMode() { return CurrentRaceSettings::getCurrent().teamMode; }
void setCurrentRaceTeamMode(int32_t mode) { CurrentRaceSettings::getCurrent().teamMode = mode; }

// The mode index lives with the flow requests, not the race settings, so RaceFlowRequests::reset
// affects it but leaves mirroring and team mode alone.
int32_t currentRaceModeIndex() { return RaceFlowRequests::get().raceModeIndex; }
void setCurrentRaceModeIndex(int32_t index) { RaceFlowRequests::get().raceModeIndex = index; }

