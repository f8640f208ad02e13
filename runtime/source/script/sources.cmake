# Sources of kt_script, one a line, sorted.
target_sources(kt_script PRIVATE
  source/script/kt_script_binding.cpp
  source/script/kt_script_context.cpp
  source/script/kt_script_coroutines.cpp
)
