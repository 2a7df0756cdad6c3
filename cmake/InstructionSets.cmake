# quenmira_instruction_set_flags(SOURCES...): sources ending in _avx.cpp are built
# with -mavx and those ending in _avx512.cpp with -mavx512f; all others keep the
# x86_64 baseline, so the library loads on any x86_64 processor and picks its
# generator at run time. Where an instruction set has fused multiply-adds, no
# multiply and add may fuse into one rounding: every generator kind must give the
# same bits. Must be called in the directory that adds the target.
function(quenmira_instruction_set_flags)
  foreach(source ${ARGN})
    if(source MATCHES "_avx512\\.cpp$")
      set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-mavx512f;-ffp-contract=off")
    elseif(source MATCHES "_avx\\.cpp$")
      set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-mavx;-ffp-contract=off")
    endif()
  endforeach()
endfunction()
