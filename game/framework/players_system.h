// The players of this device's game: the local players, whose profile lives on the device, and
// the remote players of a network session. The lead local player's profile is the saved game:
// the system is the save section through which the profile reaches the save.
#pragma once

#include "game_services.h"
#include "game_subsystem.h"
#include "player.h"
#include "profile/profile_tables.h"

#include <cstdint>
#include <string>
#include <vector>

class KtUISystem;

class PlayersSystem : public GameSubsystem, public SaveSection {
public:
  static constexpr uint32_t kMaxLocal = 4;
  static constexpr uint32_t kMaxRemote = 12;
  static constexpr uint32_t kMaxPlayers = kMaxLocal + kMaxRemote;
  PlayersSystem();
  ~PlayersSystem() override;
  // The process's players system, null when none exists.
  static PlayersSystem* get();
  // Local player n of the running system; null without the system or that player.
  static Player* findLocalPlayer(uint32_t n) {
    const PlayersSystem* players = get();
    return players != nullptr ? players->getLocalPlayer(n) : nullptr;
  }

  // Reads the profile's tables from the game values and becomes a save section.
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode shutdown() override;
  // Adds the front end's UI event handlers.
  void activate() override;

  // Null when there is none. A player set here stays the caller's (tests).
  Player* getLeadPlayer() const { return m_leadPlayer; }
  void setLeadPlayer(Player* player) { m_leadPlayer = player; }
  // Kind 0 local, 1 remote, with its sections; posts "PLAYERADDED". Null for another kind, and
  // with code 28 when that kind's list is full.
  Player* createPlayer(int32_t kind, uint32_t networkId);
  // A local player made the lead, signed in as user 0, its options handed to device input.
  Player* createLeadPlayer();
  // Player n of allPlayers: posts "PLAYERREMOVED", closes the gaps, clears the lead when it was.
  void removePlayer(uint32_t n);
  void removePlayer(const Player* player);
  // Last first.
  void removeAllPlayers();
  void removeRemotePlayers();
  uint32_t getPlayerCount() const { return m_allCount; }
  uint32_t getLocalPlayerCount() const { return m_localCount; }
  uint32_t getRemotePlayerCount() const { return m_remoteCount; }
  Player* getPlayer(uint32_t n) const { return n < m_allCount ? m_all[n] : nullptr; }
  Player* getLocalPlayer(uint32_t n) const { return n < m_localCount ? m_local[n] : nullptr; }
  Player* findPlayerByNetworkId(uint32_t id) const;
  // The first local player whose input context was made for local input index i, or null.
  Player* findLocalPlayerByInputIndex(int32_t i) const;

  // The save section: the lead player's blocks; nothing without a lead player.
  void save(SaveTreeWriter& writer) override;
  void load(SaveTreeReader& reader) override;
  void countSave() override;

  ProfileTables& tables() { return m_tables; }

  // The platform user service's event: (lead player's user, 4, 2) cancels the online service's
  // running request; every event posts "CONTENTTRIGGERENUMERATE".
  void onUserEvent(int32_t user, int32_t kind, int32_t state);
  // "OnEnterFrontend": viewport 0 shows no entrant, the entrants go, and every local player's
  // experience takes its results snapshot.
  void onEnterFrontend(void* argument);

private:
  KtUISystem* uiSystem() const;
  // "UI.lead_player" for the UI's data bindings while the lead player lives; 22 without one.
  [[nodiscard]] KtErrorCode publishLeadPlayer();
  void withdrawLeadPlayer();
  void listenToUsers(bool listen);
  void handleUiEvents(bool add);
  void onIgnoredUiEvent(void*) {}
  void fillTables();
  // The profile's cup tables from the database's cups, classic and fantasy (empty without one).
  void fillCupTables();
  // The drivers' energy capacities ("EnergySlots") by driver-info row; none without a database.
  void fillDriverTables();
  // The unlock record's row names per category, and the track names the best positions are filed
  // under, from the tables the categories name; the profile tables point at the copies kept here.
  void fillUnlockNames();
  void fillDailyCandidates();
  void post(const char* event, Player* player);

  Player* m_leadPlayer = nullptr;
  Player* m_local[kMaxLocal] = {};
  Player* m_remote[kMaxRemote] = {};
  Player* m_all[kMaxPlayers] = {};
  uint32_t m_localCount = 0, m_remoteCount = 0, m_allCount = 0;
  ProfileTables m_tables;
  struct UnlockRows {
    std::vector<std::string> texts;
    std::vector<const char*> names;  // into texts; null for a row without a name
  };
  UnlockRows m_unlockRows[ProfileTables::kUnlockCategories];
  bool m_saveSection = false;
  bool m_listening = false;
  bool m_uiHandlersAdded = false;
};
