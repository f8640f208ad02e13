// "progress_bar": one marker per racer between the bar's "start" and "end" points, placed by the
// racer's fraction of the current lap: players show their head and team arrow, AI racers a dot.
// The "anim" child slides aside while the page's goals bar is up.
#pragma once

#include "base/math/kt_matrix4.h"
#include "hud/osd_page.h"

#include <cstdint>

class Entrant;
struct GameValueEntry;

class alignas(16) OsdControlProgressNode : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OPBN");
  enum Child : int32_t { kDot, kArrow, kHead, kChildren };
  static constexpr uint32_t kPictureCapacity = 2048;
  explicit OsdControlProgressNode(KtIUIServices* provider) : OsdControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "OsdControlProgressNode"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  void registerChild(uint32_t nameHash, UiControl* child) override;
  // Hiding the marker hides its three parts.
  void setShown(uint8_t shown) override;
  void setOverrideName(const char* name) override { m_overrideName = name; }
  const char* getOverrideName() const override { return m_overrideName; }
  void setMatrix(const KtMatrix4& matrix) override { m_matrix = matrix; }
  const KtMatrix4* getMatrix() const override { return &m_matrix; }
  // The arrow's look, or none (null).
  void setArrow(const char* overrideName);
  // The driver's head: its look (null hides it) with the picture when one is given, else the
  // image of the category's folder. With heads disabled the head stays hidden.
  void setHead(const char* overrideName, const char* category, const char* folder, const char* image,
               const char* picture, bool headsDisabled);
  void setDot(const char* overrideName);
  UiControl* getChild(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }

private:
  const char* m_overrideName = nullptr;
  KtMatrix4 m_matrix;
  char m_picture[kPictureCapacity] = {};
  UiControl* m_children[kChildren] = {};
};

class OsdControlProgressBase : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OPBC");
  static constexpr int32_t kMarkers = 8;
  enum Child : int32_t { kAnim, kStart, kEnd, kFirstMarker, kChildren = kFirstMarker + kMarkers };
  enum Slide : int32_t { kOut = 0, kSlidingIn = 1, kIn = 2, kSlidingOut = 3 };
  explicit OsdControlProgressBase(KtIUIServices* provider) : OsdControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "OsdControlProgressBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The goals bar's slide frames and speed, which the bar follows.
  static void loadClassTweakables();
  void registerChild(uint32_t nameHash, UiControl* child) override;
  void setShown(uint8_t shown) override;
  void setDrawEnabled(bool secondScreen) override { setDisplayMask(secondScreen ? 2 : 255); }
  void onPageReset() override;
  void onPageUpdate(float dt) override;
  int32_t getCycleState() const override { return m_cycle.state; }

  int32_t getSlideState() const { return m_slide; }
  float getSlideTime() const { return m_slideTime; }
  OsdControlProgressNode* getMarker(int32_t i) const { return i >= 0 && i < kMarkers ? m_markers[i] : nullptr; }
  // How far through its current lap the entrant's kart is, 0 to 1 (0 without a kart or a track).
  static float lapFraction(const Entrant& entrant);

private:
  void updateSlide(float dt);
  void placeMarker(OsdControlProgressNode& marker, Entrant& entrant, const KtMatrix4& start, const KtMatrix4& end);

  OsdVisibilityCycle m_cycle;
  int32_t m_slide = kIn;
  float m_slideTime = 0.0f;
  UiControl* m_parts[kFirstMarker] = {};
  OsdControlProgressNode* m_markers[kMarkers] = {};
};

OSD_CONTROL_CLASS(OsdControlProgressBase);
OSD_CONTROL_CLASS(OsdControlProgressNode);
