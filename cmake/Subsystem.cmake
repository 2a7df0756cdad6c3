# quenmira_subsystem(NAME): static library NAME from the .cpp files of the calling
# folder (entry.cpp, the plug-in's exported entry points, excepted).
function(quenmira_subsystem name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/entry\\.cpp$")
  add_library(${name} STATIC ${sources})
endfunction()
