// Scripted scenarios on top of the program's race: set karts use set power-ups at set times on
// the race's clock, from the green light (a trap bubble, the bubble projectiles, balloons and a
// bottle rocket, a rain cloud, one kind fired by kart 0), kart 0's wet weather at the green light,
// every tank on in a fuel race. They bring on what a race would otherwise reach only by a
// driver's luck.
#pragma once

#include <cstdint>

class GameModule;
class KartSystem;
class PowerupManager;

class KartRaceScenario {
public:
  // Asked for once, before the race (the program's options turn its race on with them).
  // A fuel race: the fuel race system switches on every kart's tank.
  static void enableFuel();
  // Kart 0 uses the wet-weather power-up at the green light, which wets its opponents' roads for
  // the game value "powerups.wet_weather.LifeTime".
  static void enableWetWeather();
  // A second into the race kart 1, a computer driver, drops a trap bubble on the karts following.
  static void enableTrapBubble();
  // A second into the race kart 3 uses a homing bubble, then half a second apart kart 2 a
  // ricochet bubble, kart 1 an energy bubble (set off later) and kart 0 a Bounce.
  static void enableBubbles();
  // Kart 1 leaves a balloon cluster a second into the race; half a second later kart 2 rides a
  // bottle rocket, and after a second kart 3 puts out a safety car.
  static void enableBalloonRocket();
  // Kart 3, at the back of the grid, uses a rain cloud a second into the race: it rains on the leader.
  static void enableRainCloud();
  // Kart 0 uses the power-up of that kind name a second into the race; false for a name no kind has.
  static bool setFiredKind(const char* name);
  // Back to no scenario (tests).
  static void reset();

  // At the race's start, before its power-ups are set up: the fuel race's tanks (nothing burns
  // on the grid, so they are full at the green light).
  void begin(GameModule* game);
  // Each frame from the start: green once the lights have gone, raceTime the race's clock from
  // them. Nothing is used on the grid; after the green light the uses due.
  void update(KartSystem& system, PowerupManager& manager, bool green, float raceTime, float dt);

private:
  void useProjectiles(KartSystem& system, PowerupManager& manager, float time);
  void useBalloonRocket(KartSystem& system, PowerupManager& manager, float time);

  bool m_wetUsed = false;
  bool m_wetRunning = false;
  bool m_bubbleUsed = false;
  bool m_fired = false;
  bool m_rainCloudUsed = false;
  uint8_t m_projectilesUsed = 0;
  uint8_t m_balloonRocketUsed = 0;
};
