// Event lines: an optional "N:" frame prefix, a word, then the word's argument.
#include "platform/host/kt_host_event.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"

#include <cstring>

namespace {

// Turns text lines into host events and holds them until their frame comes. parse() cuts a line
// into frame, word and argument, checks the word against a table and fills the event; post()
// parses and pushes, while pop() hands out what is due. The queue's lock guards its array and
// count, so events may be posted from another thread than the one that pops them.
struct Word {
  const char* text;
  KtHostEvent::Kind kind;
  int argument;  // 0 none, 1 optional, 2 required
};

// The number is the argument rule that parse() enforces. A new event word needs just a row here,
// unless its argument has a format of its own, as screen has.
constexpr Word kWords[] = {
    {"resign", KtHostEvent::kWillResignActive, 0},   {"active", KtHostEvent::kDidBecomeActive, 0},
    {"background", KtHostEvent::kDidEnterBackground, 0}, {"foreground", KtHostEvent::kWillEnterForeground, 0},
    {"terminate", KtHostEvent::kWillTerminate, 0},   {"memorywarning", KtHostEvent::kMemoryWarning, 0},
    {"url", KtHostEvent::kOpenUrl, 2},               {"localnotification", KtHostEvent::kLocalNotification, 1},
    {"remotenotification", KtHostEvent::kRemoteNotification, 1}, {"pushtoken", KtHostEvent::kPushToken, 2},
    {"pushfail", KtHostEvent::kPushFailed, 2},       {"screen", KtHostEvent::kScreenChange, 2},
    {"defaults", KtHostEvent::kDefaultsChanged, 0},
};

KtErrorCode bad(const char* why) {
  KtLog::outputArgs("PLATFORM", "Event line refused: %s\n", why);
  return KtError::setLast(KtErr::kInvalid);
}

// Reads 1..9 decimal digits; false otherwise.
bool readNumber(const char*& p, const char* end, int32_t& out) {
  int digits = 0;
  int32_t value = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    // Nine digits at most keep the value at or below 999999999, which fits an int32_t without
    // overflow.
    if (++digits > 9) return false;
    value = value * 10 + (*p++ - '0');
  }
  out = value;
  return digits > 0;
}

// Reads "320x480,640x960" into two modes; "none" leaves the list empty, which stands for no screen
// modes.
[[nodiscard]] KtErrorCode parseModes(const char* p, const char* end, KtHostEvent& out) {
  if (end - p == 4 && memcmp(p, "none", 4) == 0) return 0;
  while (p < end) {
    // Checked before the slot is touched, so one mode too many cannot write past the array.
    if (out.modeCount == KtHostScreen::kMaxModes) return bad("too many screen modes");
    KtScreenMode& mode = out.modes[out.modeCount];
    if (!readNumber(p, end, mode.width) || p == end || *p++ != 'x' || !readNumber(p, end, mode.height))
      return bad("screen modes are WIDTHxHEIGHT[,WIDTHxHEIGHT...] or none");
    if (mode.width <= 0 || mode.height <= 0) return bad("empty screen mode");
    ++out.modeCount;
    // After a mode comes either the end or a comma with more behind it, so "320x480," is refused.
    if (p < end && (*p++ != ',' || p == end)) return bad("screen modes are separated by commas");
  }
  return 0;
}

} // namespace

// For "30:url abc" this gives frame 30, kind kOpenUrl and text "abc". out is reset first and may
// be partly filled when parsing fails, so use it only after a 0 result.
KtErrorCode KtHostEvent::parse(const char* line, size_t length, KtHostEvent& out) {
  out = KtHostEvent{};
  if (!line) return bad("no text");
  const char* p = line;
  // Stops at the terminator or at length, whichever comes first, so the line need not be
  // terminated.
  const char* end = line + KtString::lengthBounded(line, length);
  while (end > p && (end[-1] == ' ' || end[-1] == '\n' || end[-1] == '\r' || end[-1] == '\t')) --end;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  // A leading digit commits the line to a frame prefix, since no event word starts with one.
  if (p < end && *p >= '0' && *p <= '9') {
    if (!readNumber(p, end, out.frame) || p == end || *p++ != ':') return bad("frame prefix is N:");
  }
  const char* wordEnd = p;
  while (wordEnd < end && *wordEnd != ' ') ++wordEnd;
  const Word* word = nullptr;
  for (const Word& w : kWords) {
    // Comparing lengths first demands the whole word: "act" does not match "active".
    if (KtString::length(w.text) == static_cast<size_t>(wordEnd - p) && memcmp(w.text, p, wordEnd - p) == 0) word = &w;
  }
  // "x:resign": a frame prefix that is no number, not an event named "x:resign"
  if (!word && memchr(p, ':', static_cast<size_t>(wordEnd - p)) != nullptr)
    return bad("the frame before ':' is not a whole number");
  if (!word) return bad("unknown event");
  out.kind = word->kind;
  const char* argument = wordEnd;
  while (argument < end && *argument == ' ') ++argument;
  const size_t argumentLength = static_cast<size_t>(end - argument);
  if (argumentLength == 0 && word->argument == 2) return bad("argument missing");
  if (argumentLength > 0 && word->argument == 0) return bad("unexpected argument");
  // The limit leaves room for the terminating zero written after the copy.
  if (argumentLength >= kMaxText) return bad("argument longer than 255 characters");
  if (out.kind == kScreenChange) return parseModes(argument, end, out);
  if (argumentLength > 0) {
    KtMemory::copy(out.text, argument, argumentLength);
    out.text[argumentLength] = 0;
    out.hasText = true;
  }
  return 0;
}

KtErrorCode KtHostEventQueue::post(const char* line) {
  KtHostEvent event;
  if (KtErrorCode rc = KtHostEvent::parse(line, KtString::length(line), event); rc != 0) return rc;
  return push(event);
}

KtErrorCode KtHostEventQueue::push(const KtHostEvent& event) {
  KtMutexLock lock(m_lock);
  // A full queue refuses the new event and keeps the ones already waiting.
  if (m_count == kCapacity) {
    KtLog::outputArgs("PLATFORM", "Event queue full (%d), event dropped\n", kCapacity);
    return KtError::setLast(KtErr::kNoMemory);
  }
  m_events[m_count++] = event;
  return 0;
}

// Takes out the first event in posting order whose frame has come. With frames 30 and 5 queued,
// pop(10) returns the second, so a far-off event does not hold up the rest. Call it until it
// returns false to drain a frame.
bool KtHostEventQueue::pop(int64_t frame, KtHostEvent& out) {
  KtMutexLock lock(m_lock);
  for (int i = 0; i < m_count; ++i) {
    if (m_events[i].frame <= frame) {
      out = m_events[i];
      // Shifting the later events down keeps posting order among those due together.
      for (int j = i + 1; j < m_count; ++j) m_events[j - 1] = m_events[j];
      --m_count;
      return true;
    }
  }
  return false;
}

int KtHostEventQueue::size() {
  KtMutexLock lock(m_lock);
  return m_count;
}
