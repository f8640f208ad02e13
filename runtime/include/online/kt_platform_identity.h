// The handle of one platform user's identity: the handle carries an inner object of the
// platform's own. This platform's inner object is empty: every query answers 0, no identity
// equals another, and identities add nothing to a network message.
#pragma once

#include <cstdint>

class KtPlatformIdentity {
public:
  // The platform's side of an identity; the base is this platform's empty one.
  class Inner {
  public:
    virtual ~Inner() = default;
    virtual uint32_t isValid() const { return 0; }
    virtual uint32_t isLocal() const { return 0; }
    virtual uint32_t getHash() const { return 0; }
    virtual uint32_t getPlatformId() const { return 0; }
    virtual uint32_t isPictureReady() const { return 0; }
    virtual uint32_t isEqual(const Inner& other) const { return (void)other, 0; }
    virtual uint32_t isLess(const Inner& other) const { return (void)other, 0; }
  };

  // Empty: the shared empty inner object, nothing allocated.
  KtPlatformIdentity();
  // Over a platform's inner object, which stays the caller's and outlives the handle.
  explicit KtPlatformIdentity(const Inner* inner) : m_inner(inner != nullptr ? inner : &emptyInner()) {}
  virtual ~KtPlatformIdentity() = default;
  KtPlatformIdentity(const KtPlatformIdentity&) = default;
  KtPlatformIdentity& operator=(const KtPlatformIdentity&) = default;

  // The four queries of the inner object.
  virtual uint32_t isValid() const { return m_inner->isValid(); }
  virtual uint32_t isLocal() const { return m_inner->isLocal(); }
  virtual uint32_t getHash() const { return m_inner->getHash(); }
  virtual uint32_t getPlatformId() const { return m_inner->getPlatformId(); }

  // An empty identity equals nothing, itself included, and orders before nothing.
  uint32_t isEqual(const KtPlatformIdentity& other) const { return m_inner->isEqual(*other.m_inner); }
  uint32_t isLess(const KtPlatformIdentity& other) const { return m_inner->isLess(*other.m_inner); }
  // Whether the gamer picture of this identity is ready to be shown.
  uint32_t isPictureReady() const { return m_inner->isPictureReady(); }

  // Into a network message: this platform writes nothing and succeeds (1).
  template <class Writer>
  uint32_t writeBits(Writer& writer) const {
    (void)writer;
    return 1;
  }
  // From a network message: this platform reads nothing and answers 0.
  template <class Reader>
  uint32_t readBits(Reader& reader) {
    (void)reader;
    return 0;
  }

  const Inner* inner() const { return m_inner; }
  static const Inner& emptyInner();

private:
  const Inner* m_inner;
};
