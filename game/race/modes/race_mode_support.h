// What the race-mode systems share: game values read once with 0 for what is missing, points
// added to an entrant's score, the bus posts of the HUD and sounds they make, the leader and the
// last kart's distance rule, and who decides (the host, or the device alone).
#pragma once

#include "framework/message_system.h"

#include <cstdint>

class Entrant;
class Kart;
class NetworkMessaging;
class RaceManagerSystem;
struct GameValueEntry;

namespace RaceModeSupport {
// The value's number (an int reads as its float); 0 when missing or of another kind.
float readFloat(const char* name);
int32_t readInt(const char* name);
bool readBool(const char* name);
// Element index of a float or int list value (entry may be null); 0 past its end or when missing.
float listAt(const GameValueEntry* entry, uint32_t index);

// The entrants that have a player.
int32_t playerCount();
// A field of the rules collection at path of type: instance 1 with four players, else instance 0.
const GameValueEntry* rulesField(const char* path, const char* type, const char* field);

// Points added to (or, negative, taken from) the entrant's score; nothing for a null entrant or one
// whose score is done (finished).
void addPoints(Entrant* entrant, int32_t points);
// The name a player sees for an entrant: a player's own where it has one, else its driver's in
// the player's language; the entrant's raw name only when neither is there.
void displayName(const Entrant& entrant, char* buffer, uint32_t size);
// "OSDONSCREENMESSAGE" for entrant: kind, flag, text (may be null, up to 64 characters), extra id.
void postOnScreenMessage(const Entrant* entrant, int32_t kind, uint8_t flag, const char* text, int32_t extraId);
// "SCOREINCREASE": entrant, points, and the other entrant (or null).
void postScoreIncrease(const Entrant* entrant, int32_t points, const Entrant* other);
// "SCREENFADE" for entrant from one level to another over time, in opaque black.
void postScreenFade(const Entrant* entrant, float from, float to, float time);
// A numbered game sound for an entrant (null: none), with its second id (409 none).
void postSound(int32_t id, const Entrant* entrant, int32_t second = 409);
// Posts a record whose header comes first.
template <class T> void post(T& record, const char* name) {
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&record.header, name, sizeof(T));
}

// The race manager the karts read (null without a kart system); its flow state (0 without one)
// and its race time (the game clock's without one).
RaceManagerSystem* raceManager();
int32_t raceFlowState();
float raceTime();

// The host, or this device alone without a session.
bool isAuthority(NetworkMessaging& network);
// The kart of the race with no kart ahead; null when there is none.
Kart* leader();
// The number of karts of the race.
int32_t kartCount();
// The last kart's rule: when minDistance > 0 and kart is last, whether the kart second to last is
// more than minDistance ahead of it (then it may not score).
bool lastAndTooFarBehind(const Kart& kart, float minDistance);
// The entrant of the network kart index (the entrant slot); null when none.
Entrant* entrantOfSlot(uint32_t slot);

// Subscribes count delegates to their names (once); unsubscribes them.
void subscribe(MessageDelegate* delegates, const char* const* names, uint32_t count, const char* owner);
void unsubscribe(MessageDelegate* delegates, uint32_t count);
} // namespace RaceModeSupport
