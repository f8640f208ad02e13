// The identity and zero transforms.
#include "base/math/kt_transform_trs.h"

const KtTransformTRS KtTransformTRS::identity = {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 0}};
const KtTransformTRS KtTransformTRS::zero = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
