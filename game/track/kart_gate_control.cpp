// The gate barrier's type record, which the contact rule looks for.
#include "track/kart_gate_control.h"

KT_DEFINE_TYPE(KartGateControl, "KartGateControl", &KtGameComponent::s_typeInfo);
