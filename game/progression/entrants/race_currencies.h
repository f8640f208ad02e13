// An entrant's race currencies: the owning peer holds the amounts (a human's stars are its
// profile's), applies awards and spends sent to it, and mirrors the values to the other peers,
// which answer spend requests through callbacks once the owner has decided.
#pragma once

#include "base/containers/kt_delegate.h"
#include "network/net_field_schema.h"
#include "network/net_message_send_policy.h"

#include <cstdint>

class Entrant;
struct NetworkMessage;

// The amounts by profile resource (3 Stars); a human owner's stars live in its profile.
struct RaceCurrencyWallet {
  static constexpr uint32_t kCurrencies = 6;
  static constexpr uint32_t kStars = 3;

  uint32_t get(uint32_t index) const;
  // Capped: by the profile for a human's stars, else by the resource table's cap.
  void award(uint32_t index, uint32_t amount);
  // Never below 0.
  void spend(uint32_t index, uint32_t amount);
  bool canAfford(uint32_t index, uint32_t amount) const { return amount <= get(index); }

  uint32_t amounts[kCurrencies] = {};
  Entrant* owner = nullptr;
};

// Messages 38 to 41 in one record: the id picks the fields its schema names.
struct RaceCurrencyNetMessage {
  explicit RaceCurrencyNetMessage(uint32_t id) : header{5, id, 0, 0} {}
  NetMessageHeader header;
  uint32_t kart = 12;  // the entrant's slot
  uint32_t index = 0;
  uint32_t value = 0;   // 38
  uint32_t amount = 0;  // 39, 40
  uint32_t requestId = 0;  // 40, 41
  uint8_t requireAfford = 0;  // 40
  uint8_t success = 0;  // 41
  // The schema of 38 to 41, null for any other id.
  static const NetField* schema(uint32_t id);
};

class RaceCurrencies {
public:
  using Callback = KtDelegate<void(uint32_t)>;
  static constexpr uint32_t kMaxPending = 8;
  static constexpr uint32_t kNoAnswer = 0x10000;
  // A request unanswered this long is refused: its message may have found no owner.
  static constexpr float kPendingTimeout = 5.0f;
  enum MessageId : uint32_t { kValue = 38, kAward = 39, kSpend = 40, kSpendResult = 41 };

  RaceCurrencies() = default;
  RaceCurrencies(const RaceCurrencies&) = delete;
  // Takes the other's amounts and requests; the owner stays this one's.
  RaceCurrencies& operator=(const RaceCurrencies& other);
  void setOwner(Entrant* entrant) {
    owner = entrant;
    owned.owner = entrant;
  }
  // Becoming the owner starts the owned wallet from the mirrored values.
  void setLocalOwner(bool local);
  uint32_t getRecord(uint32_t index) const { return localOwner != 0 ? owned.get(index) : mirror.get(index); }
  bool canAfford(uint32_t index, uint32_t amount) const {
    return localOwner != 0 ? owned.canAfford(index, amount) : mirror.canAfford(index, amount);
  }
  // Owner only: the raw amount, then the value to the other peers.
  void setValue(uint32_t index, uint32_t value);
  // Sent to the owning peer; dropped for a finished entrant unless the race's finish is being
  // posted right now.
  void requestAward(uint32_t index, uint32_t amount);
  // The callback later hears 1 (spent) or 0 (refused); a ninth open request is refused at once.
  void requestSpend(uint32_t index, uint32_t amount, const Callback& callback, bool requireAfford);
  // Ages the open requests; those past kPendingTimeout are refused.
  void update(float dt);
  // A new race: open requests are forgotten (their callbacks belong to the last race's objects).
  void clearPending() { pendingCount = 0; }
  // An object going away forgets the open requests whose callbacks it would hear.
  void forgetCallbacksOf(const void* object);

  // The receivers (sender: the peer the message came from, 0 offline).
  void applyAward(uint32_t index, uint32_t amount);
  void applySpend(uint32_t index, uint32_t amount, uint32_t requestId, bool requireAfford, uint32_t sender);
  void applySpendResult(uint32_t requestId, bool success);
  void applyMirror(uint32_t index, uint32_t value);
  // Messages 38 to 41 as the router hands them over; bad ones are dropped with a log line.
  static void onMessage(const NetworkMessage& message);

  struct Pending {
    uint32_t requestId = 0;
    Callback callback;
    float age = 0.0f;
  };
  Entrant* owner = nullptr;
  uint8_t localOwner = 0;
  RaceCurrencyWallet owned;
  RaceCurrencyWallet mirror;
  Pending pending[kMaxPending];
  uint32_t pendingCount = 0;
  uint32_t nextRequestId = 0;
  uint64_t lastRefusal = ~uint64_t{0};  // currency and amount of the refusal last logged: its repeats are --log-frames lines

private:
  uint32_t kartIndex() const;
  void setReadableStars(const RaceCurrencyWallet& wallet);
  void sendValue(uint32_t index);
  void sendToOwner(const RaceCurrencyNetMessage& message);
  void answer(uint32_t sender, uint32_t requestId, bool success);
};
