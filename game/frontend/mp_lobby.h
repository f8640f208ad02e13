// "mp_fe_lobby": the local multiplayer lobby. A turning globe with a kart per member, a searching
// text while the player is alone, up to four player slots, and a hold-to-ready button whose
// gauge is handed to the session every frame. The session decides when everybody is ready.
#pragma once

#include "base/core/kt_string_ref.h"
#include "frontend/menu_page.h"
#include "ui/framework/ui_control.h"

#include <cstdint>

struct GameValueEntry;
class NetworkLobby;
class UiButtonDefault;

// One player slot of the lobby: a background, the member's picture or driver, and a glow that
// pulses for the local player.
class UiControlLobbyPlayer : public UiControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CLBP");
  enum Child : int32_t { kBackground = 0, kIcon = 1, kGlow = 2, kChildren = 3 };
  explicit UiControlLobbyPlayer(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  const char* getClassName() const override { return "UiControlLobbyPlayer"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The class's pool with capacity objects reserved, registered with the page's UI module.
  static KtErrorCode registerPool(UiPage& page, uint32_t capacity);

  // Binds "icon_background", "icon" and "icon_glow", each owned by this control's page.
  void registerChild(uint32_t nameHash, UiControl* child) override;
  // Shown: background and icon; hidden: all three children.
  void setShown(uint8_t shown) override;
  // The glow follows glowActive and pulses |cos| of its angle while active.
  void update(const KtUIFrameRecord& frame) override;
  // The pulse restarts when the value changes.
  virtual void setGlowActive(bool on);
  // The frame of the background and the glow.
  virtual void setFrame(float seconds);
  // The icon from the UI texture loader.
  virtual void setIcon(bool shown, const char* overrideName, const char* silhouette, const char* folder, const char* image);
  // The icon from a picture name (kept here), 128 by 128 with the silhouette until it loads.
  virtual void setPicture(bool shown, const char* overrideName, const char* silhouette, const char* pictureName);

  bool isGlowActive() const { return m_glowActive != 0; }
  float getPulseAngle() const { return m_pulseAngle; }
  const char* getPictureName() const { return m_picture.c_str(); }
  UiControl* getChild(int32_t child) const { return child >= 0 && child < kChildren ? m_children[child] : nullptr; }
  // The pulse step, for tests without an engine frame.
  void stepGlow(float dt);

private:
  uint8_t m_glowActive = 0;
  float m_pulseAngle = 0.0f;
  KtFixedString<2048> m_picture;
  UiControl* m_children[kChildren] = {};  // not owned
};

class MP_Lobby : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  static constexpr int32_t kSlots = 4;
  enum Child : int32_t {
    kWaitingText = 0, kReadyButton = 1, kGlobeOffscreen = 2, kFirstPlayer = 3, kChildren = 7
  };
  struct LobbySlotRecord {
    uint8_t present = 0;
    uint8_t rising = 0;  // the member's readiness went up at its last change
    uint8_t local = 0;
    float frame = 0.0f;  // seconds into the marker's loop
    float lastReadiness = 0.0f;
  };

  MP_Lobby(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);

  void init() override;
  void shutdown() override;
  void loadTweakables() override;
  void onUiInit() override;
  void activate(int32_t previousPage, int32_t forward) override;
  void transitionOff(int32_t nextPage, uint8_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  void preUpdate() override;
  void update(float dt) override;

  float getReadiness() const { return m_readiness; }
  bool isReadyHeld() const { return m_readyHeld != 0; }
  float getSearchingFade() const { return m_searchingFade; }
  float getGlobeTime() const { return m_globeTime; }
  const LobbySlotRecord& getSlot(int32_t i) const { return m_slots[i & 3]; }
  UiButtonDefault* getReadyButton() const { return m_readyButton; }

private:
  void resetSlots();
  void updateLeaving(float dt);
  void updateMembers(const NetworkLobby* lobby, uint32_t members, float dt);
  void showMember(UiControlLobbyPlayer* slot, const struct NetworkLobbyEntry& member, bool shown);
  void showEmptySeat(UiControlLobbyPlayer* slot, bool shown);
  void placeGlobe(const KtMatrix4& offset);
  float startFrame() const;
  float endFrame() const;

  float m_globeTime = 0.0f;
  float m_readiness = 0.0f;
  uint8_t m_readyHeld = 0;
  float m_searchingFade = 1.0f;
  LobbySlotRecord m_slots[kSlots];
  UiButtonDefault* m_readyButton = nullptr;
  UiControl* m_controls[kChildren] = {};
  float m_lastDt = 0.0f;  // the frame time when no game clock runs
  const GameValueEntry* m_startFrame = nullptr;
  const GameValueEntry* m_endFrame = nullptr;
  const GameValueEntry* m_animSpeed = nullptr;
  const GameValueEntry* m_transitionTime = nullptr;
};
