# Sources of kt_logic, one a line, sorted.
target_sources(kt_logic PRIVATE
  source/logic/animation/kt_anim_assets.cpp
  source/logic/animation/kt_anim_avatar_module.cpp
  source/logic/animation/kt_anim_binding.cpp
  source/logic/animation/kt_anim_clip.cpp
  source/logic/animation/kt_anim_components.cpp
  source/logic/animation/kt_anim_curve.cpp
  source/logic/animation/kt_anim_module.cpp
  source/logic/animation/kt_anim_morpheme_assets.cpp
  source/logic/animation/kt_anim_morpheme_network.cpp
  source/logic/animation/kt_anim_name.cpp
  source/logic/animation/kt_anim_targets.cpp
  source/logic/input/kt_action_map_asset.cpp
  source/logic/input/kt_input_action.cpp
  source/logic/input/kt_input_action_map.cpp
  source/logic/input/kt_input_binding.cpp
  source/logic/input/kt_input_device_manager.cpp
  source/logic/input/kt_input_device_pad_ios.cpp
  source/logic/input/kt_input_device_touch_ios.cpp
  source/logic/input/kt_input_system.cpp
)
