// The race set-up of a networked race: the field of entrants and the event the peers agree on
// between the lobby and the race. The game host forms the field, draws the event, collects every
// player's choices and votes through two timed stages and broadcasts the result; clients send
// requests and mirror what the host broadcasts (messages 126-138 on channel 5).
#pragma once

#include "base/time/kt_random.h"
#include "framework/message_system.h"
#include "network/network_session_peers.h"

#include <cstdint>
#include <vector>

class KtIAllocPool;
class NetworkMessaging;
class NetworkRaceSetupCatalogue;
class NetworkSession;
struct NetworkMessage;
struct GameValueEntry;

enum NetworkRaceSetupStage : int32_t {
  kNetworkRaceSetupEventsAndEntrants = 0,  // drivers, perks, difficulty votes, vetoes
  kNetworkRaceSetupAssists = 1,            // play assists
  kNetworkRaceSetupNone = 2,               // not running, or finished
};

struct NetworkRaceSetupEvent {
  static constexpr int32_t kNoTrack = 256;
  static constexpr int32_t kNoRaceMode = 13;

  int32_t track = kNoTrack;  // track table row; 256 or -1: none
  int32_t raceMode = kNoRaceMode;  // race-mode index; 13 or -1: none
  int32_t difficulty = 0;  // 0-2
  uint64_t value = 0xffffffffull;  // the host's calendar seconds when it entered the set-up

  int32_t getTrack() const { return track; }
  int32_t getRaceMode() const { return raceMode; }
  int32_t getDifficulty() const { return difficulty; }
  uint64_t getValue() const { return value; }
};

struct NetworkRaceSetupEntrant {
  static constexpr uint32_t kNoSlot = 12;
  static constexpr uint32_t kNoVote = 3;
  static constexpr uint32_t kMaxTrackFlags = 96;
  static constexpr uint32_t kMaxRaceModeFlags = 16;

  NetworkSessionPeer peer;  // the player's own peer, or the peer that simulates an AI
  uint32_t slot = kNoSlot;
  bool ai = false;
  bool ready[2] = {false, false};  // stage 0, stage 1
  bool veto = false;
  uint32_t driver = 0;  // driver table row
  uint32_t perks[3] = {0, 0, 0};
  uint32_t difficultyVote = kNoVote;
  uint32_t gridSlot = 0;
  bool trackFlags[kMaxTrackFlags] = {};
  uint32_t trackFlagCount = 0;
  bool raceModeFlags[kMaxRaceModeFlags] = {};
  uint32_t raceModeFlagCount = 0;

  const NetworkPeerAddress& getAddress() const { return peer.address; }
  uint32_t getSlot() const { return slot; }
  bool isAI() const { return ai; }
  bool isReady(uint32_t stage) const { return stage < 2 && ready[stage]; }
  bool isVetoed() const { return veto; }
  uint32_t getDriver() const { return driver; }
  uint32_t getPerk(uint32_t i) const { return i < 3 ? perks[i] : 0; }
  uint32_t getDifficultyVote() const { return difficultyVote; }
  uint32_t getGridSlot() const { return gridSlot; }
  uint32_t getTrackFlagCount() const { return trackFlagCount; }
  bool getTrackFlag(uint32_t i) const { return i < kMaxTrackFlags && trackFlags[i]; }
  uint32_t getRaceModeFlagCount() const { return raceModeFlagCount; }
  bool getRaceModeFlag(uint32_t i) const { return i < kMaxRaceModeFlags && raceModeFlags[i]; }
};

// What the set-up needs of the session: its peers in order and who hosts.
class NetworkRaceSetupPeers {
public:
  virtual ~NetworkRaceSetupPeers() = default;
  virtual uint32_t getPeerCount() const = 0;
  virtual const NetworkSessionPeer& getPeer(uint32_t i) const = 0;
  virtual const NetworkSessionPeer* findPeerById(uint32_t networkId) const = 0;
  virtual const NetworkSessionPeer* findSessionHostPeer() const = 0;
  virtual bool isLocalPeerGameHost() const = 0;
};

// The network session as the set-up's peers.
class NetworkRaceSetupSessionPeers : public NetworkRaceSetupPeers {
public:
  explicit NetworkRaceSetupSessionPeers(NetworkSession* session) : m_session(session) {}
  uint32_t getPeerCount() const override;
  const NetworkSessionPeer& getPeer(uint32_t i) const override;
  const NetworkSessionPeer* findPeerById(uint32_t networkId) const override;
  const NetworkSessionPeer* findSessionHostPeer() const override;
  bool isLocalPeerGameHost() const override;

private:
  NetworkSession* m_session;
};

class NetworkRaceSetup {
public:
  static constexpr uint32_t kFirstMessage = 126;
  static constexpr uint32_t kReady = 126, kNotReady = 127, kDriver = 128, kPerks = 129, kVote = 130;
  static constexpr uint32_t kTrackFlags = 131, kRaceModeFlags = 132, kEntrants = 133, kVeto = 134, kUnveto = 135;
  static constexpr uint32_t kEvent = 136, kStage = 137, kProgressed = 138;
  static constexpr uint32_t kLastMessage = 138;
  static constexpr uint32_t kCategory = 25;
  static constexpr uint32_t kChannel = 5;
  static constexpr uint32_t kMaxEntrants = 12;
  static constexpr uint32_t kMaxTracks = 256;
  static constexpr uint32_t kMaxRaceModes = 13;
  static constexpr uint32_t kMaxRecentTracks = 4;
  static constexpr int32_t kWireNoTrack = 256;  // the unlock tables' entry counts travel as "none"
  static constexpr int32_t kWireNoRaceMode = 8;
  static constexpr const char* kEntrantsChangedEvent = "NetworkEntrantsChanged";
  static constexpr const char* kEventChangedEvent = "NetworkEventChanged";
  static constexpr const char* kProgressedEvent = "NetworkRaceSetupProgressed";
  static constexpr const char* kEventsAndEntrantsTimer = "network.lobby.raceSetupTimer_EventsAndEntrants";
  static constexpr const char* kAssistsTimer = "network.lobby.raceSetupTimer_Assists";
  using ClockFn = uint32_t (*)(void* context);
  using DebugLineFn = void (*)(void* context, const char* line);

  // The payload of "NetworkRaceSetupProgressed".
  struct ProgressedRecord {
    MessageRecord header;
    int32_t stage = 0;
  };

  // Registers 126-138 with the messaging's router and listens for "NetworkSessionChanged" and
  // "NetworkRaceSetupProgressed". All three stay the caller's; a null catalogue reads the game's
  // database.
  NetworkRaceSetup(NetworkRaceSetupPeers* peers, NetworkMessaging* messaging, const NetworkRaceSetupCatalogue* catalogue = nullptr);
  virtual ~NetworkRaceSetup();
  NetworkRaceSetup(const NetworkRaceSetup&) = delete;
  NetworkRaceSetup& operator=(const NetworkRaceSetup&) = delete;

  // The singleton made on pool (null when the pool has no room, code 12).
  static NetworkRaceSetup* create(KtIAllocPool* pool, NetworkRaceSetupPeers* peers, NetworkMessaging* messaging);
  static void destroy();
  static NetworkRaceSetup* get();

  // Host: forms the field, draws the event and opens stage 0.
  virtual void enter();
  // Host: new AI drivers, grid and event; stage 0 again with every flag cleared.
  virtual void regenerateEvent();
  virtual void stop() { m_stage = kNetworkRaceSetupNone; }
  // Requests of the local human entrant, sent to the host (handled here on the host).
  virtual void setReady(int32_t stage);
  virtual void clearReady(int32_t stage);
  virtual int32_t getSecondsRemaining() const;
  virtual float getTimeRemainingFraction() const;
  virtual int32_t getStage() const { return m_stage; }
  virtual void selectDriver(uint32_t driver);
  virtual void selectPerks(const uint32_t perks[3]);
  virtual void voteDifficulty(uint32_t vote);
  virtual void setTrackFlags(const uint8_t* flags, uint32_t count);
  virtual void setRaceModeFlags(const uint8_t* flags, uint32_t count);
  virtual const NetworkRaceSetupEvent& getEvent() const { return m_event; }
  virtual void veto();
  virtual void unveto();
  // Every frame: the synchronised time, the host's stage progress, the debug page.
  virtual void update();
  virtual void loadSettings();
  virtual void setDebugPageVisible(bool visible) { m_debugPage = visible; }
  virtual uint32_t getEntrantCount() const { return m_entrantCount; }
  // Callers stay below getEntrantCount.
  virtual const NetworkRaceSetupEntrant& getEntrant(uint32_t i) const { return m_entrants[i]; }
  virtual uint32_t getEventsAndEntrantsTimeMs() const;
  virtual uint32_t getAssistsTimeMs() const;

  const NetworkRaceSetupEntrant* findEntrantBySlot(uint32_t slot) const;
  uint32_t countReady() const;
  uint32_t countHumans() const;
  uint32_t countVetoes() const;
  uint32_t getDeadline() const { return m_deadline; }
  uint32_t getNow() const { return m_now; }
  uint32_t trackListCount() const { return m_trackCount; }
  uint32_t raceModeListCount() const { return m_raceModeCount; }

  // The synchronised clock unless replaced (tests).
  void setClock(ClockFn clock, void* context);
  // Both generators (the field's and the event's) from these seeds.
  void seed(uint32_t fieldSeed, uint32_t eventSeed);
  // Stage times in ms instead of the game values (tests, the developer quick-start).
  void setStageTimes(uint32_t eventsAndEntrantsMs, uint32_t assistsMs);
  // The event lists as they would be rebuilt (tests).
  void setEventLists(const int32_t* tracks, uint32_t trackCount, const int32_t* raceModes, uint32_t raceModeCount,
                     const int32_t* recent, uint32_t recentCount);
  // Draws an event from the lists; difficulty and value stay a fresh record's.
  NetworkRaceSetupEvent drawEvent();
  void setDebugPrinter(DebugLineFn printer, void* context) { m_printer = printer, m_printerContext = context; }
  // Posts made (also without a bus), for tests.
  uint32_t entrantsChanges() const { return m_entrantsChanges; }
  uint32_t eventChanges() const { return m_eventChanges; }
  uint32_t progressions() const { return m_progressions; }
  int32_t lastProgressedStage() const { return m_lastProgressedStage; }

  // One received set-up message, as the router hands it over (tests, fuzzing).
  void receive(const NetworkMessage& message);
  void onSessionChanged();

private:
  struct Messages;
  bool isHost() const;
  NetworkRaceSetupEntrant* localHuman();
  NetworkRaceSetupEntrant* firstWithSlot(uint32_t slot);
  void post(const char* event, int32_t stage = 0);
  // The field and event as the race launch reads them.
  void publishField() const;
  void sendSlotMessage(uint32_t id, uint32_t slot);
  void sendStageMessage(uint32_t id, uint32_t stage);
  void broadcastEntrants();
  void sendEvent();
  void sendStage();
  // 138 to all, delivered here too.
  void sendProgressed(int32_t finished);
  // Host side of the field.
  uint32_t drawDriver(const NetworkRaceSetupEntrant* listed, uint32_t count);
  const NetworkSessionPeer* leastLoadedPeer() const;
  void assignGridSlots();
  void redrawAIDrivers();
  void rebuildEventLists();
  void addEventsOf(const NetworkSessionPeer& peer, bool fantasy);
  void takeNewTrackAndMode();
  // Handlers.
  void onHostMessage(const NetworkMessage& message);
  void onVote(NetworkRaceSetupEntrant& entrant, uint32_t vote);
  void onVeto(NetworkRaceSetupEntrant& entrant);
  void onFlags(uint32_t id, const std::vector<uint8_t>& payload);
  void onEntrants(const std::vector<uint8_t>& payload);
  void onEvent(const std::vector<uint8_t>& payload);
  void onStage(const std::vector<uint8_t>& payload);
  void onRouted(const NetworkMessage& message) { receive(message); }
  void onBusSessionChanged(MessageRecord*) { onSessionChanged(); }
  void onBusProgressed(MessageRecord*);
  void printDebugPage() const;
  uint32_t clockNow() const;

  NetworkRaceSetupPeers* m_peers;
  NetworkMessaging* m_messaging;
  const NetworkRaceSetupCatalogue* m_catalogue;
  MessageDelegate m_sessionChanged;
  MessageDelegate m_progressedSeen;
  uint32_t m_entrantCount = 0;
  NetworkRaceSetupEntrant m_entrants[kMaxEntrants];
  NetworkRaceSetupEvent m_event;
  int32_t m_stage = kNetworkRaceSetupNone;
  uint32_t m_now = 0;
  uint32_t m_deadline = 0;
  KtRandom m_random;
  KtRandom m_eventRandom;  // the event draws' own generator
  int32_t m_tracks[kMaxTracks] = {};
  uint32_t m_trackCount = 0;
  int32_t m_raceModes[kMaxRaceModes] = {};
  uint32_t m_raceModeCount = 0;
  int32_t m_recent[kMaxRecentTracks] = {};
  uint32_t m_recentCount = 0;
  const GameValueEntry* m_eventsAndEntrantsTimer = nullptr;
  const GameValueEntry* m_assistsTimer = nullptr;
  bool m_stageTimesSet = false;
  uint32_t m_eventsAndEntrantsMs = 0, m_assistsMs = 0;
  ClockFn m_clock = nullptr;
  void* m_clockContext = nullptr;
  DebugLineFn m_printer = nullptr;
  void* m_printerContext = nullptr;
  bool m_debugPage = false;
  uint32_t m_lastProgressMs = 0xffffffffu;
  uint32_t m_entrantsChanges = 0, m_eventChanges = 0, m_progressions = 0;
  int32_t m_lastProgressedStage = -1;
  KtIAllocPool* m_pool = nullptr;  // the singleton's
};

// The set-up's entrants in order.
struct NetworkRaceSetupIterator {
  const NetworkRaceSetup* setup = nullptr;
  uint32_t index = 0;

  static NetworkRaceSetupIterator begin(const NetworkRaceSetup* s) { return {s, 0}; }
  static NetworkRaceSetupIterator end(const NetworkRaceSetup* s) { return {s, s != nullptr ? s->getEntrantCount() : 0}; }
  void next() { ++index; }
  const NetworkRaceSetupEntrant& get() const { return setup->getEntrant(index); }
  bool notEqual(const NetworkRaceSetupIterator& other) const { return index != other.index; }
};

// The network system's forwards to the singleton (nothing without one).
void networkRaceSetupSelectDriver(uint32_t driver);
void networkRaceSetupSelectPerks(const uint32_t perks[3]);
void networkRaceSetupSetTrackFlags(const uint8_t* flags, uint32_t count);
void networkRaceSetupSetRaceModeFlags(const uint8_t* flags, uint32_t count);
