# Sources of kt_base, one a line, sorted.
target_sources(kt_base PRIVATE
  source/base/app/kt_engine_main.cpp
  source/base/core/kt_error.cpp
  source/base/core/kt_log.cpp
  source/base/core/kt_object_type_info.cpp
  source/base/core/kt_path.cpp
  source/base/core/kt_string.cpp
  source/base/core/kt_thread_local.cpp
  source/base/io/kt_binary_reader.cpp
  source/base/io/kt_binary_writer.cpp
  source/base/io/kt_bit_reader.cpp
  source/base/io/kt_bit_writer.cpp
  source/base/io/kt_file.cpp
  source/base/io/kt_memory_read_stream.cpp
  source/base/io/kt_memory_write_stream.cpp
  source/base/io/kt_stream.cpp
  source/base/sync/kt_mutex.cpp
  source/base/xml/kt_xml_attribute.cpp
  source/base/xml/kt_xml_binary_reader.cpp
  source/base/xml/kt_xml_reader.cpp
  source/base/xml/kt_xml_record_reader.cpp
  source/base/xml/kt_xml_text_reader.cpp
)
