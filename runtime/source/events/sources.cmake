# Sources of kt_events, one a line, sorted.
target_sources(kt_events PRIVATE
  source/events/kt_event_graph.cpp
  source/events/kt_event_node.cpp
  source/events/kt_event_signal_context.cpp
)
