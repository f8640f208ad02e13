// The sample front end's menu screens: a button per page that leads on, and the panels a frame
// shows where each page stands, as flat pictures in the HUD's colours.
#include "kt_ui_screens_front_end.h"

#include "kt_ui_hud_screens.h"
#include "kt_ui_picture_builder.h"
#include "kt_ui_picture_shapes.h"
#include "kt_ui_screens_pages.h"

#include "base/text/kt_hash.h"

#include <string>

namespace {
constexpr uint32_t kMenusGeneric = 0x0F4F70A5u;
constexpr uint32_t kMenusText = 0x0F52786Fu;
// Node ids and element ids from 6100.
constexpr uint32_t kMenusFirst = 6100;

// A control's picture: its element id, centre (x, y) from the screen's middle in package units
// (a unit is about 0.65 of kova's 4:3 window's width and 1.16 of its height; y up), size and
// colour. A hit box draws nothing and stands where the picture it answers for is drawn (a default
// button's body, in the row's colour, and its label over it).
struct MenuPicture {
  const char* page;     // the page's screen
  const char* type;     // the control's class code
  const char* control;  // the name the page binds (a picture of its own: a name no page binds)
  uint32_t element;
  float x, y, width, height;
  const char* colour;   // a HUD picture colour (a default button's body: a page's own too)
  const char* parent;   // a control of the same page holding this one (null: the screen)
  bool hit;
};

// Screen points on kova's 4:3 window: the main menu's single-player button (0.5, 0.44); cup
// select's classic tile (0.34, 0.5); event select's race button (0.66, 0.73); the play-assist
// page's first list entry (0.34, 0.62) and its race button (0.66, 0.79); a pop-up's single button
// (0.5, 0.64); the main menu's settings (0.37, 0.73) and credits (0.63, 0.73) buttons; the
// control-method chooser's tilt choice (0.5, 0.73) and continue button (0.7, 0.73); the currency
// bar's level panel (0.92, 0.26).

// the currency bar's level panel, under its stars and gems in the top right corner (the help row
// and the title take the top left; the daily spinner stands left of it on the play-assist page)
constexpr float kPlayerX = 0.64f, kPlayerY = 0.21f;
constexpr MenuPicture kMenuPictures[] = {
    {"mp_fe_main_menu", "CBTB", "single_player_button", 6100, 0.0f, 0.05f, 0.36f, 0.16f, "clear", nullptr, true},
    {"mp_fe_main_menu", "CANB", "single_player_button_anim", 6101, 0.0f, 0.05f, 0.36f, 0.16f, "panel", nullptr, false},
    {"mp_cup_select", "CCSC", "cup_classic", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_cup_select", "CTBS", "hitbox", 6120, -0.25f, 0.0f, 0.3f, 0.4f, "clear", "cup_classic", true},
    {"mp_cup_select", "CTBS", "background_classic", 6121, -0.25f, 0.0f, 0.3f, 0.4f, "gauge", "cup_classic", false},
    {"mp_cup_select", "CCSC", "cup_fantasy", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_cup_select", "CTBS", "hitbox", 6122, 0.25f, 0.0f, 0.3f, 0.4f, "clear", "cup_fantasy", true},
    {"mp_cup_select", "CTBS", "background_fantasy", 6123, 0.25f, 0.0f, 0.3f, 0.4f, "amber", "cup_fantasy", false},
    {"op_globe", "CTBS", "position", 6130, -0.22f, 0.0f, 0.5f, 0.4f, "globe", nullptr, false},
    {"op_globe", "CGBN", "pos_des", 6131, -0.3f, 0.1f, 0.1f, 0.12f, "clear", nullptr, false},
    {"op_globe", "CGBN", "pos_out", 6132, -0.14f, -0.1f, 0.1f, 0.12f, "clear", nullptr, false},
    {"mp_fe_event_select", "CESN", "event_tag[0]", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_fe_event_select", "CANB", "anim", 6133, -0.3f, 0.1f, 0.08f, 0.1f, "pause", "event_tag[0]", false},
    {"mp_fe_event_select", "CTBS", "icon", 6134, -0.3f, 0.1f, 0.1f, 0.12f, "clear", "event_tag[0]", true},
    {"mp_fe_event_select", "CESN", "event_tag[1]", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_fe_event_select", "CANB", "anim", 6135, -0.14f, -0.1f, 0.08f, 0.1f, "pause", "event_tag[1]", false},
    {"mp_fe_event_select", "CTBS", "icon", 6136, -0.14f, -0.1f, 0.1f, 0.12f, "clear", "event_tag[1]", true},
    {"mp_fe_event_select", "CANB", "event_info", 6140, 0.25f, 0.0f, 0.36f, 0.5f, "icon", nullptr, false},
    {"mp_fe_event_select", "CBTD", "select_button", 6141, 0.25f, -0.2f, 0.2f, 0.1f, "head", nullptr, true},
    {"op_popup", "CTBS", "unlock_panel_mid", 6170, 0.0f, 0.0f, 0.5f, 0.4f, "white", nullptr, false},
    {"op_popup", "CBTD", "unlock_button_select", 6171, 0.0f, -0.12f, 0.3f, 0.1f, "dot", nullptr, true},
    // the boss the unlock pop-up names, right of its "vs": a drawn head in a helmet
    {"op_popup", "CTBS", "unlock_panel_driver", 6182, 0.1f, -0.015f, 0.1f, 0.075f, "portrait", nullptr, false},
    {"op_popup", "CTBS", "energy_panel_mid", 6172, 0.0f, 0.0f, 0.62f, 0.4f, "white", nullptr, false},
    {"op_popup", "CBTD", "energy_button_cancel", 6173, 0.0f, -0.12f, 0.3f, 0.1f, "grey", nullptr, true},
    {"op_popup", "CBTD", "energy_option1_panel", 6174, -0.2f, -0.01f, 0.19f, 0.09f, "dot", nullptr, true},
    {"mp_fe_buy_modifiers", "CANB", "transition_anim_slots", 6160, 0.0f, 0.25f, 0.7f, 0.16f, "panel", nullptr, false},
    // the assists' list down the left, one row an assist the sample data holds (the page's other
    // three rows are not drawn): the row's panel (the button's handle, which shows with it), its
    // icon at the left, its name (a label) in the middle and its price at the right, a star after
    // the figure (or "-" or the free text alone)
    {"mp_fe_buy_modifiers", "CPAL", "play_assist_list_button[0]", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_fe_buy_modifiers", "CTBS", "button_handle", 6162, -0.29f, -0.10f, 0.52f, 0.1f, "amber", "play_assist_list_button[0]", false},
    {"mp_fe_buy_modifiers", "CTBS", "icon", 6245, -0.52f, -0.10f, 0.05f, 0.0375f, "dot", "play_assist_list_button[0]", false},
    {"mp_fe_buy_modifiers", "CTBS", "play_assist_list_button_hitbox[0]", 6161, -0.29f, -0.10f, 0.52f, 0.1f, "clear", nullptr, true},
    {"mp_fe_buy_modifiers", "CPAC", "play_assist_list_cost[0]", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_fe_buy_modifiers", "CSTB", "cost_text", 6246, -0.125f, -0.10f, 0.08f, 0.03f, nullptr, "play_assist_list_cost[0]", false},
    {"mp_fe_buy_modifiers", "CSTB", "free_text", 6247, -0.11f, -0.10f, 0.1f, 0.026f, nullptr, "play_assist_list_cost[0]", false},
    {"mp_fe_buy_modifiers", "CTBS", "star_icon", 6248, -0.07f, -0.10f, 0.03f, 0.0225f, "star", "play_assist_list_cost[0]", false},
    {"mp_fe_buy_modifiers", "CPAL", "play_assist_list_button[1]", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_fe_buy_modifiers", "CTBS", "button_handle", 6250, -0.29f, -0.22f, 0.52f, 0.1f, "amber", "play_assist_list_button[1]", false},
    {"mp_fe_buy_modifiers", "CTBS", "icon", 6251, -0.52f, -0.22f, 0.05f, 0.0375f, "dot", "play_assist_list_button[1]", false},
    {"mp_fe_buy_modifiers", "CTBS", "play_assist_list_button_hitbox[1]", 6249, -0.29f, -0.22f, 0.52f, 0.1f, "clear", nullptr, true},
    {"mp_fe_buy_modifiers", "CPAC", "play_assist_list_cost[1]", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_fe_buy_modifiers", "CSTB", "cost_text", 6252, -0.125f, -0.22f, 0.08f, 0.03f, nullptr, "play_assist_list_cost[1]", false},
    {"mp_fe_buy_modifiers", "CSTB", "free_text", 6253, -0.11f, -0.22f, 0.1f, 0.026f, nullptr, "play_assist_list_cost[1]", false},
    {"mp_fe_buy_modifiers", "CTBS", "star_icon", 6254, -0.07f, -0.22f, 0.03f, 0.0225f, "star", "play_assist_list_cost[1]", false},
    {"mp_fe_buy_modifiers", "CPAL", "play_assist_list_button[2]", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_fe_buy_modifiers", "CTBS", "button_handle", 6256, -0.29f, -0.34f, 0.52f, 0.1f, "amber", "play_assist_list_button[2]", false},
    {"mp_fe_buy_modifiers", "CTBS", "icon", 6257, -0.52f, -0.34f, 0.05f, 0.0375f, "dot", "play_assist_list_button[2]", false},
    {"mp_fe_buy_modifiers", "CTBS", "play_assist_list_button_hitbox[2]", 6255, -0.29f, -0.34f, 0.52f, 0.1f, "clear", nullptr, true},
    {"mp_fe_buy_modifiers", "CPAC", "play_assist_list_cost[2]", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_fe_buy_modifiers", "CSTB", "cost_text", 6258, -0.125f, -0.34f, 0.08f, 0.03f, nullptr, "play_assist_list_cost[2]", false},
    {"mp_fe_buy_modifiers", "CSTB", "free_text", 6259, -0.11f, -0.34f, 0.1f, 0.026f, nullptr, "play_assist_list_cost[2]", false},
    {"mp_fe_buy_modifiers", "CTBS", "star_icon", 6260, -0.07f, -0.34f, 0.03f, 0.0225f, "star", "play_assist_list_cost[2]", false},
    {"mp_fe_buy_modifiers", "CBTD", "race_button", 6163, 0.25f, -0.25f, 0.2f, 0.1f, "head", nullptr, true},
    // the three slots on the bar: each one's icon shows only while an assist fills it
    {"mp_fe_buy_modifiers", "CBPA", "play_assist_slot_button[0]", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_fe_buy_modifiers", "CTBS", "icon", 6165, -0.2f, 0.25f, 0.1f, 0.08f, "dot", "play_assist_slot_button[0]", false},
    {"mp_fe_buy_modifiers", "CBPA", "play_assist_slot_button[1]", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_fe_buy_modifiers", "CTBS", "icon", 6166, 0.0f, 0.25f, 0.1f, 0.08f, "dot", "play_assist_slot_button[1]", false},
    {"mp_fe_buy_modifiers", "CBPA", "play_assist_slot_button[2]", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"mp_fe_buy_modifiers", "CTBS", "icon", 6167, 0.2f, 0.25f, 0.1f, 0.08f, "dot", "play_assist_slot_button[2]", false},
    // the daily spinner's landed icon, beside the bar
    {"mp_fe_buy_modifiers", "CTBS", "random_slot_icon[0]", 6168, 0.45f, 0.25f, 0.1f, 0.1f, "gauge", nullptr, false},
    // the spinner's frame round it: a tap there shows a player who is not a VIP what VIP gives
    {"mp_fe_buy_modifiers", "CTBS", "random_slot_frame", 6213, 0.45f, 0.25f, 0.1f, 0.1f, "clear", nullptr, true},
    // a one-button pop-up's answer (acknowledge)
    {"op_popup", "CBTD", "button_short_middle", 6175, 0.0f, -0.12f, 0.3f, 0.1f, "dot", nullptr, true},
    {"mp_fe_main_menu", "CBTB", "settings_button", 6102, -0.2f, -0.2f, 0.2f, 0.1f, "clear", nullptr, true},
    {"mp_fe_main_menu", "CANB", "settings_button_anim", 6103, -0.2f, -0.2f, 0.2f, 0.1f, "amber", nullptr, false},
    {"mp_fe_main_menu", "CBTB", "credits_button", 6104, 0.2f, -0.2f, 0.2f, 0.1f, "clear", nullptr, true},
    {"mp_fe_main_menu", "CANB", "credits_button_anim", 6105, 0.2f, -0.2f, 0.2f, 0.1f, "pause", nullptr, false},
    // the control-method chooser, right of the starting grid's card (which the race shows beside
    // it): its question on a bubble, the tilt choice (its background and label the button's own,
    // so the page's text reaches them) and the continue button
    {"op_image_tutorial", "CTBS", "top_tutorial_bubble", 6241, 0.15f, 0.08f, 0.5f, 0.14f, "bar", nullptr, false},
    {"op_image_tutorial", "CBTC", "button_controls_tilt", 6176, 0.0f, -0.2f, 0.2f, 0.1f, "clear", nullptr, true},
    {"op_image_tutorial", "CTBS", "background", 6242, 0.0f, -0.2f, 0.2f, 0.1f, "amber", "button_controls_tilt", false},
    {"op_image_tutorial", "CSTB", "text", 6243, 0.0f, -0.2f, 0.18f, 0.035f, nullptr, "button_controls_tilt", false},
    {"op_image_tutorial", "CBTD", "button_continue", 6177, 0.3f, -0.2f, 0.2f, 0.1f, "head", nullptr, true},
    // a hint stage's line and the line asking for a tap, on a bubble under its picture
    {"op_image_tutorial", "CTBS", "bottom_tutorial_bubble", 6244, 0.0f, -0.2f, 0.62f, 0.13f, "bar", nullptr, false},
    // a hint stage's picture, over the screen's middle (white: the picture's own colour shows)
    {"op_image_tutorial", "CTXB", "tutorial_image", 6178, 0.0f, 0.05f, 0.5f, 0.36f, "white", nullptr, false},
    // a two-button pop-up's answers (the equip offer after a purchase: no thanks, equip)
    {"op_popup", "CBTD", "button_short_left", 6179, -0.1f, -0.12f, 0.18f, 0.1f, "grey", nullptr, true},
    {"op_popup", "CBTD", "button_short_right", 6180, 0.1f, -0.12f, 0.18f, 0.1f, "dot", nullptr, true},
    // the standard pop-up's panel (its title and body over it)
    {"op_popup", "CTBS", "panel_middle", 6181, 0.0f, 0.0f, 0.5f, 0.4f, "white", nullptr, false},
    // the energy pop-up's short panel (no practise) and its three ways on, a row under its texts
    {"op_popup", "CTBS", "energy_panel_mid_short", 6183, 0.0f, 0.0f, 0.62f, 0.4f, "white", nullptr, false},
    {"op_popup", "CBTD", "energy_option2_panel", 6184, 0.0f, -0.01f, 0.19f, 0.09f, "dot", nullptr, true},
    {"op_popup", "CBTD", "energy_option3_panel", 6185, 0.2f, -0.01f, 0.19f, 0.09f, "dot", nullptr, true},
    // the VIP details: a crown top left, three perks side by side, how to join under them, the answers at the foot
    {"op_popup", "CTBS", "vip_panel", 6186, 0.0f, 0.0f, 0.86f, 0.62f, "white", nullptr, false},
    {"op_popup", "CTBS", "vip_panel_badge", 6187, -0.385f, 0.27f, 0.06f, 0.045f, "crown_on", nullptr, false},
    {"op_popup", "CBTD", "vip_button_cancel", 6188, -0.15f, -0.23f, 0.24f, 0.09f, "grey", nullptr, true},
    {"op_popup", "CBTD", "vip_button_accept", 6189, 0.15f, -0.23f, 0.24f, 0.09f, "dot", nullptr, true},
    {"op_popup", "CBTD", "vip_button_ok", 6190, 0.0f, -0.23f, 0.24f, 0.09f, "dot", nullptr, true},
    // the welcome pack: title and timer, three items, the prices, a sticker top right
    {"op_popup", "CTBS", "offer_panel", 6191, 0.0f, 0.0f, 0.86f, 0.62f, "white", nullptr, false},
    {"op_popup", "CTBS", "offer_sticker", 6192, 0.33f, 0.265f, 0.16f, 0.06f, "pause", nullptr, false},
    {"op_popup", "CBTD", "offer_button_cancel", 6193, -0.15f, -0.23f, 0.24f, 0.09f, "grey", nullptr, true},
    {"op_popup", "CBTD", "offer_button_accept", 6194, 0.15f, -0.23f, 0.24f, 0.09f, "dot", nullptr, true},
    // the retry offer: the title, the three assist slots, a sticker for a reduced or free retry
    {"op_popup", "CTBS", "retry_panel_mid", 6195, 0.0f, 0.0f, 0.5f, 0.4f, "white", nullptr, false},
    {"op_popup", "CTBS", "retry_bonus_1_frame", 6196, -0.1f, 0.045f, 0.07f, 0.07f, "gauge", nullptr, false},
    {"op_popup", "CTBS", "retry_bonus_2_frame", 6197, 0.0f, 0.045f, 0.07f, 0.07f, "gauge", nullptr, false},
    {"op_popup", "CTBS", "retry_bonus_3_frame", 6198, 0.1f, 0.045f, 0.07f, 0.07f, "gauge", nullptr, false},
    {"op_popup", "CTBS", "retry_sticker_reduced_icon", 6199, 0.19f, 0.205f, 0.14f, 0.05f, "pause", nullptr, false},
    {"op_popup", "CTBS", "retry_sticker_free_icon", 6200, 0.19f, 0.205f, 0.14f, 0.05f, "pause", nullptr, false},
    {"op_popup", "CBTD", "retry_button_cancel", 6201, -0.1f, -0.12f, 0.18f, 0.1f, "grey", nullptr, true},
    {"op_popup", "CBTD", "retry_button_select", 6202, 0.1f, -0.12f, 0.18f, 0.1f, "dot", nullptr, true},
    // skipping a level: the title, the level in hand over its progress bar
    {"op_popup", "CTBS", "skip_panel_mid", 6203, 0.0f, 0.0f, 0.5f, 0.4f, "white", nullptr, false},
    {"op_popup", "CTBS", "skip_level_bar_outer", 6204, 0.0f, 0.045f, 0.36f, 0.025f, "grey", nullptr, false},
    {"op_popup", "CBTD", "skip_button_cancel", 6205, -0.1f, -0.12f, 0.18f, 0.1f, "grey", nullptr, true},
    {"op_popup", "CBTD", "skip_button_skip", 6206, 0.1f, -0.12f, 0.18f, 0.1f, "dot", nullptr, true},
    // the championships offer: title, two lines, how to enter, the answers, its two legends either side
    {"op_popup", "CTBS", "dlc_panel", 6207, 0.0f, 0.0f, 0.86f, 0.44f, "white", nullptr, false},
    {"op_popup", "CBTD", "dlc_button_left", 6208, -0.12f, -0.14f, 0.2f, 0.1f, "grey", nullptr, true},
    {"op_popup", "CBTD", "dlc_button_right", 6209, 0.12f, -0.14f, 0.2f, 0.1f, "dot", nullptr, true},
    // the currency bar's energy, top right: the driver's helmet on green (the overlay shows it while
    // the driver tutorial is due or once a driver is won); a tap asks for more
    {"op_currency", "CCRE", "energy_bar", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"op_currency", "CTBS", "hitbox", 6210, 0.45f, 0.37f, 0.14f, 0.07f, "clear", "energy_bar", true},
    {"op_currency", "CTBS", "background", 6211, 0.45f, 0.37f, 0.14f, 0.07f, "head", "energy_bar", false},
    {"op_currency", "CTBS", "icon", 6212, 0.41f, 0.37f, 0.05f, 0.037f, "helmet", "energy_bar", false},
    // the player's level panel: a tap offers to skip the level
    {"op_currency", "CTBS", "player_root", 6214, kPlayerX, kPlayerY, 0.16f, 0.07f, "clear", nullptr, true},
    {"op_currency", "CTBS", "player_background", 6215, kPlayerX, kPlayerY, 0.16f, 0.07f, "amber", nullptr, false},
    {"op_currency", "CTBS", "player_background_dlc", 6216, kPlayerX, kPlayerY, 0.16f, 0.07f, "pause", nullptr, false},
    // the skip-level pop-up's badges under its bar: the level in hand and the one a skip gives
    {"op_popup", "CPLC", "skip_level_current", 0, -0.11f, -0.018f, 0.14f, 0.05f, "dot", nullptr, false},
    {"op_popup", "CPLC", "skip_level_next", 0, 0.11f, -0.018f, 0.14f, 0.05f, "dot", nullptr, false},
    // the stars and gems in the top right corner, right of the energy: the icon left of the
    // count (a text row: its height is the text's); a tap opens the shop
    {"op_currency", "CCRE", "stars_bar", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"op_currency", "CTBS", "hitbox", 6217, 0.64f, 0.37f, 0.2f, 0.06f, "clear", "stars_bar", true},
    {"op_currency", "CTBS", "background", 6218, 0.64f, 0.37f, 0.2f, 0.06f, "white", "stars_bar", false},
    {"op_currency", "CTBS", "icon", 6219, 0.575f, 0.37f, 0.055f, 0.041f, "star", "stars_bar", false},
    {"op_currency", "CSTB", "count", 6220, 0.665f, 0.37f, 0.13f, 0.03f, nullptr, "stars_bar", false},
    {"op_currency", "CCRE", "gems_bar", 0, 0, 0, 0, 0, nullptr, nullptr, false},
    {"op_currency", "CTBS", "hitbox", 6221, 0.64f, 0.29f, 0.2f, 0.06f, "clear", "gems_bar", true},
    {"op_currency", "CTBS", "background", 6222, 0.64f, 0.29f, 0.2f, 0.06f, "white", "gems_bar", false},
    {"op_currency", "CTBS", "icon", 6223, 0.575f, 0.29f, 0.055f, 0.041f, "gem", "gems_bar", false},
    {"op_currency", "CSTB", "count", 6224, 0.665f, 0.29f, 0.13f, 0.03f, nullptr, "gems_bar", false},
    // the VIP crown under the level panel, gold for a VIP: a tap shows what VIP gives
    {"op_currency", "CTBS", "vip_root", 6225, 0.64f, 0.135f, 0.07f, 0.052f, "clear", nullptr, true},
    {"op_currency", "CTBS", "vip_off", 6226, 0.64f, 0.135f, 0.07f, 0.052f, "crown_off", nullptr, false},
    {"op_currency", "CTBS", "vip_on", 6227, 0.64f, 0.135f, 0.07f, 0.052f, "crown_on", nullptr, false},
    // the championships' legends either side of its texts, the welcome pack's outfit left of its prices
    {"op_popup", "CTBS", "dlc_panel_driver1", 6228, -0.355f, 0.03f, 0.14f, 0.14f, "driver_cow", nullptr, false},
    {"op_popup", "CTBS", "dlc_panel_driver2", 6229, 0.355f, 0.03f, 0.14f, 0.14f, "driver_alien", nullptr, false},
    {"op_popup", "CTBS", "offer_panel_image", 6230, -0.32f, -0.11f, 0.14f, 0.14f, "driver_offer", nullptr, false},
    // over the energy pop-up's ways on: practise, another driver, more sessions (the driver's
    // helmet and the gems they cost)
    {"op_popup", "CTBS", "energy_option1_icon", 6231, -0.2f, 0.062f, 0.054f, 0.04f, "flag", nullptr, false},
    {"op_popup", "CTBS", "energy_option2_icon", 6232, 0.0f, 0.062f, 0.054f, 0.04f, "swap", nullptr, false},
    {"op_popup", "CTBS", "energy_option3_icon", 6233, 0.17f, 0.062f, 0.054f, 0.04f, "helmet", nullptr, false},
    {"op_popup", "CTBS", "energy_option3_gem_icon", 6234, 0.23f, 0.062f, 0.054f, 0.04f, "gem", nullptr, false},
    // the skip-level pop-up's pips, the stars along its bar (as many as the level has)
    {"op_popup", "CTBS", "skip_level_pip1_star", 6235, -0.15f, 0.045f, 0.034f, 0.025f, "star", nullptr, false},
    {"op_popup", "CTBS", "skip_level_pip2_star", 6236, -0.09f, 0.045f, 0.034f, 0.025f, "star", nullptr, false},
    {"op_popup", "CTBS", "skip_level_pip3_star", 6237, -0.03f, 0.045f, 0.034f, 0.025f, "star", nullptr, false},
    {"op_popup", "CTBS", "skip_level_pip4_star", 6238, 0.03f, 0.045f, 0.034f, 0.025f, "star", nullptr, false},
    {"op_popup", "CTBS", "skip_level_pip5_star", 6239, 0.09f, 0.045f, 0.034f, 0.025f, "star", nullptr, false},
    {"op_popup", "CTBS", "skip_level_pip6_star", 6240, 0.15f, 0.045f, 0.034f, 0.025f, "star", nullptr, false},
};
using kt_menu_screens::kPanelX;
using kt_menu_screens::kPanelY;
constexpr uint32_t kMenuPictureCount = sizeof(kMenuPictures) / sizeof(kMenuPictures[0]);
constexpr const char* kMenuPages[] = {"mp_fe_main_menu", "mp_cup_select", "op_globe", "mp_fe_event_select", "op_popup",
                                     "mp_fe_buy_modifiers", "op_image_tutorial", "op_currency"};
// An event pin's parts besides its picture and icon: the pin stays hidden unless all are there.
constexpr const char* kPinParts[] = {"sparkles", "event_text", "time_text", "lock", "head", "gloss", "ring", "tick", "tick_icon",
                                     "star1_root", "star2_root", "star3_root", "star1_icon", "star2_icon", "star3_icon",
                                     "star1_flash", "star2_flash", "star3_flash", "star1_flash_icon", "star2_flash_icon",
                                     "star3_flash_icon", "star1_flash2", "star2_flash2", "star3_flash2", "star1_flash2_icon",
                                     "star2_flash2_icon", "star3_flash2_icon"};
// The globe's pins by the country of their events' tracks (the sample's two).
struct GlobePin {
  const char* control;
  const char* country;
};
constexpr GlobePin kGlobePins[] = {{"pos_des", "France"}, {"pos_out", "Canada"}};
// A pin's number and its daily countdown: texts over its icon and under it, drawn through
// element kPinTextFirst + 2 pin (+ 1 for the countdown); the page fills and shows them.
constexpr uint32_t kPinTextFirst = 9540;
constexpr float kPinTimeBelow = 0.08f;
// A boss pin's head (the page shows it for the boss's race only): a drawn head over its icon's
// top, element kPinHeadFirst + pin.
constexpr uint32_t kPinHeadFirst = 9550;
constexpr float kPinHeadAbove = 0.07f, kPinHeadWidth = 0.08f, kPinHeadHeight = 0.06f;

using kt_menu_screens::same;

// The buttons' and tiles' labels: a label node of the page's screen (the localised text of its
// key, shown and hidden with the screen) and the text it draws through, centred on (x, y).
struct MenuLabel {
  const char* page;
  const char* key;
  float x, y;
};
constexpr MenuLabel kMenuLabels[] = {{"mp_fe_main_menu", "lng_fe_singleplayer", 0.0f, 0.05f},
                                     {"mp_fe_main_menu", "lng_fe_settings", -0.2f, -0.2f},
                                     {"mp_fe_main_menu", "lng_fe_credits", 0.2f, -0.2f},
                                     {"mp_cup_select", "lng_cup_classic", -0.25f, 0.0f},
                                     {"mp_cup_select", "lng_cup_fantasy", 0.25f, 0.0f},
                                     // the play-assist rows' names, between the icon and the price
                                     {"mp_fe_buy_modifiers", "lng_assist_0", -0.33f, -0.1f},
                                     {"mp_fe_buy_modifiers", "lng_assist_1", -0.33f, -0.22f},
                                     {"mp_fe_buy_modifiers", "lng_assist_2", -0.33f, -0.34f}};
constexpr uint32_t kLabelFirst = 9500;  // node and element ids of the labels (no other screen uses 9500s)
// The game's name on the backdrop's logo while the main menu shows (the boot page has its own
// title there): a label node without a key shows the group with its screen, and the line in it
// keeps its text. A name, not a language text, as the boot page's title is.
constexpr uint32_t kLogoName = 9520;  // node and element
constexpr float kLogoNameY = 0.37f;   // the logo's middle

// Texts the pages fill: the unlock pop-up's (the cup and boss pop-ups) and the standard pop-up's
// over their white panels, and the event card's over its panel (in the card's group, so they
// leave with it). A text is centred on x, its first line's foot at y; a body is wrapped in the
// panel's width.
struct PopupText {
  const char* page;
  const char* control;
  float x, y, height;
  bool wrapped;
  float width = 0.0f;  // its box (0: the pop-up panel's or the card's)
};
constexpr PopupText kPopupTexts[] = {{"op_popup", "unlock_text_title", 0.0f, 0.14f, 0.04f, false},
                                     {"op_popup", "unlock_text_body1", 0.0f, 0.08f, 0.026f, true},
                                     {"op_popup", "unlock_text_body2", 0.0f, 0.08f, 0.026f, true},
                                     {"op_popup", "unlock_text_versus", 0.0f, -0.03f, 0.03f, false},
                                     {"mp_fe_event_select", "info_text", 0.25f, 0.19f, 0.036f, false},
                                     {"mp_fe_event_select", "track_text", 0.25f, 0.12f, 0.03f, false},
                                     {"mp_fe_event_select", "special_panel_mode_text", 0.25f, 0.06f, 0.03f, false},
                                     {"mp_fe_event_select", "special_panel_event_text", 0.25f, 0.0f, 0.03f, false},
                                     {"mp_fe_event_select", "special_panel_star_text", 0.25f, -0.06f, 0.03f, false},
                                     {"mp_fe_event_select", "special_panel_unlock_text", 0.25f, -0.12f, 0.026f, false},
                                     {"op_popup", "top_text", 0.0f, 0.14f, 0.04f, false},
                                     {"op_popup", "top_sub_text", 0.0f, 0.08f, 0.026f, true},
                                     {"op_popup", "energy_text_title", 0.0f, 0.14f, 0.04f, false},
                                     {"op_popup", "energy_text_body", 0.0f, 0.09f, 0.026f, false},
                                     {"op_popup", "vip_text_header1", -0.28f, 0.23f, 0.032f, false, 0.25f},
                                     {"op_popup", "vip_text_header2", 0.0f, 0.23f, 0.032f, false, 0.25f},
                                     {"op_popup", "vip_text_header3", 0.28f, 0.23f, 0.032f, false, 0.25f},
                                     {"op_popup", "vip_text_body1", -0.28f, 0.18f, 0.024f, true, 0.25f},
                                     {"op_popup", "vip_text_body2", 0.0f, 0.18f, 0.024f, true, 0.25f},
                                     {"op_popup", "vip_text_body3", 0.28f, 0.18f, 0.024f, true, 0.25f},
                                     {"op_popup", "vip_text_xp", 0.0f, 0.07f, 0.03f, false, 0.25f},
                                     {"op_popup", "vip_text_how_header", 0.0f, -0.03f, 0.032f, false, 0.7f},
                                     {"op_popup", "vip_text_how_body", 0.0f, -0.08f, 0.024f, true, 0.7f},
                                     {"op_popup", "offer_text_title", 0.0f, 0.245f, 0.04f, false, 0.5f},
                                     {"op_popup", "offer_text_timer", 0.0f, 0.19f, 0.024f, false, 0.5f},
                                     {"op_popup", "offer_text_header1", -0.28f, 0.12f, 0.03f, false, 0.25f},
                                     {"op_popup", "offer_text_header2", 0.0f, 0.12f, 0.03f, false, 0.25f},
                                     {"op_popup", "offer_text_header3", 0.28f, 0.12f, 0.03f, false, 0.25f},
                                     {"op_popup", "offer_text_body1", -0.28f, 0.07f, 0.024f, true, 0.25f},
                                     {"op_popup", "offer_text_body2", 0.0f, 0.07f, 0.024f, true, 0.25f},
                                     {"op_popup", "offer_text_body3", 0.28f, 0.07f, 0.024f, true, 0.25f},
                                     {"op_popup", "offer_text_coins_free", 0.28f, 0.16f, 0.024f, false, 0.25f},
                                     {"op_popup", "offer_text_was", -0.12f, -0.06f, 0.026f, false, 0.16f},
                                     {"op_popup", "offer_text_now", 0.12f, -0.06f, 0.026f, false, 0.16f},
                                     {"op_popup", "offer_text_was_price", -0.12f, -0.11f, 0.032f, false, 0.16f},
                                     {"op_popup", "offer_text_now_price", 0.12f, -0.11f, 0.032f, false, 0.16f},
                                     {"op_popup", "offer_text_currency", 0.22f, -0.11f, 0.032f, false, 0.08f},
                                     {"op_popup", "offer_text_sticker_large", 0.33f, 0.255f, 0.03f, false, 0.15f},
                                     {"op_popup", "offer_text_sticker_small", 0.33f, 0.255f, 0.024f, false, 0.15f},
                                     {"op_popup", "retry_title", 0.0f, 0.14f, 0.04f, false, 0.3f},
                                     {"op_popup", "retry_offer_text", -0.06f, -0.05f, 0.026f, false, 0.12f},
                                     {"op_popup", "retry_offer_text_price", 0.06f, -0.05f, 0.026f, false, 0.12f},
                                     {"op_popup", "retry_sticker_reduced_large", 0.19f, 0.195f, 0.026f, false, 0.13f},
                                     {"op_popup", "retry_sticker_reduced_small", 0.19f, 0.195f, 0.02f, false, 0.13f},
                                     {"op_popup", "retry_sticker_free_large", 0.19f, 0.195f, 0.026f, false, 0.13f},
                                     {"op_popup", "retry_sticker_free_small", 0.19f, 0.195f, 0.02f, false, 0.13f},
                                     {"op_popup", "skip_text_body", 0.0f, 0.14f, 0.04f, false},
                                     {"op_popup", "skip_text_current", 0.0f, 0.08f, 0.026f, false},
                                     {"op_popup", "dlc_text_title", 0.0f, 0.16f, 0.04f, false, 0.56f},
                                     {"op_popup", "dlc_text_body1", 0.0f, 0.1f, 0.026f, true, 0.56f},
                                     {"op_popup", "dlc_text_body2", 0.0f, 0.05f, 0.026f, true, 0.56f},
                                     {"op_popup", "dlc_text_body2_long", 0.0f, 0.05f, 0.022f, true, 0.56f},
                                     {"op_popup", "dlc_text_unlock", 0.0f, -0.02f, 0.026f, false, 0.56f},
                                     {"op_popup", "dlc_text_unlock_long", 0.0f, -0.02f, 0.022f, true, 0.56f},
                                     // the chooser's question on its bubble; a hint's line under its picture and the
                                     // line that asks for a tap under that
                                     {"op_image_tutorial", "top_tutorial_text", 0.15f, 0.065f, 0.04f, false, 0.46f},
                                     {"op_image_tutorial", "bottom_tutorial_text", 0.0f, -0.18f, 0.035f, true, 0.6f},
                                     {"op_image_tutorial", "continue_text", 0.0f, -0.26f, 0.026f, false, 0.4f},
                                     // the play-assist page's heading (or the chosen assist's description)
                                     // between the slots' bar and the list, the total over the race button
                                     {"mp_fe_buy_modifiers", "select_bonuses", -0.05f, 0.07f, 0.045f, false, 0.8f},
                                     {"mp_fe_buy_modifiers", "description", -0.05f, 0.07f, 0.035f, false, 0.8f},
                                     {"mp_fe_buy_modifiers", "total_cost_text", 0.19f, -0.12f, 0.035f, false, 0.14f},
                                     {"mp_fe_buy_modifiers", "total_cost_value", 0.31f, -0.12f, 0.035f, false, 0.12f},
                                     {"mp_fe_buy_modifiers", "total_cost_value_over", 0.31f, -0.12f, 0.035f, false, 0.12f},
                                     // cup select's title, over its two tiles
                                     {"mp_cup_select", "title", 0.0f, 0.27f, 0.05f, false, 0.8f},
                                     // the currency bar's level panel: the level (plain or fantasy) over the class
                                     {"op_currency", "player_level", kPlayerX, kPlayerY + 0.003f, 0.03f, false, 0.15f},
                                     {"op_currency", "player_level_dlc", kPlayerX, kPlayerY + 0.003f, 0.03f, false, 0.15f},
                                     {"op_currency", "player_cc", kPlayerX, kPlayerY - 0.027f, 0.022f, false, 0.15f}};
constexpr uint32_t kPopupTextCount = sizeof(kPopupTexts) / sizeof(kPopupTexts[0]);
// A clamped line wider than its box is squeezed into it: a box under a word's width draws the
// text as a thin column of glyphs.
constexpr bool popupBoxesHoldAWord() {
  for (const PopupText& t : kPopupTexts)
    if (t.width != 0.0f && t.width < 2.0f * t.height) return false;
  return true;
}
static_assert(popupBoxesHoldAWord(), "a text's box is too narrow for a word");
// past the default buttons' parts
constexpr uint32_t kPopupTextFirst = 10400;

// A row's drawn picture ("globe", "star"...), else its colour among the pages' (light ones such as
// "grey") or the HUD's.
uint64_t menuPictureModel(const char* colour) {
  if (ktShapePictureModel(colour) != 0) return ktShapePictureModel(colour);
  return ktPagePictureModel(colour) != 0 ? ktPagePictureModel(colour) : ktHudPictureModel(colour);
}

// A player-level badge ("CPLC"): its background (plain and fantasy), gloss and three texts (the
// level, plain and fantasy, over the class) are parts of their own; part k of the b-th badge is
// node and element kBadgeFirst + 8 b + k (the gloss draws nothing).
constexpr const char* kBadgeParts[] = {"background", "background_dlc", "gloss", "text_level", "text_level_dlc", "text_cc"};
constexpr uint32_t kBadgePartCount = sizeof(kBadgeParts) / sizeof(kBadgeParts[0]);
constexpr uint32_t kBadgeFirst = 9560, kBadgeStride = 8, kBadgeGloss = 2, kBadgeFirstText = 3, kBadgeCcText = 5;
constexpr const char* kBadgeFantasyColour = "pause";

uint32_t badgeIndex(uint32_t row) {
  uint32_t index = 0;
  for (uint32_t i = 0; i < row; ++i) index += same(kMenuPictures[i].type, "CPLC") ? 1 : 0;
  return index;
}

uint32_t badgePartId(uint32_t row, uint32_t part) { return kBadgeFirst + kBadgeStride * badgeIndex(row) + part; }

constexpr uint32_t badgeCount() {
  uint32_t count = 0;
  for (const MenuPicture& p : kMenuPictures) count += p.type[0] == 'C' && p.type[1] == 'P' && p.type[2] == 'L' && p.type[3] == 'C';
  return count;
}
static_assert(kBadgeFirst + kBadgeStride * badgeCount() <= kPageTitleElement, "the badges' parts reach the page title");

std::vector<uint32_t> badgeParts(KtUIPackageWriter& w, uint32_t row) {
  std::vector<uint32_t> parts;
  for (uint32_t k = 0; k < kBadgePartCount; ++k) {
    std::vector<KtUIPackageWriter::Entry> extra = {{"controlId", w.u32(KtHash::djb2(kBadgeParts[k]))}};
    if (k != kBadgeGloss) extra.push_back({"elementId", w.u32(badgePartId(row, k))});
    parts.push_back(w.node(k >= kBadgeFirstText ? "CSTB" : "CTBS", badgePartId(row, k), {}, std::move(extra)));
  }
  return parts;
}

// A badge's backgrounds among the pictures, its texts among the labels: the level over the class.
void badgeElements(KtUIPackageWriter& w, uint32_t row, std::vector<uint32_t>& pictures, std::vector<uint32_t>& labels) {
  const MenuPicture& p = kMenuPictures[row];
  const std::string name = "badge_" + std::to_string(badgePartId(row, 0));
  pictures.push_back(ktUiPictureElement(w, name + "_background", badgePartId(row, 0), p.x, p.y, p.width, p.height, menuPictureModel(p.colour)));
  pictures.push_back(ktUiPictureElement(w, name + "_background_dlc", badgePartId(row, 1), p.x, p.y, p.width, p.height,
                                        ktHudPictureModel(kBadgeFantasyColour)));
  for (uint32_t k = kBadgeFirstText; k < kBadgePartCount; ++k) {
    const bool cc = k == kBadgeCcText;
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y + (cc ? -0.022f : 0.0f), 0, 1};
    labels.push_back(w.element(kMenusText, name + "_" + kBadgeParts[k], {}, {},
                               {{"transform", w.w.value("matrix4", at)}, {"style", w.text("label")},
                                {"height", w.f32(cc ? 0.02f : 0.026f)}, {"debugText", w.text("")},
                                {"elementId", w.u32(badgePartId(row, k))}, {"boxWidth", w.f32(p.width - 0.01f)},
                                {"wrapping", w.text("clampwidth")}}));
  }
}

// A default prefab button ("CBTD": the pop-ups' answers, the pages' race buttons): the row's
// element is its hit box, and its body (a picture in the row's colour) and labels are parts of
// their own, all in a group the button shows and hides. Part p of the b-th such button is node
// kButtonPartsFirst + 32 b + p, the body and the labels drawn through the elements of the same
// ids, the group through id + 31; its label parts share one place (a style shows one of them).
constexpr uint32_t kButtonPartsFirst = 9600, kButtonPartStride = 32, kButtonGroup = 31;
constexpr uint32_t kButtonHitboxPart = 0, kButtonObjectPart = 9;
bool isLabelPart(uint32_t part) { return kt_menu_screens::isDefaultButtonLabel(kt_menu_screens::kDefaultButtonParts[part]); }

// Which default button of the screens a row is (its place among the "CBTD" rows).
uint32_t defaultButtonIndex(uint32_t row) {
  uint32_t index = 0;
  for (uint32_t i = 0; i < row; ++i) index += same(kMenuPictures[i].type, "CBTD") ? 1 : 0;
  return index;
}

constexpr uint32_t defaultButtonCount() {
  uint32_t count = 0;
  for (const MenuPicture& p : kMenuPictures) count += p.type[0] == 'C' && p.type[1] == 'B' && p.type[2] == 'T' && p.type[3] == 'D';
  return count;
}
static_assert(kButtonPartsFirst + kButtonPartStride * defaultButtonCount() <= kPopupTextFirst, "the buttons' parts reach the texts");
// the screens' node ids follow the rows' (kMenusFirst + kScreensAfterRows on)
constexpr uint32_t kScreensAfterRows = 150;
static_assert(kMenuPictureCount < kScreensAfterRows, "a row's node id reaches the screens'");

std::vector<uint32_t> defaultButtonParts(KtUIPackageWriter& w, uint32_t row) {
  const uint32_t first = kButtonPartsFirst + kButtonPartStride * defaultButtonIndex(row);
  std::vector<uint32_t> parts;
  for (uint32_t p = 0; p < kt_menu_screens::kDefaultButtonPartCount; ++p) {
    const char* name = kt_menu_screens::kDefaultButtonParts[p];
    std::vector<KtUIPackageWriter::Entry> extra = {{"controlId", w.u32(KtHash::djb2(name))}};
    if (p == kButtonHitboxPart) extra.push_back({"elementId", w.u32(kMenuPictures[row].element)});
    if (isLabelPart(p) || p == kButtonObjectPart) extra.push_back({"elementId", w.u32(first + p)});
    const char* type = kt_menu_screens::defaultButtonPartType(name);
    const char code[5] = {type[0], type[1], type[2], type[3], 0};
    parts.push_back(w.node(code, first + p, {}, std::move(extra)));
  }
  return parts;
}

// A default button's group at the row's place: its hit box, body and labels (in the labels'
// layer, over the body).
uint32_t defaultButtonGroup(KtUIPackageWriter& w, uint32_t row) {
  const MenuPicture& p = kMenuPictures[row];
  const uint32_t first = kButtonPartsFirst + kButtonPartStride * defaultButtonIndex(row);
  const std::string name = "menu_button_" + std::to_string(p.element);
  std::vector<uint32_t> parts = {
      ktUiPictureElement(w, name + "_hitbox", p.element, 0, 0, p.width, p.height, ktHudPictureModel("clear"))};
  // light bodies ("dot", "grey") sit on the pop-up's white panel without a dark box round the label
  const uint64_t body = menuPictureModel(p.colour);
  parts.push_back(ktUiPictureElement(w, name + "_body", first + kButtonObjectPart, 0, 0, p.width, p.height, body));
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.015f, 0, 1};
  for (uint32_t part = 0; part < kt_menu_screens::kDefaultButtonPartCount; ++part)
    if (isLabelPart(part))
      parts.push_back(w.element(kMenusText, name + "_" + kt_menu_screens::kDefaultButtonParts[part], {{"eLayer.layer", "37"}}, {},
                                {{"transform", w.w.value("matrix4", at)}, {"style", w.text("label")}, {"height", w.f32(0.035f)},
                                 {"wrapping", w.text("clampwidth")}, {"boxWidth", w.f32(p.width - 0.02f)},
                                 {"debugText", w.text("")}, {"elementId", w.u32(first + part)}}));
  const float place[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, 0, 1};
  return w.element(kMenusGeneric, name, {}, std::move(parts),
                   {{"transform", w.w.value("matrix4", place)}, {"elementId", w.u32(first + kButtonGroup)}});
}

// The event card: its control's group holds the texts its page fills.
constexpr const char* kCardPage = "mp_fe_event_select";
constexpr const char* kCardControl = "event_info";

// Text i of kPopupTexts, placed from (x0, y0).
uint32_t popupText(KtUIPackageWriter& w, uint32_t i, float x0, float y0, const KtUIPackageWriter::Params& params = {}) {
  const PopupText& t = kPopupTexts[i];
  const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x - x0, t.y - y0, 0, 1};
  std::vector<KtUIPackageWriter::Entry> extra = {{"transform", w.w.value("matrix4", at)}, {"style", w.text("label")},
                                                 {"height", w.f32(t.height)}, {"debugText", w.text("")},
                                                 {"elementId", w.u32(kPopupTextFirst + i)},
                                                 {"boxWidth", w.f32(t.width > 0.0f ? t.width : same(t.page, "op_popup") ? 0.46f : 0.34f)}};
  extra.push_back({"wrapping", w.text(t.wrapped ? "wordwrap" : "clampwidth")});
  // a wrapped body's lines a little apart, so their ascenders clear the line above
  if (t.wrapped) extra.push_back({"leading", w.f32(0.3f)});
  return w.element(kMenusText, std::string("popup_") + t.control, params, {}, std::move(extra));
}

// Which pin a "CESN" row is (its place among them), and the row of its icon.
uint32_t pinIndex(uint32_t row) {
  uint32_t index = 0;
  for (uint32_t i = 0; i < row; ++i) index += same(kMenuPictures[i].type, "CESN") ? 1 : 0;
  return index;
}

uint32_t pinIconRow(uint32_t row) {
  for (uint32_t i = 0; i < kMenuPictureCount; ++i)
    if (same(kMenuPictures[i].parent, kMenuPictures[row].control) && same(kMenuPictures[i].control, "icon")) return i;
  return row;
}

uint32_t pinTextElement(uint32_t row, bool time) { return kPinTextFirst + 2 * pinIndex(row) + (time ? 1 : 0); }

// A pin's number on its icon and its countdown under it, in the labels' layer.
void pinTexts(KtUIPackageWriter& w, uint32_t row, std::vector<uint32_t>& labels) {
  const MenuPicture& icon = kMenuPictures[pinIconRow(row)];
  for (const bool time : {false, true}) {
    const float y = icon.y - 0.015f - (time ? kPinTimeBelow : 0.0f);
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, icon.x, y, 0, 1};
    labels.push_back(w.element(kMenusText, "pin_text_" + std::to_string(pinTextElement(row, time)), {}, {},
                               {{"transform", w.w.value("matrix4", at)}, {"style", w.text("label")},
                                {"height", w.f32(time ? 0.026f : 0.04f)}, {"debugText", w.text("")},
                                {"elementId", w.u32(pinTextElement(row, time))}, {"boxWidth", w.f32(time ? 0.2f : icon.width)},
                                {"wrapping", w.text("clampwidth")}}));
  }
}

uint32_t menuControl(KtUIPackageWriter& w, uint32_t index, std::vector<uint32_t> children) {
  const MenuPicture& p = kMenuPictures[index];
  std::vector<KtUIPackageWriter::Entry> extra = {{"controlId", w.u32(KtHash::djb2(p.control))}};
  if (same(p.type, "CPLC")) {
    children = badgeParts(w, index);
  } else if (same(p.type, "CBTD")) {
    children = defaultButtonParts(w, index);
    extra.push_back({"elementId", w.u32(kButtonPartsFirst + kButtonPartStride * defaultButtonIndex(index) + kButtonGroup)});
  } else if (p.element != 0) {
    extra.push_back({"elementId", w.u32(p.element)});
  }
  for (const GlobePin& pin : kGlobePins)
    if (same(pin.control, p.control)) {
      // the pin's key is the country name's hash, read back as a signed id
      const double id = static_cast<int32_t>(KtHash::djb2(pin.country));
      extra.push_back({"globeId", w.w.value("double", &id)});
    }
  if (same(p.type, "CESN"))
    for (uint32_t k = 0; k < sizeof(kPinParts) / sizeof(kPinParts[0]); ++k) {
      std::vector<KtUIPackageWriter::Entry> part = {{"controlId", w.u32(KtHash::djb2(kPinParts[k]))}};
      const bool text = same(kPinParts[k], "event_text") || same(kPinParts[k], "time_text");
      if (text) part.push_back({"elementId", w.u32(pinTextElement(index, same(kPinParts[k], "time_text")))});
      if (same(kPinParts[k], "head")) part.push_back({"elementId", w.u32(kPinHeadFirst + pinIndex(index))});
      children.push_back(w.node(text ? "CSTB" : "CTBS", kMenusFirst + 200 + 40 * index + k, {}, std::move(part)));
    }
  char type[5] = {p.type[0], p.type[1], p.type[2], p.type[3], 0};
  return w.node(type, kMenusFirst + index, std::move(children), extra);
}
} // namespace

std::vector<uint32_t> frontEndMenuScreens(KtUIPackageWriter& w) {
  std::vector<uint32_t> screens;
  uint32_t screenId = kMenusFirst + kScreensAfterRows;
  for (const char* page : kMenuPages) {
    std::vector<uint32_t> controls;
    for (uint32_t i = 0; i < kMenuPictureCount; ++i) {
      const MenuPicture& p = kMenuPictures[i];
      if (!same(p.page, page) || p.parent != nullptr) continue;
      std::vector<uint32_t> children;
      for (uint32_t c = 0; c < kMenuPictureCount; ++c)
        if (same(kMenuPictures[c].page, page) && same(kMenuPictures[c].parent, p.control)) children.push_back(menuControl(w, c, {}));
      controls.push_back(menuControl(w, i, std::move(children)));
    }
    for (uint32_t i = 0; i < kPopupTextCount; ++i)
      if (same(kPopupTexts[i].page, page))
        controls.push_back(w.node("CSTB", kPopupTextFirst + i, {},
                                  {{"controlId", w.u32(KtHash::djb2(kPopupTexts[i].control))},
                                   {"elementId", w.u32(kPopupTextFirst + i)}}));
    if (same(page, "mp_fe_main_menu")) controls.push_back(w.node("UILB", kLogoName, {}, {{"elementId", w.u32(kLogoName)}}));
    for (uint32_t i = 0; i < sizeof(kMenuLabels) / sizeof(kMenuLabels[0]); ++i)
      if (same(kMenuLabels[i].page, page))
        controls.push_back(w.node("UILB", kLabelFirst + i, {},
                                  {{"stringId", w.text(kMenuLabels[i].key)}, {"localiseString", w.w.boolean(true)},
                                   {"elementId", w.u32(kLabelFirst + i)}}));
    screens.push_back(w.node("SNBS", screenId++, std::move(controls),
                             {{"priority", w.u32(20)},
                              {"scenename", w.text("frontend")},
                              {"pageId", w.u32(KtHash::djb2(page))},
                              {"visible", w.w.boolean(false)}}));
  }
  return screens;
}

uint32_t frontEndMenuLayout(KtUIPackageWriter& w) {
  std::vector<uint32_t> pictures;
  // the labels in a layer of their own over the pictures (higher layers draw over lower), the
  // line's foot a little under the button's middle
  std::vector<uint32_t> labels;
  for (uint32_t i = 0; i < kMenuPictureCount; ++i) {
    const MenuPicture& p = kMenuPictures[i];
    if (same(p.type, "CPLC")) badgeElements(w, i, pictures, labels);
    if (p.element == 0) continue;
    if (same(p.type, "CBTD")) {
      pictures.push_back(defaultButtonGroup(w, i));
      continue;
    }
    if (same(p.type, "CSTB")) {
      // a text row: its line's foot a little under the row's middle, centred in its box
      const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y - 0.4f * p.height, 0, 1};
      labels.push_back(w.element(kMenusText, "menu_text_" + std::to_string(p.element), {}, {},
                                 {{"transform", w.w.value("matrix4", at)}, {"style", w.text("label")}, {"height", w.f32(p.height)},
                                  {"debugText", w.text("")}, {"elementId", w.u32(p.element)}, {"boxWidth", w.f32(p.width)},
                                  {"wrapping", w.text("clampwidth")}}));
      continue;
    }
    if (same(p.control, kCardControl)) {
      // the card's group: its panel and the texts the page fills over it
      std::vector<uint32_t> card = {ktUiPictureElement(w, "menu_card_panel", 0, 0, 0, p.width, p.height, ktHudPictureModel(p.colour))};
      for (uint32_t t = 0; t < kPopupTextCount; ++t)
        if (same(kPopupTexts[t].page, kCardPage)) card.push_back(popupText(w, t, p.x, p.y, {{"eLayer.layer", "37"}}));
      const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, 0, 1};
      pictures.push_back(w.element(kMenusGeneric, "menu_card", {}, std::move(card),
                                   {{"transform", w.w.value("matrix4", at)}, {"elementId", w.u32(p.element)}}));
      continue;
    }
    pictures.push_back(ktUiPictureElement(w, std::string("menu_picture_") + std::to_string(p.element), p.element, p.x, p.y, p.width,
                                          p.height, menuPictureModel(p.colour)));
  }
  for (uint32_t i = 0; i < sizeof(kMenuLabels) / sizeof(kMenuLabels[0]); ++i) {
    const MenuLabel& l = kMenuLabels[i];
    // a centred line is centred in its box, which stands centred on the transform's x
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, l.x, l.y - 0.015f, 0, 1};
    labels.push_back(w.element(kMenusText, "menu_label_" + std::to_string(i), {}, {},
                               {{"transform", w.w.value("matrix4", at)}, {"style", w.text("label")}, {"debugText", w.text("")},
                                {"elementId", w.u32(kLabelFirst + i)}, {"boxWidth", w.f32(0.34f)}}));
  }
  for (uint32_t i = 0; i < kPopupTextCount; ++i)
    if (!same(kPopupTexts[i].page, kCardPage)) labels.push_back(popupText(w, i, 0.0f, 0.0f));
  for (uint32_t i = 0; i < kMenuPictureCount; ++i)
    if (same(kMenuPictures[i].type, "CESN")) {
      pinTexts(w, i, labels);
      const MenuPicture& icon = kMenuPictures[pinIconRow(i)];
      pictures.push_back(ktUiPictureElement(w, "pin_head_" + std::to_string(pinIndex(i)), kPinHeadFirst + pinIndex(i), icon.x,
                                            icon.y + kPinHeadAbove, kPinHeadWidth, kPinHeadHeight, ktShapePictureModel("portrait")));
    }
  const float logoAt[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, kLogoNameY - 0.018f, 0, 1};
  const uint32_t logoLine = w.element(kMenusText, "logo_name_line", {{"alwaysActive", "true"}}, {},
                                      {{"transform", w.w.value("matrix4", logoAt)}, {"style", w.text("page_title")},
                                       {"debugText", w.text("KOVA KARTS")}, {"boxWidth", w.f32(0.34f)}, {"wrapping", w.text("clampwidth")}});
  labels.push_back(w.element(kMenusGeneric, "logo_name", {}, {logoLine}, {{"elementId", w.u32(kLogoName)}}));
  // the page's title, right of the help row along the top
  const float titleAt[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.16f, 0.355f, 0, 1};
  labels.push_back(w.element(kMenusText, "page_title", {}, {},
                             {{"transform", w.w.value("matrix4", titleAt)}, {"style", w.text("page_title")}, {"debugText", w.text("")},
                              {"elementId", w.u32(kPageTitleElement)}, {"boxWidth", w.f32(0.4f)}}));
  // as the grid's card stands
  const float centre[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, kPanelX, kPanelY, 0, 1};
  pictures.push_back(w.element(kMenusGeneric, "menu_labels", {{"eLayer.layer", "37"}}, labels));
  return w.element(kMenusGeneric, "menu_panel", {{"ePass.passId", "2d"}, {"eLayer.layer", "34"}}, pictures,
                   {{"transform", w.w.value("matrix4", centre)}});
}
