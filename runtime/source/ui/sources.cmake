# Sources of kt_ui, one a line, sorted.
target_sources(kt_ui PRIVATE
  source/ui/kt_shared_string.cpp
  source/ui/kt_ui_attribute_block.cpp
  source/ui/kt_ui_system.cpp
  source/ui/kt_ui_text_style_manager.cpp
)
