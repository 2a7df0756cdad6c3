# quenmira_subsystem(NAME): static library NAME from the .cpp files of the calling
# folder (entry.cpp, the plug-in's exported entry points, excepted), each built for
# the instruction set its name asks for (see InstructionSets.cmake).
function(quenmira_subsystem name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/entry\\.cpp$")
  add_library(${name} STATIC ${sources})
  quenmira_instruction_set_flags(${sources})
endfunction()

# quenmira_plugin_module(TARGET OUTPUT_NAME OUTPUT_DIRECTORY LIBRARY): the loadable
# module of one plug-in format, the calling folder's entry.cpp over LIBRARY, which
# exports only what that folder's exports.map names.
function(quenmira_plugin_module target output_name output_directory library)
  set(exports ${CMAKE_CURRENT_SOURCE_DIR}/exports.map)
  add_library(${target} MODULE entry.cpp)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${output_name}
    LIBRARY_OUTPUT_DIRECTORY ${output_directory} LINK_DEPENDS ${exports})
  target_link_libraries(${target} PRIVATE ${library})
  target_link_options(${target} PRIVATE -Wl,--version-script=${exports} -Wl,--no-undefined)
endfunction()
