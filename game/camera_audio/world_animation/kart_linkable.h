// The existence system's view of a presentation component: outgoing links reach the owner's
// onLinked and onUnlinked; incoming links need nothing.
#pragma once

#include "world/loading/kt_exist_component.h"

template <class Owner>
class KartLinkable : public KtILinkable {
public:
  explicit KartLinkable(Owner& owner) : m_owner(owner) {}
  KtErrorCode linkAdded(KtGameComponentHierarchy* target, const KtShortName& n) override { return m_owner.onLinked(target, n); }
  KtErrorCode incomingLinkAdded(KtILinkable*, const KtShortName&) override { return 0; }
  KtErrorCode linkRemoved(KtGameComponentHierarchy* target, const KtShortName& n) override { return m_owner.onUnlinked(target, n); }
  KtErrorCode incomingLinkRemoved(KtILinkable*, const KtShortName&) override { return 0; }

private:
  Owner& m_owner;
};
