// The race area's answers to the UI's launch and results: the race flow and the race manager of
// the moment.
#pragma once

#include "ui/system/ui_race_link.h"

class RaceUiLink : public UiRaceLink {
public:
  // The one the program installs.
  static RaceUiLink& instance();

  void requestRestart() override;
  bool isFirstEventActive() const override;
  uint32_t firstEventStage() const override;
  void fadeFirstEventForRestart() const override;
  void enableFirstEvent() override;
};
