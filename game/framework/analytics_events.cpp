// The analytics events: formatted on the calling (game) thread, delivered on the main queue.
#include "analytics_events.h"

#include "analytics/kova_promo.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "platform/host/kt_main_queue.h"
#include "platform/ios/analytics_interface.h"
#include "platform/ios/analytics_manager.h"
#include "player.h"
#include "players_system.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {
// These two characters carry structure in the parameter text. appendPair uses this test both to
// measure a value and to write it, so the two passes must agree or the size check would no longer
// bound the write.
bool escaped(char c) { return c == '^' || c == '\\'; }

// Writes key^value^ and a NUL; the value's "^" and "\" get a "\" before them.
char* appendPair(const char* key, const char* value, char* dst, const char* end) {
  // A failed append hands null to the next one, so a chain of appends can run to its end and be
  // checked once.
  if (dst == nullptr) return nullptr;
  const size_t keyLength = KtString::length(key);
  size_t valueLength = 0;
  for (const char* c = value; *c != 0; ++c) valueLength += escaped(*c) ? 2 : 1;
  // The 3 covers two separators and the NUL. Key "A" with value "x^y" counts 1 + 4 + 3 = 8 bytes,
  // written as A^x\^y^ and a NUL, and needs 9 bytes before end because equality is refused too.
  // The check comes before the first write, so a pair that does not fit leaves the earlier text
  // intact.
  if (dst + keyLength + valueLength + 3 >= end) return nullptr;
  std::memcpy(dst, key, keyLength);
  char* out = dst + keyLength;
  *out++ = '^';
  for (const char* c = value; *c != 0; ++c) {
    if (escaped(*c)) *out++ = '\\';
    *out++ = *c;
  }
  *out++ = '^';
  *out = 0;
  // This is the NUL's position, so the next pair overwrites it and the text stays continuous.
  return out;
}

// The block is dropped when there is no main queue. It may run after the caller has returned, so
// it must own whatever it captures or refer to static data.
void queue(KtMainQueue::Block block) {
  if (KtMainQueue* main = KtMainQueue::standard()) main->async(std::move(block));
}
} // namespace

char* AnalyticsEvents::appendInt(const char* key, int32_t value, char* dst, const char* end) {
  char text[32];
  std::snprintf(text, sizeof(text), "%d", value);
  return appendPair(key, text, dst, end);
}

char* AnalyticsEvents::appendString(const char* key, const char* value, char* dst, const char* end) {
  // The substitute keeps the pair in the event, and appendPair needs it because it reads the value
  // without a null check.
  return appendPair(key, value != nullptr ? value : "(NULL)", dst, end);
}

char* AnalyticsEvents::appendBool(const char* key, bool value, char* dst, const char* end) {
  return appendPair(key, value ? "Y" : "N", dst, end);
}

char* AnalyticsEvents::appendFloat(const char* key, float value, char* dst, const char* end) {
  char text[32];
  // Six decimals are written, so 1.5 becomes "1.500000".
  std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
  return appendPair(key, text, dst, end);
}

bool AnalyticsTextEvent::appendParams(char* dst, char* end, const char* subEventId) const {
  if (subEventId != nullptr) dst = AnalyticsEvents::appendString("SubEventID", subEventId, dst, end);
  // A null key becomes an empty one, while a null value is left to appendString. With no
  // parameters and no SubEventID, dst is unchanged and the event still counts as fitting.
  for (uint32_t i = 0; i < m_count; ++i)
    dst = AnalyticsEvents::appendString(m_parameters[i].key != nullptr ? m_parameters[i].key : "",
                                        m_parameters[i].value, dst, end);
  return dst != nullptr;
}

void AnalyticsEvents::dispatch(const AnalyticsEvent& event, const char* subEventId, bool isUserProperty) {
  char text[kMaxText];
  // An event that writes no pairs is still sent, so the text must already be a valid empty string.
  text[0] = 0;
  // Formatting happens before anything is queued, because the event and its parameters may live on
  // the caller's stack.
  if (!event.appendParams(text, text + sizeof(text), subEventId)) return;
  const char* name = event.name();
  KtLog::outputArgs("GAME", "Analytics: %s %s\n", name != nullptr ? name : "(null)", text);
  // The name and text are copied into the block, since the local buffer is gone when it runs. The
  // manager is looked up at that time, so one created in the meantime still receives the event.
  queue([name = std::string(name != nullptr ? name : ""), args = std::string(text), isUserProperty] {
    if (AnalyticsManager* manager = AnalyticsManager::get()) manager->logEvent(name.c_str(), args.c_str(), isUserProperty);
  });
}

void AnalyticsEvents::send(const AnalyticsEvent& event) { dispatch(event, nullptr, false); }

void AnalyticsEvents::sendWithSubEventId(const AnalyticsEvent& event, const char* subEventId) {
  dispatch(event, subEventId, false);
}

void AnalyticsEvents::sendPair(const AnalyticsEvent& a, const AnalyticsEvent& b) {
  const AnalyticsEvent* events[] = {&a, &b};
  // Without a manager the id is null and the events are queued without a SubEventID. Each event is
  // formatted separately, so one that does not fit does not hold back the other.
  const char* id = generateSubEventId(a.name());
  for (const AnalyticsEvent* event : events) dispatch(*event, id, false);
}

void AnalyticsEvents::sendTriple(const AnalyticsEvent& a, const AnalyticsEvent& b, const AnalyticsEvent& c) {
  const AnalyticsEvent* events[] = {&a, &b, &c};
  const char* id = generateSubEventId(a.name());
  for (const AnalyticsEvent* event : events) dispatch(*event, id, false);
}

void AnalyticsEvents::sendQuad(const AnalyticsEvent& a, const AnalyticsEvent& b, const AnalyticsEvent& c,
                               const AnalyticsEvent& d) {
  const AnalyticsEvent* events[] = {&a, &b, &c, &d};
  const char* id = generateSubEventId(a.name());
  for (const AnalyticsEvent* event : events) dispatch(*event, id, false);
}

void AnalyticsEvents::sendUserProperty(const AnalyticsEvent& event) { dispatch(event, nullptr, true); }

const char* AnalyticsEvents::generateSubEventId(const char* name) {
  // Each thread has its own buffer, so ids made on different threads do not overwrite each other.
  // The extra byte is for the NUL.
  thread_local char id[kSubEventIdLength + 1];
  AnalyticsManager* manager = AnalyticsManager::get();
  if (manager == nullptr) return nullptr;
  manager->generateUniqueSubEventID(name, id);
  return id;
}

void AnalyticsEvents::send(const char* name, const AnalyticsParameter* parameters, uint32_t count) {
  // The temporary event lives until send returns, which is enough because dispatch has formatted
  // it by then.
  send(AnalyticsTextEvent(name, parameters, count));
}


void AnalyticsEvents::addSessionCounter(Player* player, uint32_t counter, int32_t amount) {
  // The counter is unsigned, so a negative number passed by mistake becomes a huge one and fails
  // the range check.
  if (player != nullptr && player->isLocal() && counter < Player::kSessionCounters)
    player->sessionCounters[counter] += amount;
}

void AnalyticsEvents::setSessionCounter(Player* player, uint32_t counter, int32_t value) {
  if (player != nullptr && player->isLocal() && counter < Player::kSessionCounters)
    player->sessionCounters[counter] = value;
}

void AnalyticsBridge::createManager() {
  queue([] { AnalyticsManager::create(); });
}

void AnalyticsBridge::onAppResume() {
  queue([] {
    if (AnalyticsManager* manager = AnalyticsManager::get()) manager->onAppResume();
  });
}

void AnalyticsBridge::onAppPause() {
  queue([] {
    if (AnalyticsManager* manager = AnalyticsManager::get()) manager->onAppPause();
  });
}

void AnalyticsBridge::setEnabled(bool enabled) {
  queue([enabled] {
    if (AnalyticsManager* manager = AnalyticsManager::get()) manager->setEnabled(enabled);
  });
}

void AnalyticsBridge::logEventName(const char* name) {
  queue([name] {
    if (AnalyticsManager* manager = AnalyticsManager::get()) manager->logEvent(name);
  });
}

void AnalyticsBridge::logVirtualCurrencyPurchase(const char* item, int quantity, int cost, int currency) {
  KovaPromoBridge::finishConversion(item);  // a purchase ends the marketing content's conversion
  // The item is copied because its text may not outlive the call. Null becomes empty text, since a
  // std::string cannot be built from null.
  queue([item = std::string(item != nullptr ? item : ""), quantity, cost, currency] {
    if (AnalyticsManager* manager = AnalyticsManager::get())
      manager->logPurchaseWithVirtualCurrency(item.c_str(), quantity, cost, currency);
  });
}

void AnalyticsBridge::logGiftedCurrency(int currency, int amount) {
  queue([currency, amount] {
    if (AnalyticsManager* manager = AnalyticsManager::get()) manager->logGiftedVirtualCurrency(currency, amount);
  });
}

void AnalyticsBridge::setGameStateDescription(const char* text) {
  // This call is not queued: it reaches the manager on the calling thread, and the text is dropped
  // when there is none.
  if (AnalyticsManager* manager = AnalyticsManager::get()) manager->setGameStateDescription(text);
}

const char* AnalyticsBridge::gameStateDescription(char* out, uint32_t size) {
  AnalyticsManager* manager = AnalyticsManager::get();
  const std::string text = manager != nullptr ? manager->gameStateDescription() : "Analytics not initialised";
  KtString::copyBounded(out, text.c_str(), size);
  return out;
}

bool AnalyticsBridge::hasUpdatedSinceLastLaunch() {
  AnalyticsManager* manager = AnalyticsManager::get();
  // False can also mean that no manager exists yet.
  return manager != nullptr && manager->hasUpdatedSinceLastLaunch();
}

bool AnalyticsBridge::isDevDevice() { return ktAnalyticsIsDevDevice(); }


void AnalyticsEvents::logDailyResult(bool bonusGranted, bool signInTried) {
  // The flags go out as "1" and "0", not the "Y" and "N" of appendBool. A granted bonus without a
  // sign-in attempt gives FacebookBonusAwarded^1^FacebookSignInAttempted^0^. The count passed to
  // send must match this array.
  const AnalyticsParameter parameters[] = {{"FacebookBonusAwarded", bonusGranted ? "1" : "0"},
                                           {"FacebookSignInAttempted", signInTried ? "1" : "0"}};
  send("GAME_DailyChallengeResult", parameters, 2);
}
