# Sources of the event system, one a line, sorted. The core is its own library below the world;
# the event component, the world-object node and their pairing sit in kt_world, whose components
# listen and fire through them; the module, the logic nodes and the triggers are kt_logic's.
target_sources(kt_events PRIVATE
  source/logic/events/kt_event_graph.cpp
  source/logic/events/kt_event_node.cpp
  source/logic/events/kt_event_signal_context.cpp
)
target_sources(kt_world PRIVATE
  source/logic/events/kt_event_component.cpp
  source/logic/events/kt_event_link_registry.cpp
  source/logic/events/kt_world_object_node.cpp
)
