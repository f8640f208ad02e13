// The one exit finder the karts use: the last made, until it goes.
#include "kart/teleport_exit_finder.h"

namespace {
const TeleportExitFinder* g_finder = nullptr;
}

TeleportExitFinder::TeleportExitFinder() { g_finder = this; }

TeleportExitFinder::~TeleportExitFinder() {
  if (g_finder == this) g_finder = nullptr;
}

const TeleportExitFinder* TeleportExitFinder::get() { return g_finder; }
