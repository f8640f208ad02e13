// The indices of the pop-up screen's own children in op_popup's child table (the special layouts'
// blocks follow them).
#pragma once

#include <cstdint>

namespace PopupChild {
// Names the slots of OP_Popup's m_children table, so a number here must match the position at
// which that control is stored. Callers pass a name to getChild, which answers null for an index
// outside the table. Callers test for that null, because a screen need not supply the control.
enum Index : uint32_t {
  kBackground = 0, kRootAnim = 1, kRootStd = 2, kRootVip = 3, kRootOffer = 4, kRootUnlock = 5, kRootRetry = 6,
  kRootEnergy = 7, kRootSkip = 8, kRootDlc = 9, kPanelTop = 10, kPanelMiddle = 11, kPanelBottom = 12,
  kPanelWideTop = 13, kPanelWideMiddle = 14, kPanelWideBottom = 15, kPanelTint = 16, kPanelTintWide = 17,
  kMiddleAnim = 18, kMiddleTop = 19, kMiddleBottom = 20, kTopRoot = 21, kTopText = 22, kTopTextWide = 23,
  kMidText = 24, kLowText = 25, kTopSubText = 26, kTopSubTextWide = 27, kLargeSubText = 28, kTopIcon = 29,
  // fillItemRow fills kMidIcon and the four item entries together from one shop record.
  kMidIcon = 30, kItemText = 31, kItemPill = 32, kItemPrice = 33, kItemResourceIcon = 34, kBottomRoot = 35,
  kButtonLongBottom = 36, kButtonLongMiddle = 37, kButtonLongTop = 38, kButtonLongBottomGems = 39,
  kButtonLongMiddleGems = 40, kButtonLongTopGems = 41, kButtonShortMiddle = 42, kButtonShortLeft = 43,
  kButtonShortRight = 44, kButtonShortMiddleGems = 45, kButtonShortLeftGems = 46, kButtonShortRightGems = 47,
  kShopLeftRoot = 48, kShopMiddleRoot = 49, kShopRightRoot = 50, kButtonShopLeft = 51, kButtonShopMiddle = 52,
  // shopCardTapped reads the three shop items in left, middle, right order, and that position is
  // also the index into the request's offerButtons.
  kButtonShopRight = 53, kShopItemLeft = 54, kShopItemMiddle = 55, kShopItemRight = 56, kButtonSquareLeft = 57,
  kButtonSquareRight = 58, kNodeShopButtonLeftBottom = 59, kNodeShopButtonMiddleBottom = 60,
  kNodeShopButtonRightBottom = 61, kNodeShopButtonLeftTop = 62, kNodeShopButtonMiddleTop = 63,
  kNodeShopButtonRightTop = 64, kNodeShopTwoButtonLeftBottom = 65, kNodeShopTwoButtonRightBottom = 66,
  kNodeShopTwoButtonLeftTop = 67, kNodeShopTwoButtonRightTop = 68, kNodeSquareTopLeft = 69,
  kNodeSquareTopRight = 70, kNodeSquareBottomLeft = 71, kNodeSquareBottomRight = 72, kButtonLargeLeft = 73,
  kButtonLargeRight = 74, kPerk01 = 75, kPerk02 = 76, kPerk03 = 77, kPerk04 = 78, kPerk05 = 79, kPerk06 = 80,
  kPerk01Pos = 81, kPerk02Pos = 82, kPerk03Pos = 83, kPerk04Pos = 84, kPerk05Pos = 85, kPerk06Pos = 86,
  // X2n markers serve rows of two perks and X3n markers rows of three; a single perk takes X32. Y1
  // is used only as the first of two rows, while a lone row sits on Y2.
  kPerkText = 87, kPerkPosY1 = 88, kPerkPosY2 = 89, kPerkPosX21 = 90, kPerkPosX22 = 91, kPerkPosX31 = 92,
  kPerkPosX32 = 93, kPerkPosX33 = 94, kSpinner = 95, kSpinnerAlt = 96, kLicence = 97, kEventFlag1 = 98,
  kEventFlag2 = 99, kEventFlag3 = 100, kStringPerkCurrentLeft = 101, kStringPerkCurrentRight = 102,
  kStringPerkMaxLeft = 103, kStringPerkMaxRight = 104, kCarouselRoot = 105, kCarouselTitle = 106,
  kCarouselArrowLeft = 107, kCarouselArrowRight = 108, kSinglePerkIcon = 109, kSinglePerkText = 110,
  kSinglePerkArrowLeft = 111, kSinglePerkArrowRight = 112, kSinglePerkArrowLeftIcon = 113,
  kSinglePerkArrowRightIcon = 114, kSinglePerkTextNum = 115, kSinglePerkTextTotal = 116,
  kSinglePerkTextDivider = 117, kSinglePerkButton = 118, kSinglePerkBackground = 119,
  // The numbering jumps from 119 to 155 here, so the next free number cannot be read off the line
  // above.
  kOfferTextTimer = 155  // the offer layouts' timer, filled by op_popup
};
} // namespace PopupChild
