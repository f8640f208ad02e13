// How the game-value database tells the game that its values are ready: it calls this once
// its count of pending loads falls from 1 to 0, from whichever thread finished the last load.
#pragma once

class GameValuesListener {
public:
  virtual ~GameValuesListener() = default;
  // Only sets a flag; the listener acts on its next frame.
  virtual void onGameValuesLoaded() = 0;
};
