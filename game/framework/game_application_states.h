// The five application states as the game module registers them with the flow machine. They
// stand in, doing nothing, until the application states land.
#pragma once

#include "kt_engine_module_stand_ins.h"

#define GAME_STAND_IN_STATE(Class)                                                                          \
  class Class : public KtFlowState {                                                                        \
  public:                                                                                                   \
    explicit Class(KtInternedName name) : KtFlowState(name) {}                                              \
  }

GAME_STAND_IN_STATE(StateApp);
GAME_STAND_IN_STATE(StateBoot);
GAME_STAND_IN_STATE(StateSetup);
GAME_STAND_IN_STATE(StateRace);
GAME_STAND_IN_STATE(StateLoading);
