# Writes OUTPUT, an assembly file holding each of FILES (a ;-list) by .incbin with the table of
# embedded_files.cpp. Run by the build (cmake -P), so that a changed file is embedded again.
set(table "")
set(data "")
set(index 0)
foreach(file IN LISTS FILES)
  get_filename_component(name ${file} NAME)
  string(REGEX REPLACE "\\.known-failures$" "" name "${name}")
  string(APPEND data "name_${index}:\n        .asciz  \"${name}\"\ntext_${index}:\n        .incbin \"${file}\"\nend_${index}:\n")
  string(APPEND table "        .long   name_${index}, text_${index}, end_${index}\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.part
"# Generated from the known-failures files by embed_files.cmake.
        .section .rodata
${data}
        .p2align 2
        .globl  EmbeddedKnownFailureTable
EmbeddedKnownFailureTable:
${table}
        .globl  EmbeddedKnownFailureCount
EmbeddedKnownFailureCount:
        .long   ${index}
        .section .note.GNU-stack, \"\", @progbits
")
file(COPY_FILE ${OUTPUT}.part ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.part)
