# quenmira_subsystem(NAME): static library NAME from the .cpp files of the calling
# folder. An empty folder still yields a (code-less) library, so that the tree
# configures while a subsystem is being written.
function(quenmira_subsystem name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/entry\\.cpp$")
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/src/core.cpp)
  endif()
  add_library(${name} STATIC ${sources})
endfunction()
