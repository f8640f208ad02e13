// Facts only the game knows (above all the user's language), told to the engine through one
// process-wide provider object that the game constructs before main.
#pragma once

#include <cstdint>

class KtApplicationInfo {
public:
  // The newest provider becomes the current one.
  KtApplicationInfo();
  // Does not clear the current pointer: providers live until process exit.
  virtual ~KtApplicationInfo() {}
  KtApplicationInfo(const KtApplicationInfo&) = delete;
  KtApplicationInfo& operator=(const KtApplicationInfo&) = delete;

  virtual int32_t getFirstValue() = 0;
  virtual int32_t getSecondValue() = 0;
  // Index into the locale table: 0/1 "eng", 2 "fre" ... 12 "kor"; anything else reads as "eng".
  virtual int32_t getLanguageIndex() = 0;
  virtual int32_t getThirdValue() = 0;
  virtual void notify() = 0;

  // The current provider, or null before any was constructed.
  static KtApplicationInfo* get();
  // The three-letter code of a language index ("eng" for any index outside the table).
  static const char* languageCode(int32_t index);
};
