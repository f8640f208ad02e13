// Type records of the developer systems.
#include "developer_systems.h"

// Gives the three systems their type records, each naming GameSubsystem's record as parent, and
// binds both delegates of ArtProfileSystem to the same empty handler.
KT_DEFINE_TYPE(GameCrawlerSystem, "GameCrawlerSystem", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(SmoketestSystem, "SmoketestSystem", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(ArtProfileSystem, "ArtProfileSystem", &GameSubsystem::s_typeInfo);

ArtProfileSystem::ArtProfileSystem()
    : m_first(MessageDelegate::Callback::fromMember(this, &ArtProfileSystem::onMessage)),
      m_second(MessageDelegate::Callback::fromMember(this, &ArtProfileSystem::onMessage)) {}
