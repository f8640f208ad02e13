// The kart holder's type record and the collision of a held kart.
#include "kart/kart_holder.h"

#include "kart/kart.h"

KtObjectTypeInfo KartHolder::s_typeInfo;
static KtObjectTypeInfo* const kt_typeReg_KartHolder = KtObjectTypeInfo::registerInterface(&KartHolder::s_typeInfo, "IKartHolder", "KartHolder");

KartHolder* KartHolder::of(const Kart& kart) {
  // heldBy is only ever a component; one that is no kart holder holds nothing here
  auto* holder = static_cast<KtGameComponent*>(kart.getHolder());
  return holder != nullptr ? static_cast<KartHolder*>(holder->getInterface(&s_typeInfo)) : nullptr;
}

void KartHolder::onKartsCollide(Kart& a, Kart& b) {
  if (KartHolder* holder = of(a)) (void)holder->hitKart(b);
  else if (KartHolder* other = of(b)) (void)other->hitKart(a);
}

void KartHolder::releaseOnReset(Kart& kart) {
  KartHolder* holder = of(kart);
  kart.clearHolder();
  if (holder != nullptr) holder->onHeldKartReset(kart);
}
