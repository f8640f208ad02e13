// op_achievements: the placeholder page's type record.
#include "overlays/op_achievements.h"

OVERLAY_DEFINE_TYPE(OP_Achievements);
