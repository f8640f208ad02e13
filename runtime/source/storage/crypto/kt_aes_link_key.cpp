// Key set-up of the chain's AES links.
#include "storage/crypto/kt_aes_link_key.h"

#include "base/core/kt_string.h"

// A bad text leaves rounds 0, which every use refuses.
KtAesLinkKey::KtAesLinkKey(const char* keyText) { (void)setKey(256, keyText); }

KtErrorCode KtAesLinkKey::setKey(uint32_t bits, const char* text) {
  if (KtAesCore::roundsFor(bits) == 0) return KtError::setLast(KtErr::kWrongType);
  keyBits = bits;
  rounds = 0;
  // Bounded: a short text stops at its terminator and then fails the digit check.
  if (text != nullptr) KtString::copyBounded(keyText, text, bits / 4 + 1);
  uint8_t key[32];
  KtErrorCode code = KtAesCore::parseKeyText(keyText, bits, key);
  if (code != KtErr::kOk) return code;
  rounds = KtAesCore::expandDecryptKey(decryptRoundKeys, key, bits);
  KtAesCore::expandEncryptKey(encryptRoundKeys, key, bits);
  return KtErr::kOk;
}
