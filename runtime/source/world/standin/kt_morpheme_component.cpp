// The stand-in animation component's type record.
#include "world/standin/kt_morpheme_component.h"

KT_DEFINE_TYPE(KtMorphemeComponent, "Morpheme", &KtGameComponent::s_typeInfo);
