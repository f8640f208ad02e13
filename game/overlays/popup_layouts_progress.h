// The pop-up layouts about the player's progress, each a panel of its own: out of energy (kinds
// 17 and 18), the retry paid with coins or gems (15, 16), skipping a player level (22) and the
// boss and cup updates (11 boss waiting, 12 boss ready, 13 the last cup's warning). op_popup
// calls buildContent, then bindButtons (every button released before), then update each frame.
#pragma once

#include <cstdint>

class KtSharedString;
class OP_Popup;

class PopupLayoutEnergy {
public:
  static void buildContent(OP_Popup& popup);
  static void bindButtons(OP_Popup& popup);
  // The countdown, the options' places, and the close once the driver has energy again.
  static void update(OP_Popup& popup, float dt);
  // "lng_fe_outofenergy_nextsession" with the time left (mm:ss, or hh:mm:ss from an hour) in its
  // first tag; the countdown tick plays whenever the seconds digit differs from the last one.
  static void formatEnergyCountdown(float secondsLeft, KtSharedString& out);
};

class PopupLayoutRetry {
public:
  static void buildContent(OP_Popup& popup);
  static void bindButtons(OP_Popup& popup);
  static void update(OP_Popup& popup, float dt);

private:
  // The three play-assist markers on their row (kind 16 a row up, at the middle marker).
  static void placeRetryBonuses(OP_Popup& popup);
};

class PopupLayoutSkipLevel {
public:
  static void buildContent(OP_Popup& popup);
  static void bindButtons(OP_Popup& popup);
  // The bar at the kept experience's progress within its level.
  static void update(OP_Popup& popup, float dt);
};

class PopupLayoutBoss {
public:
  static void buildContent(OP_Popup& popup);
  static void bindButtons(OP_Popup& popup);
};
