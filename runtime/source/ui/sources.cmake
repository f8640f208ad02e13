# Sources of kt_ui, one a line, sorted.
target_sources(kt_ui PRIVATE
  source/ui/kt_shared_string.cpp
  source/ui/kt_ui_anim_sequence.cpp
  source/ui/kt_ui_animation_player.cpp
  source/ui/kt_ui_attribute_block.cpp
  source/ui/kt_ui_camera.cpp
  source/ui/kt_ui_control.cpp
  source/ui/kt_ui_data_binding.cpp
  source/ui/kt_ui_element_base.cpp
  source/ui/kt_ui_element_load.cpp
  source/ui/kt_ui_element_picking.cpp
  source/ui/kt_ui_element_set.cpp
  source/ui/kt_ui_event_map.cpp
  source/ui/kt_ui_marshal.cpp
  source/ui/kt_ui_marshal_kinds.cpp
  source/ui/kt_ui_marshal_text.cpp
  source/ui/kt_ui_menu_action_set.cpp
  source/ui/kt_ui_node_base.cpp
  source/ui/kt_ui_node_record.cpp
  source/ui/kt_ui_resolution.cpp
  source/ui/kt_ui_signal_router.cpp
  source/ui/kt_ui_signal_wiring.cpp
  source/ui/kt_ui_simple_elements.cpp
  source/ui/kt_ui_slider.cpp
  source/ui/kt_ui_system.cpp
  source/ui/kt_ui_text_style_manager.cpp
)
