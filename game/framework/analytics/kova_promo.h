// The marketing content: placements ("talk_...") preloaded and shown through the marketing-content
// client, the "kova://" commands of its content turned into shop actions, and the report of
// whether the player then bought the advertised item ("MONE_AdConversion").
#pragma once

#include <cstdint>
#include <string>

using KtServiceHandle = void*;

// What commands do in the UI; the UI system installs it (the framework knows no pages).
class KovaShopHooks {
public:
  virtual ~KovaShopHooks() = default;
  // "UiMessageTriggerShop" on that shop category and item; showItem is the request's second flag.
  virtual void openShop(int32_t shopCategory, int32_t item, bool showItem) = 0;
  // The store's purchase confirmation of the pack (category: of "store.__categories").
  virtual void requestPackPurchase(int32_t category, int32_t pack) = 0;
  virtual void facebookLike() = 0;
  virtual bool isSecondDisplayConnected() const = 0;
};

// Turns the URLs the platform opens, and the content's rewards and purchases, into actions;
// only while commands are enabled (from a shown content until the application resigns active).
class KovaCommandProcessor {
public:
  static constexpr const char* kScheme = "kova://";
  static constexpr uint32_t kMaxUrl = 256;
  void process(const char* url);
  bool commandsEnabled = false;
};

// The wrapper of the marketing-content client: one per process, used on the main thread.
class KovaPromoContent {
public:
  static constexpr int32_t kPlacements = 55;
  // The placement's name, null outside 0-54; the same pointer every time.
  static const char* placementName(int32_t index);
  // The instance, null before creation.
  static KovaPromoContent* get();

  // init: no request, commands disabled, the open-URL listener once per process; preloads
  // placement 0.
  KovaPromoContent();
  ~KovaPromoContent();
  KovaPromoContent(const KovaPromoContent&) = delete;
  KovaPromoContent& operator=(const KovaPromoContent&) = delete;

  void onAppResume();
  // Nothing while a request is active.
  void preloadContent(const char* placement);
  // Enables commands; the active request when it is for this placement, else a new one.
  void showContent(const char* placement);
  void cancelAll();
  void disableCommandProcessing() { m_commands.commandsEnabled = false; }
  // Null texts keep the recorded ones; the kart and outfit categories are kept as "Equipment".
  void startProcessingConversion(const char* command, const char* category, const char* item);
  // Reports the recorded conversion once: "Y", "N" or "UNKNOWN" for a purchase, "NOSALE" for
  // none (item null: the shop was left).
  void finishProcessingConversion(const char* item);
  // After the main-menu and losing-streak placements: the shop's or a doubler's placement.
  void processNextPreload(const char* placement);

  // The client's answers to a request.
  void onContentDismissed(KtServiceHandle request);
  void onContentFailed(KtServiceHandle request);
  void onUnlockedReward(KtServiceHandle request, const char* reward);
  void onMakePurchase(KtServiceHandle request, const char* product);
  // The close button's image for the client: "x_button.png" in its folder of the bundle.
  static const char* closeButtonImage() { return "marketing_content/x_button.png"; }

  KovaCommandProcessor& commands() { return m_commands; }
  KtServiceHandle activeRequest() const { return m_active; }
  const char* activePlacement() const { return m_activePlacement; }
  bool hasConversion() const { return m_hasCommand; }

private:
  void sendRequest(KtServiceHandle request);
  void answerByScript(KtServiceHandle request);

  KtServiceHandle m_active = nullptr;
  const char* m_activePlacement = nullptr;  // a name of the placement table
  const char* m_lastShown = nullptr;
  KovaCommandProcessor m_commands;
  bool m_hasCommand = false;
  std::string m_command, m_category, m_item;
};

// Game code's way to the wrapper: the queued calls run on the main queue and do nothing while no
// wrapper exists or the marketing switch is off.
class KovaPromoBridge {
public:
  // Queues the wrapper's creation when the switch is on and none exists.
  static void create();
  // Ends the wrapper (process end, tests).
  static void destroy();
  static void onAppResume();
  // On the calling thread.
  static void disableCommands();
  static void preloadPlacement(int32_t index);
  // Nothing while a second display is connected or unless the main player's progress phase is
  // above 3.
  static void showPlacement(int32_t index);
  // The same without the player's and the display's checks (the console's "promo").
  static void showPlacementNow(int32_t index);
  static void cancelAll();
  static void finishConversion(const char* item);
  static const char* appToken();
  static const char* appSecret();
  // The purchase confirmation of a store pack, recorded as a conversion.
  static void openPurchase(const char* url, const char* item);
  // The shop on a category by name (the main shop for an unknown one), with an optional item.
  static void openShop(const char* url, const char* category, const char* item);
  static void setShopHooks(KovaShopHooks* hooks);
  static KovaShopHooks* shopHooks();
  // The marketing-services switch ("marketing_content_enabled", on when absent).
  static bool isSwitchOn();
};
