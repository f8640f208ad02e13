// Engine modules that the game's module factories create before their subsystems land: each
// is an empty KtModule with its own type record, so that modules resolving it can check its
// class. The world's modules (properties, game-object builder, world objects) and the logic's
// script system, flow module and input module are the real ones.
#pragma once

#include "base/module/kt_module.h"
#include "base/text/kt_interned_name.h"
#include "devtools/kt_dnet_file_streamer_module.h"
#include "logic/animation/kt_anim_avatar_module.h"
#include "logic/animation/kt_anim_morpheme_module.h"
#include "logic/animation/kt_anim_module.h"
#include "physics/components/kt_physics_system_module.h"
#include "world/attachments/kt_attachment_system_module.h"
#include "world/files/kt_file_cache_module.h"
#include "world/files/kt_file_cache_monitor_module.h"
#include "world/camera/kt_viewport_manager_module.h"
#include "world/kt_game_object_builder_module.h"
#include "world/audio/kt_audio_module.h"
#include "world/debug/kt_debug_console_module.h"
#include "world/debug/kt_debug_osd_module.h"
#include "world/net/kt_achievements_module.h"
#include "world/net/kt_net_modules.h"
#include "world/video/kt_video_module.h"
#include "world/locale/kt_locale_module.h"
#include "world/kt_properties_module.h"
#include "world/kt_world_object_module.h"
#include "world/render/kt_core_renderer_module.h"
#include "world/render/kt_renderer_module.h"
#include "world/render/kt_screenshot_module.h"
#include "world/ui/kt_ui_module.h"
#include "logic/events/kt_event_module.h"
#include "world/loading/kt_streaming_system_module.h"
#include "world/loading/kt_world_control_module.h"
#include "world/loading/kt_world_object_control_module.h"
#include "logic/flow/kt_flow_module.h"
#include "logic/input/kt_input_system_module.h"
#include "logic/script/kt_script_environment_module.h"
#include "logic/script/kt_script_system_module.h"

#include <cstdint>


#define KT_STAND_IN_MODULE(Class)                                                                           \
  class Class : public KtModule {                                                                           \
    KT_DECLARE_TYPE()                                                                                       \
                                                                                                            \
  public:                                                                                                   \
    Class() = default;                                                                                      \
  }

