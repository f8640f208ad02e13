// Key set-up of the AES memory wrappers.
#include "storage/crypto/kt_aes_key.h"

#include "base/core/kt_string.h"

KtErrorCode KtAesContext::requireMode(uint8_t wanted) const {
  if (mode == wanted) return KtErr::kOk;
  KtError::setLast(KtErr::kInvalid);
  return KtErr::kMissingObject;
}

KtErrorCode KtAesKey::setKeyFromString(const char* keyText) {
  if (KtString::lengthBounded(keyText, 64) < 64) return KtError::setLast(KtErr::kWrongType);
  KtErrorCode code = setContextKey(&encipher, KtAesContext::kEncipher, 256, keyText);
  if (code != KtErr::kOk) return code;
  return setContextKey(&decipher, KtAesContext::kDecipher, 256, keyText);
}

KtErrorCode KtAesKey::setContextKey(KtAesContext* context, uint8_t mode, uint32_t keyBits, const char* keyText) {
  if (context == nullptr) return KtError::setLast(KtErr::kInvalid);
  if (KtAesCore::roundsFor(keyBits) == 0) return KtError::setLast(KtErr::kWrongType);
  // Until the digits check out the context counts as not set up.
  context->mode = KtAesContext::kUnset;
  context->keyBits = keyBits;
  if (keyText != nullptr) KtString::copyBounded(context->keyText, keyText, keyBits / 4 + 1);
  uint8_t key[32];
  KtErrorCode code = KtAesCore::parseKeyText(context->keyText, keyBits, key);
  if (code != KtErr::kOk) return code;
  if (mode == KtAesContext::kDecipher) {
    context->rounds = KtAesCore::expandDecryptKey(context->roundKeys, key, keyBits);
  } else {
    context->rounds = KtAesCore::expandEncryptKey(context->roundKeys, key, keyBits);
  }
  KtAesCore::expandEncryptKey(context->encryptionRoundKeys, key, keyBits);
  context->mode = mode;
  return KtErr::kOk;
}

KtErrorCode KtAesKey::getKeyText(char* out) const {
  if (out == nullptr) return KtError::setLast(KtErr::kInvalid);
  KtMemory::copy(out, encipher.keyText, encipher.keyBits / 4);
  return KtErr::kOk;
}
