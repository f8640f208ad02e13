// The goal descriptor's packing.
#include "progression/tables/goal_table.h"

namespace {
uint32_t bitsOf(uint32_t word, uint32_t from, uint32_t width) { return word >> from & ((1u << width) - 1u); }
uint32_t place(uint32_t value, uint32_t from, uint32_t width) { return (value & ((1u << width) - 1u)) << from; }
} // namespace

GoalDescriptor GoalDescriptor::unpack(const uint32_t bits[4]) {
  GoalDescriptor d;
  d.hasGoal = bitsOf(bits[0], 0, 1);
  d.hasRandom = bitsOf(bits[0], 1, 1);
  d.slot = bitsOf(bits[0], 2, 2);
  d.tier = bitsOf(bits[0], 4, 4);
  d.goalId = bitsOf(bits[0], 8, 8);
  d.row = bitsOf(bits[0], 16, 6);
  d.randomRow = bitsOf(bits[0], 22, 8);
  d.modifierCount = bitsOf(bits[0], 30, 2);
  d.randomValue = bitsOf(bits[1], 0, 6);
  d.modifierKind[0] = bitsOf(bits[1], 6, 4);
  d.modifierValue[0] = bitsOf(bits[1], 10, 8);
  d.modifierKind[1] = bitsOf(bits[2], 0, 4);
  d.modifierValue[1] = bitsOf(bits[2], 4, 8);
  d.modifierKind[2] = bitsOf(bits[2], 12, 4);
  d.modifierValue[2] = bitsOf(bits[2], 16, 8);
  d.target = bitsOf(bits[3], 0, 16);
  d.displayStep = bitsOf(bits[3], 16, 16);
  return d;
}

void GoalDescriptor::pack(uint32_t bits[4]) const {
  bits[0] = place(hasGoal, 0, 1) | place(hasRandom, 1, 1) | place(slot, 2, 2) | place(tier, 4, 4) | place(goalId, 8, 8) |
            place(row, 16, 6) | place(randomRow, 22, 8) | place(modifierCount, 30, 2);
  bits[1] = place(randomValue, 0, 6) | place(modifierKind[0], 6, 4) | place(modifierValue[0], 10, 8);
  bits[2] = place(modifierKind[1], 0, 4) | place(modifierValue[1], 4, 8) | place(modifierKind[2], 12, 4) |
            place(modifierValue[2], 16, 8);
  bits[3] = place(target, 0, 16) | place(displayStep, 16, 16);
}
