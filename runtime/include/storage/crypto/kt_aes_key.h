// AES key of the memory wrappers: one context set up for enciphering, one for deciphering.
#pragma once

#include "storage/crypto/kt_aes_core.h"

struct KtAesContext {
  static constexpr uint8_t kEncipher = 0;
  static constexpr uint8_t kDecipher = 1;
  static constexpr uint8_t kUnset = 0xFF;  // never set up: every wrapper operation refuses it

  uint8_t mode = kUnset;
  uint32_t keyBits = 0;
  char keyText[65] = {};
  int32_t rounds = 0;
  uint32_t roundKeys[KtAesCore::kMaxRoundKeyWords] = {};            // schedule for the mode
  uint32_t encryptionRoundKeys[KtAesCore::kMaxRoundKeyWords] = {};  // always the encryption one

  // A wrapper whose key is not set up for its direction reports 22 and answers 14.
  [[nodiscard]] KtErrorCode requireMode(uint8_t wanted) const;
};

class KtAesKey {
public:
  KtAesKey() = default;
  explicit KtAesKey(const char* keyText) { (void)setKeyFromString(keyText); }

  // 64 hexadecimal digits (a 256-bit key); 79 for a shorter text or a bad digit.
  [[nodiscard]] KtErrorCode setKeyFromString(const char* keyText);
  // 22 for a null context, 79 for a bad size or digit; a null text re-parses the stored one.
  [[nodiscard]] static KtErrorCode setContextKey(KtAesContext* context, uint8_t mode, uint32_t keyBits,
                                                 const char* keyText);
  // Copies the encipher context's keyBits/4 digits, no terminator; 22 for a null out.
  [[nodiscard]] KtErrorCode getKeyText(char* out) const;

  KtAesContext encipher;
  KtAesContext decipher;
};
