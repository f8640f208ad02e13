// What the driver pages share: the page ids they move between, the overlays they drive, the
// lead player's profile, the bus and a few value reads.
#pragma once

#include <cstdint>

class OP_DriverPanel;
class OP_DriverPortrait;
class UiControl;
struct GameValueEntry;
struct KtVector4;
struct PlayerProfile;

namespace driver_pages {
constexpr int32_t kLoadingPage = 3;
constexpr int32_t kMainMenuPage = 7;
constexpr int32_t kEventSelectPage = 10;
constexpr int32_t kDriverSelectPage = 14;
constexpr int32_t kDriverSummaryPage = 15;
constexpr int32_t kOutfitPage = 16;
constexpr int32_t kKartPage = 17;
constexpr int32_t kPerksPage = 18;
// Help-button ids.
constexpr int32_t kBackButton = 1;
constexpr int32_t kShopButton = 2;
// Tutorials the driver pages follow: the first perk, the sessions update, the first driver and
// the custom outfit's gem award.
constexpr int32_t kPerkTutorial = 5;
constexpr int32_t kSessionsTutorial = 11;
constexpr int32_t kFirstDriverTutorial = 12;
constexpr int32_t kOutfitTutorial = 13;
// The layer of every driver-page hint.
constexpr int32_t kHintLayer = 10;

OP_DriverPanel* panel();
OP_DriverPortrait* portrait();
// Title, the back and shop help buttons and op_currency on.
void showPageFurniture(const char* titleKey);
// "UiMessageTriggerShop" of that request category, item 0, no flags.
void openShop(int32_t category);
// A tutorial hint between two anchors (null when the anchor control is missing).
void showHint(const char* textKey, const KtVector4* a, const KtVector4* b, uint8_t pointer, int32_t arrow);
// Node n's screen position of a control, null without one.
const KtVector4* anchorOf(UiControl* control, int32_t node);
float readNumber(const GameValueEntry* entry);
// A boolean value, or a number that is not 0; false when missing.
bool readFlag(const GameValueEntry* entry);
const char* readText(const GameValueEntry* entry);
// The viewed (selected) and chosen (committed) drivers of UiCommon, 0 without it.
int32_t viewedDriver();
int32_t chosenDriver();
void setViewedDriver(int32_t driver);
// Writes the save when the save system is there.
void saveProfile();
} // namespace driver_pages
