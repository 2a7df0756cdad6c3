# quenmira_embed(TARGET NAME FILE): links FILE's bytes into TARGET as
#   extern "C" const unsigned char quenmira_embedded_<NAME>[];
#   extern "C" const unsigned long quenmira_embedded_<NAME>_size;
# (declared through QUENMIRA_EMBEDDED in src/embedded_data.hpp).
function(quenmira_embed target name file)
  get_filename_component(abs "${file}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded_${name}.S")
  file(WRITE "${out}.in" "\
    .section .rodata.quenmira_${name},\"a\"\n\
    .global quenmira_embedded_${name}\n\
    .hidden quenmira_embedded_${name}\n\
    .type quenmira_embedded_${name}, @object\n\
    .balign 16\n\
quenmira_embedded_${name}:\n\
    .incbin \"${abs}\"\n\
quenmira_embedded_${name}_end:\n\
    .byte 0\n\
    .global quenmira_embedded_${name}_size\n\
    .hidden quenmira_embedded_${name}_size\n\
    .type quenmira_embedded_${name}_size, @object\n\
    .balign 8\n\
quenmira_embedded_${name}_size:\n\
    .quad quenmira_embedded_${name}_end - quenmira_embedded_${name}\n\
    .section .note.GNU-stack,\"\",@progbits\n")
  configure_file("${out}.in" "${out}" COPYONLY)
  set_source_files_properties("${out}" PROPERTIES OBJECT_DEPENDS "${abs}")
  target_sources(${target} PRIVATE "${out}")
endfunction()
