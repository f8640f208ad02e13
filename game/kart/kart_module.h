// The interface of the small per-kart gameplay objects the kart carries by value and calls at
// fixed points of its life, and the members whose behaviour has not landed yet: each keeps the
// base behaviour of its slot (owner set, dropped or kept) so the kart's call order already holds.
#pragma once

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

class KartTutorialModule : public KartModule {};

// The collision-ghost word; it keeps its owner through shutdown.
class KartGhostFlags : public KartResettingModule {
public:
  void reset() override {
    if (kart != nullptr) flags = 0;
  }
  void shutdown() override {}
  // Nothing without an owner.
  void setFlags(uint32_t word) {
    if (kart != nullptr) flags = word;
  }

  uint32_t flags = 0;
};

// The kart's material look (1 default, 2 chrome, 4 ghost); it keeps its owner through shutdown.
class KartMaterialModule : public KartModule {
public:
  void initialise(Kart& owner) override {
    kart = &owner;
    reset();
  }
  void reset() override { setMode(1); }
  void shutdown() override {}
  // Nothing without an owner.
  void setMode(int32_t newMode) {
    if (kart != nullptr) mode = newMode;
  }

  int32_t mode = 1;
};

class KartJostleModule : public KartModule {};

