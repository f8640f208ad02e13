// The standard pop-up layout, for every kind without a look of its own: title and body texts,
// icons, event flags, the licence, the perk limit, the plain, shop, square and large buttons,
// the perks (a static row, a list carousel or one at a time), the middle panel and the spinner.
#pragma once

#include <cstdint>

class OP_Popup;
class UiButtonDefault;
class UiControl;
class UiPopupButton;

class PopupLayoutStandard {
public:
  // Called by op_popup's activation in this order: texts and images, then the buttons (every
  // button of the overlay hidden and unbound before), then perks and panel.
  static void buildContent(OP_Popup& popup);
  static void bindButtons(OP_Popup& popup);
  static void finishLayout(OP_Popup& popup);
  // Every frame while the pop-up is up: roots and buttons on their markers, spinner, perks.
  static void update(OP_Popup& popup, float dt);

  // Binds a request's plain button to a logic button and control: style, price, label, shown,
  // enabled, glint, option and layer.
  static void bindPlainButton(UiButtonDefault& button, UiControl* control, const UiPopupButton& record, int32_t layer);

private:
  static void bindPlainFamily(OP_Popup& popup);
  static void bindShopFamily(OP_Popup& popup);
  static void bindSquareAndLarge(OP_Popup& popup);
  static void layoutPerks(OP_Popup& popup);
  static void layoutPanel(OP_Popup& popup);
  static void placeRoots(OP_Popup& popup);
  static void updateSpinner(OP_Popup& popup);
  static void updatePerks(OP_Popup& popup, float dt);
};
