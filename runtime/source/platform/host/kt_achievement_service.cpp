// The achievement service stand-in over a user-defaults file, with queued completions.
#include "platform/host/kt_achievement_service.h"

#include "base/core/kt_log.h"
#include "base/core/kt_path.h"
#include "base/core/kt_string.h"
#include "platform/host/kt_user_defaults.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
// Refers to the service without owning it; the destructor resets it when it names the object being
// destroyed.
std::atomic<KtAchievementService*> g_standardService{nullptr};
constexpr const char* kPrefix = "achievement.";
// Must equal the length of kPrefix: it limits the key comparison and also marks where the
// identifier starts.
constexpr size_t kPrefixLength = 12;
} // namespace

KtAchievementService* KtAchievementService::standard() { return g_standardService; }

void KtAchievementService::setStandard(KtAchievementService* service) { g_standardService = service; }

// Returns null for an unknown name or when the path cannot be built. The new service takes over
// the store and deletes it in its destructor; the service itself is never deleted here, so that
// falls to the caller.
KtAchievementService* KtAchievementService::create(const char* name) {
  if (KtString::compare(name, "null") == 0) return new KtAchievementService(new KtUserDefaults(nullptr), true);
  if (KtString::compare(name, "file") != 0) return nullptr;
  char path[1024];
  if (KtString::format(path, sizeof(path), "%s/%s", KtPath::getDocumentsFolder(), kFileName) <= 0) return nullptr;
  auto* store = new KtUserDefaults(path);
  // An unreadable file was logged and moved aside: the player starts with no achievements.
  (void)store->load();
  return new KtAchievementService(store, false);
}

KtAchievementService::KtAchievementService(KtUserDefaults* store, bool nullVariant)
    : m_store(store), m_null(nullVariant), m_pending(new Pending[kMaxPending]) {
  bool present = false;
  const bool value = m_store->getBool("signedIn", present);
  // An absent key counts as signed in, so a fresh store starts that way. The null variant starts
  // signed out whatever the store holds.
  m_signedIn = !m_null && (present ? value : true);
  m_script.alias = "Player";
}

KtAchievementService::~KtAchievementService() {
  if (standard() == this) setStandard(nullptr);
  delete[] m_pending;
  delete m_store;
}

KtErrorCode KtAchievementService::setSignedIn(bool signedIn) {
  if (m_null) return KtError::setLast(KtErr::kNotSupported);
  std::lock_guard<std::mutex> hold(m_lock);
  // The flag changes before the store is written, so an error returned below concerns only the
  // stored copy; the new state holds for this run.
  const bool was = m_signedIn.exchange(signedIn);
  bool present = false;
  (void)m_store->getBool("signedIn", present);
  // an absent key already means signed in: a run that stays signed in writes nothing
  if (was == signedIn && (present || signedIn)) return 0;
  if (KtErrorCode code = m_store->setBool("signedIn", signedIn)) return code;
  return m_store->save();
}

void KtAchievementService::setSignInScript(const SignInScript& script) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_script = script;
}

void KtAchievementService::authenticate(const AuthenticateHandler& handler) {
  bool handOver = false;
  {
    // The lock covers only this block. The handler runs after it, because a handler that calls
    // back into a method taking m_lock would otherwise deadlock.
    std::lock_guard<std::mutex> hold(m_lock);
    m_handler = handler;
    handOver = !m_null && m_script.handsOverView;
  }
  KtLog::outputArgs("PLATFORM", "Game Center: authenticating the local player\n");
  // With a view to hand over, this call gives no final answer. The handler receives the view, and
  // the outcome follows when that view is passed to presentSignInView().
  if (handOver) {
    if (!handler.isEmpty()) handler(&m_view, 0);
    return;
  }
  answer(m_null ? KtErr::kNotAllowed : m_script.error);
}

void KtAchievementService::clearAuthenticateHandler() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_handler = AuthenticateHandler();
}

void KtAchievementService::presentSignInView(KtSignInView* view) {
  if (view == nullptr) return;
  ++view->presentations;
  KtLog::outputArgs("PLATFORM", "Game Center: presenting the sign-in view\n");
  answer(m_null ? KtErr::kNotAllowed : m_script.error);
}

// Ends an authentication: records the new state, then tells the handler. A null view in the
// handler call marks the outcome, as opposed to the view handed over by authenticate().
void KtAchievementService::answer(KtErrorCode error) {
  AuthenticateHandler handler;
  KtFixedString<64> alias;
  {
    // Copies are taken so the lock is free again before setSignedIn(), which takes m_lock itself,
    // and before the handler runs.
    std::lock_guard<std::mutex> hold(m_lock);
    handler = m_handler;
    alias = m_script.alias;
  }
  // Done before the handler is called, so the handler already sees the new state. The null variant
  // is skipped because setSignedIn() would answer kNotSupported.
  const KtErrorCode stored = m_null ? 0 : setSignedIn(error == 0);
  if (stored != 0) KtLog::outputArgs("PLATFORM", "Game Center: the signed-in state was not stored (%s)\n", KtError::name(stored));
  if (error == 0)
    KtLog::outputArgs("PLATFORM", "Game Center: signed in as \"%s\"\n", alias.c_str());
  else
    KtLog::outputArgs("PLATFORM", "Game Center: authentication ended with code %d\n", error);
  if (!handler.isEmpty()) handler(nullptr, error);
}

// A signed-out player gives an empty string. A capacity of 0 returns early, as there is no room
// even for the terminator.
void KtAchievementService::getAlias(char* buffer, uint32_t capacity) const {
  if (buffer == nullptr || capacity == 0) return;
  std::lock_guard<std::mutex> hold(m_lock);
  (void)KtString::copyBounded(buffer, isSignedIn() ? m_script.alias.c_str() : "", capacity);
}

void KtAchievementService::injectSignOut() {
  KtLog::outputArgs("PLATFORM", "Game Center: the local player signed out\n");
  (void)setSignedIn(false);  // the null variant is never signed in
}

void KtAchievementService::openUrl(const char* url) {
  KtLog::outputArgs("PLATFORM", "Game Center: opening \"%s\"\n", url != nullptr ? url : "");
}

// The queue is a ring: the next free slot lies m_pendingCount places after m_first. In a ring of
// 8, first 6 and count 3 give slot 1. The slot is reset because it may still hold the handlers and
// entries of an earlier request.
KtAchievementService::Pending* KtAchievementService::takeSlot() {
  if (m_pendingCount == kMaxPending) return nullptr;
  Pending* slot = &m_pending[(m_first + m_pendingCount) % kMaxPending];
  *slot = Pending();
  ++m_pendingCount;
  return slot;
}

// Returns an error only when the queue is full, and then no completion will follow. Other failures
// go into slot->code and reach the caller through the completion.
KtErrorCode KtAchievementService::beginRequest(Pending*& slot) {
  slot = takeSlot();
  KT_FAIL_IF(slot == nullptr, KtErr::kNoMemory, "achievement service: %u requests already waiting", kMaxPending);
  slot->code = m_null || !isSignedIn() ? KtErr::kNotConnected : m_failNext;
  // An injected failure serves one request, and is used up even if that request fails as not
  // connected.
  m_failNext = 0;
  return 0;
}

KtErrorCode KtAchievementService::loadAchievements(const LoadDone& done) {
  Pending* slot = nullptr;
  if (KtErrorCode code = beginRequest(slot)) return code;
  slot->load = done;
  // Returning 0 means the request is queued, not that it worked; deliverCompletions() hands over
  // the code.
  if (slot->code != 0) return 0;
  std::lock_guard<std::mutex> hold(m_lock);
  for (int i = 0; i < m_store->count() && slot->entryCount < kMaxEntries; ++i) {
    const char* key = m_store->keyAt(i);
    // The store also holds other keys, such as "signedIn". For "achievement.first_win" the
    // identifier below is "first_win".
    if (KtString::compareN(key, kPrefix, kPrefixLength) != 0) continue;
    KtAchievementEntry& entry = slot->entries[slot->entryCount++];
    entry.identifier = key + kPrefixLength;
    entry.percent = std::strtof(m_store->valueAt(i), nullptr);
  }
  return 0;
}

KtErrorCode KtAchievementService::reportAchievements(const KtAchievementEntry* entries, uint32_t count, const Done& done) {
  Pending* slot = nullptr;
  if (KtErrorCode code = beginRequest(slot)) return code;
  slot->done = done;
  if (slot->code != 0) return 0;
  std::lock_guard<std::mutex> hold(m_lock);
  // Stops at the first entry that fails, and save() is then skipped. Entries set before it remain
  // in the store object.
  for (uint32_t i = 0; i < count && slot->code == 0; ++i) {
    char key[KtUserDefaults::kMaxKey];
    char value[32];
    (void)std::snprintf(value, sizeof(value), "%g", static_cast<double>(entries[i].percent));
    if (KtString::format(key, sizeof(key), "%s%s", kPrefix, entries[i].identifier.c_str()) <= 0)
      slot->code = KtErr::kNameTooLong;
    else
      slot->code = m_store->setString(key, value);
  }
  if (slot->code == 0) slot->code = m_store->save();
  return 0;
}

KtErrorCode KtAchievementService::resetAchievements(const Done& done) {
  Pending* slot = nullptr;
  if (KtErrorCode code = beginRequest(slot)) return code;
  slot->done = done;
  if (slot->code != 0) return 0;
  std::lock_guard<std::mutex> hold(m_lock);
  // Goes backwards so that removing an entry does not shift the ones still to be visited.
  for (int i = m_store->count() - 1; i >= 0; --i) {
    // The key is copied first, so remove() does not work from text belonging to the entry it
    // removes.
    char key[KtUserDefaults::kMaxKey];
    (void)KtString::copyBounded(key, m_store->keyAt(i), sizeof(key));
    if (KtString::compareN(key, kPrefix, kPrefixLength) == 0) m_store->remove(key);
  }
  slot->code = m_store->save();
  return 0;
}

// Runs the waiting completions in the order they were queued, on the calling thread. The store
// work was done when each request was made; only its report waits for this call.
uint32_t KtAchievementService::deliverCompletions() {
  uint32_t run = 0;
  // A completion may ask again: only the requests waiting when delivery began run now.
  for (uint32_t left = m_pendingCount; left > 0; --left) {
    Pending& slot = m_pending[m_first];
    m_first = (m_first + 1) % kMaxPending;
    --m_pendingCount;
    if (!slot.load.isEmpty()) slot.load(slot.code, slot.entries, slot.entryCount);
    if (!slot.done.isEmpty()) slot.done(slot.code);
    ++run;
  }
  return run;
}

// Gives -1 when nothing is stored or the key does not fit, which keeps both apart from a stored 0
// percent.
float KtAchievementService::storedPercent(const char* identifier) const {
  char key[KtUserDefaults::kMaxKey];
  if (KtString::format(key, sizeof(key), "%s%s", kPrefix, identifier) <= 0) return -1.0f;
  std::lock_guard<std::mutex> hold(m_lock);
  const char* value = m_store->getString(key);
  return value != nullptr ? std::strtof(value, nullptr) : -1.0f;
}
