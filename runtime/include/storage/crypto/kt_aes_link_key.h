// The key of the chain's AES links: one key text and both round-key schedules.
#pragma once

#include "storage/crypto/kt_aes_core.h"

class KtAesLinkKey {
public:
  KtAesLinkKey() = default;
  // Takes 64 hexadecimal digits as a 256-bit key; a bad text leaves the key unusable (rounds 0).
  explicit KtAesLinkKey(const char* keyText);
  virtual ~KtAesLinkKey() = default;

  // 79 for a key size other than 128/192/256 or a non-hexadecimal digit; a null text re-parses the stored one.
  [[nodiscard]] KtErrorCode setKey(uint32_t keyBits, const char* keyText);

  uint32_t keyBits = 0;
  char keyText[65] = {};
  int32_t rounds = 0;
  uint32_t decryptRoundKeys[KtAesCore::kMaxRoundKeyWords] = {};
  uint32_t encryptRoundKeys[KtAesCore::kMaxRoundKeyWords] = {};
};
