// The platform's player-services view on its achievements page, and the terms-of-use link.
#pragma once

#include <cstdint>

class GameCenterAchievements {
public:
  static constexpr int32_t kAchievementsView = 1;
  // Creates one (it becomes the held one, outliving its presentation) and shows it.
  static void showNew();
  // The held view, null before the first.
  static GameCenterAchievements* current();
  GameCenterAchievements();
  // Presents the platform's view on the achievements page.
  void show();
  // The view was closed: it is dismissed.
  void gameCenterViewControllerDidFinish();
  bool isPresented() const { return m_presented; }

private:
  bool m_presented = false;
};

class TermsOfUse {
public:
  // The maker's terms of use (an English page).
  static constexpr const char* kUrl = "https://www.vantor.example/kova/terms-of-use";
  // Asks the platform to open the page; a link it cannot open is ignored.
  static void open();
};
