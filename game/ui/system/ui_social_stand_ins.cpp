// The scripted social service and the name-entry alert.
#include "ui/system/ui_social_stand_ins.h"

#include "base/core/kt_log.h"
#include "framework/message_system.h"

#include <cstring>

namespace {

// Imitates a social service by queueing what is asked of it and answering later. signIn, post and
// like set a flag, and answer turns the set flags into messages on the bus through postRecord,
// using the scripted outcomes.
void postRecord(const char* event, const void* payload, uint32_t bytes) {
  struct {
    MessageRecord header;
    uint8_t payload[8];
  } record{};
  // The payload has room for 8 bytes, so bytes must not exceed that; the callers send 2 and 5.
  std::memcpy(record.payload, payload, bytes);
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&record.header, event, sizeof(MessageRecord) + bytes);
}
} // namespace

void ScriptedFacebook::copyOut(const char* text, char* buffer, uint32_t capacity) {
  if (buffer == nullptr || capacity == 0) return;
  const size_t length = std::strlen(text);
  const size_t n = length < capacity ? length : capacity;
  std::memcpy(buffer, text, n);
  if (n < capacity) buffer[n] = '\0';
}

void ScriptedFacebook::getName(char* buffer, uint32_t capacity) { copyOut(signedIn ? userName.c_str() : "", buffer, capacity); }

bool ScriptedFacebook::signIn() {
  // Counted before the refusal, so attempts that do not start are included.
  ++signIns;
  if (!startsSignIn) return false;
  signInQueued = true;
  return true;
}

void ScriptedFacebook::post(const FacebookFeedPost& record) {
  posted.emplace_back(record.message.c_str());
  postQueued = true;
}

void ScriptedFacebook::like() {
  ++likes;
  likeQueued = true;
}

void ScriptedFacebook::answer() {
  if (signInQueued) {
    signInQueued = false;
    // Set before the event is posted, so a listener that asks isSignedIn sees the new state.
    // Cancel and failure leave signedIn unchanged.
    if (signInOutcome == kSuccess) signedIn = true;
    // Success gives {1, 0}, cancel {0, 1} and failure {0, 0}.
    const uint8_t result[2] = {static_cast<uint8_t>(signInOutcome == kSuccess), static_cast<uint8_t>(signInOutcome == kCancel)};
    postRecord("FacebookSignInFinished", result, sizeof(result));
  }
  for (uint32_t kind : {static_cast<uint32_t>(kFeedPost), static_cast<uint32_t>(kLike)}) {
    // A reference, so clearing queued below clears the member flag itself.
    bool& queued = kind == kLike ? likeQueued : postQueued;
    if (!queued) continue;
    queued = false;
    const Outcome outcome = kind == kLike ? likeOutcome : postOutcome;
    uint8_t finished[5] = {};
    std::memcpy(finished, &kind, 4);
    finished[4] = outcome == kSuccess ? 1 : 0;
    postRecord("FacebookPostFinished", finished, sizeof(finished));
  }
}

