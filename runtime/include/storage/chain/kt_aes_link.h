// Link kinds 4 and 5: AES-ECB over input blocks that are whole multiples of 128 bytes.
#pragma once

#include "storage/chain/kt_stream_link.h"

class KtAesLinkKey;

class KtAesLink : public KtStreamLink {
public:
  KtAesLink(const KtAesLinkKey* key, bool encrypt) : m_key(key), m_encrypt(encrypt) {}

  [[nodiscard]] KtErrorCode resetState() override { return KtErr::kOk; }
  // 22 unless the input left is a multiple of 128, or for a key that did not set up.
  [[nodiscard]] KtErrorCode process(uint8_t* dst, uint32_t size, uint32_t& got) override;

private:
  const KtAesLinkKey* m_key;
  bool m_encrypt;
};

class KtAesEncryptLink final : public KtAesLink {
public:
  explicit KtAesEncryptLink(const KtAesLinkKey* key) : KtAesLink(key, true) {}
};

class KtAesDecryptLink final : public KtAesLink {
public:
  explicit KtAesDecryptLink(const KtAesLinkKey* key) : KtAesLink(key, false) {}
};
