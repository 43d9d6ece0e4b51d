# One static library per source layer, linked along the intended graph only. orvasse_layer()
# is the one place that says which layer may use which: it makes the library with its link
# edges and records the same edges in the layer graph, from which the LayerIncludes test
# checks every #include "..." under src/.

set_property(GLOBAL PROPERTY ORVASSE_LAYER_GRAPH "")

# Records that the sources under DIRS (folders or files below src/) form layer name, which
# may include only its own headers and those of the layers named in DEPS.
function(orvasse_layer_rule name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DIRS;DEPS")
  list(JOIN arg_DIRS "," dirs)
  list(JOIN arg_DEPS "," deps)
  set_property(GLOBAL APPEND PROPERTY ORVASSE_LAYER_GRAPH "${name} ${dirs} ${deps}")
endfunction()

# The static library orvasse_<name> of the *.cpp files in DIRS (and any extra SOURCES),
# linked to the layers in DEPS and the outside libraries in LIBS.
function(orvasse_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DIRS;DEPS;SOURCES;LIBS")
  set(sources ${arg_SOURCES})
  foreach(dir IN LISTS arg_DIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${ORVASSE_SOURCE_ROOT}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  add_library(orvasse_${name} STATIC ${sources})
  target_include_directories(orvasse_${name} PUBLIC ${ORVASSE_SOURCE_ROOT})
  target_compile_options(orvasse_${name} PRIVATE ${ORVASSE_WARNINGS})
  list(TRANSFORM arg_DEPS PREPEND orvasse_ OUTPUT_VARIABLE dep_targets)
  target_link_libraries(orvasse_${name} PUBLIC ${dep_targets} ${arg_LIBS})
  orvasse_layer_rule(${name} DIRS ${arg_DIRS} DEPS ${arg_DEPS})
endfunction()

# Writes the recorded graph, one layer a line: "<layer> <dir>[,<dir>...] [<dep>[,<dep>...]]".
function(orvasse_write_layer_graph path)
  get_property(graph GLOBAL PROPERTY ORVASSE_LAYER_GRAPH)
  list(JOIN graph "\n" text)
  file(GENERATE OUTPUT ${path} CONTENT "${text}\n")
endfunction()
