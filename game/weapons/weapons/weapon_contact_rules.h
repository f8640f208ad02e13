// The contact rules of the projectile weapons' tagged materials ("ENER", "HOME", "RICO"): which
// pairs of weapons end each other, which a safety car ends and which a trap does. The track keeps
// them with its own rules once the first weapon is made.
#pragma once

struct KtPhysicsContact;

namespace WeaponContactRules {
// Adds the three rules to the track's contact rules; later calls do nothing.
void install();

// Bit 0 of contact.words[0] drops the physical response.
void onRicochetContact(KtPhysicsContact& contact);
void onHomingContact(KtPhysicsContact& contact);
void onEnergyContact(KtPhysicsContact& contact);
} // namespace WeaponContactRules
