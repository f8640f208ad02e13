// The pop-up layouts that present an offer in a panel of their own: the VIP details (kind 8),
// the welcome pack (kind 9) and the championship unlock (kind 24). op_popup calls buildContent,
// then bindButtons (every button released before), then the welcome pack's update each frame.
#pragma once

class OP_Popup;

class PopupLayoutVip {
public:
  // The how-to texts only for a player who is not VIP yet.
  static void buildContent(OP_Popup& popup);
  // OK alone for a VIP player; cancel and accept otherwise.
  static void bindButtons(OP_Popup& popup);
};

class PopupLayoutWelcomePack {
public:
  static void buildContent(OP_Popup& popup);
  static void bindButtons(OP_Popup& popup);
  // The timer; the pop-up closes as answered once the offer has run out or its pack is owned.
  static void update(OP_Popup& popup, float dt);
};

class PopupLayoutChampionships {
public:
  static void buildContent(OP_Popup& popup);
  static void bindButtons(OP_Popup& popup);
};
