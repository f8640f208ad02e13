// The interface of the small per-kart gameplay objects the kart carries by value and calls at
// fixed points of its life, and the members whose behaviour has not landed yet: each keeps the
// base behaviour of its slot (owner set, dropped or kept) so the kart's call order already holds.
#pragma once

#include "framework/message_system.h"

#include <cstdint>

class Kart;

class KartModule {
public:
  KartModule() = default;
  virtual ~KartModule() = default;
  KartModule(const KartModule&) = delete;
  KartModule& operator=(const KartModule&) = delete;

  // Stores the owner.
  virtual void initialise(Kart& owner) { kart = &owner; }
  virtual void reserved0() {}
  virtual void update(float dt) { (void)dt; }
  virtual void reset() {}
  virtual void reserved1() {}
  // Drops the owner: later calls that need it do nothing.
  virtual void shutdown() { kart = nullptr; }

  Kart* kart = nullptr;  // null before initialise and after shutdown
};

// Members that run initialise as "store the owner, then reset".
class KartResettingModule : public KartModule {
public:
  void initialise(Kart& owner) override {
    kart = &owner;
    reset();
  }
};

// The last-place hint of a local player who fell far behind, only in "Gates" races
// (kart_modules.cpp).
class KartTutorialModule : public KartModule {
public:
  // Stores the owner, looks the values up once, and resets for a local player's kart.
  void initialise(Kart& owner) override;
  void reset() override;
  void update(float dt) override;
  // The race started: the hint is allowed only in "Gates" races.
  void start();
  // The process-wide permission of the current race.
  static bool hintAllowed();
  // The kart fired a held power-up (the tutorials count uses).
  void onPowerupUsed() { ++powerupsUsed; }

  bool active = false;
  float lastPlaceHintTime = 0.0f;   // above 0 shown, below 0 hiding, 0 idle
  float lastPlaceCountdown = 0.0f;  // seconds
  uint32_t powerupsUsed = 0;

private:
  void post(int32_t flag) const;
};

// The collision-ghost word: bit 0 puts the kart's boxes in the ghost group 7, bits 1 and 2 the
// kart's reasons (values 3 and 5). It keeps its owner through shutdown (kart_modules.cpp).
class KartGhostFlags : public KartResettingModule {
public:
  // Flags 0 and, with an owner, the boxes back in their groups.
  void reset() override;
  void shutdown() override {}
  // With an owner: bit 0 set ghosts the boxes, a word of 0 restores them, any other word leaves
  // the groups as they are.
  void set(uint32_t word);
  void toggle(uint32_t bits);
  bool isGhosted() const { return (flags & 1u) != 0; }
  bool hasFlags(uint32_t mask) const { return (flags & mask) != 0; }
  bool isGhostedOnly() const { return (flags & 7u) == 1u; }

  uint32_t flags = 0;

private:
  void applyGroups();
};

// The kart's render technique (1 "default", 2 "chrome", 4 "ghost", 0 none applied) on its body
// and the driver's parts; it keeps its owner through shutdown (kart_modules.cpp).
class KartMaterialModule : public KartModule {
public:
  void initialise(Kart& owner) override {
    kart = &owner;
    reset();
  }
  void reset() override { setMode(1); }
  void shutdown() override {}
  // Any mode but 1, 2 and 4 reads back 0 and applies nothing.
  void setMode(int32_t newMode);
  int32_t getMode() const { return mode; }
  // The technique name on the body model and the animation controller's objects (with an owner).
  void applyTechnique(const char* name);

  int32_t mode = 1;
  const char* technique = nullptr;  // the last name applied
};

// Kart-to-kart collisions of the owner become "KART_JOSTLE" and perk event 54, at most once
// every 3 s per opponent (kart_modules.cpp).
class KartJostleModule : public KartModule {
public:
  static constexpr int32_t kSlots = 12;
  KartJostleModule();
  ~KartJostleModule() override;
  // Stores the owner and listens to "KARTTOKARTCOLLISION".
  void initialise(Kart& owner) override;
  void update(float dt) override;
  void reset() override;
  void shutdown() override;
  void onCollision(MessageRecord* record);

  float timers[kSlots] = {};  // per opponent entrant slot; negative while locked

private:
  MessageDelegate m_delegate;
};

