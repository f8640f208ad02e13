# Sources of kt_online, one a line, sorted.
target_sources(kt_online PRIVATE
  source/online/kt_blob.cpp
  source/online/kt_net_buffered_stream.cpp
  source/online/kt_net_http_headers.cpp
  source/online/kt_platform_identity.cpp
  source/online/kt_platform_player_list.cpp
  source/online/kt_platform_user_manager.cpp
  source/online/kt_presence_stack.cpp
  source/online/kt_vyrnet_call_payload.cpp
  source/online/kt_vyrnet_dict_reader.cpp
  source/online/kt_vyrnet_dict_writer.cpp
  source/online/kt_vyrnet_field_counter.cpp
  source/online/kt_vyrnet_identity_cache.cpp
  source/online/kt_vyrnet_rpc_handle.cpp
  source/online/kt_vyrnet_serialiser_handle.cpp
  source/online/kt_vyrnet_utc_timestamp.cpp
  source/online/kt_vyrnet_value.cpp
  source/online/kt_vyrnet_value_dict.cpp
  source/online/kt_vyrnet_value_kinds.cpp
  source/online/kt_vyrnet_value_vector.cpp
)
