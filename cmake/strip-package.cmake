# Run by CPack once the files are staged: the program loses the .comment and .note sections a
# distribution's own packages strip as well (lintian: binary-has-unneeded-section).
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/vantrel" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/bin/vantrel")
foreach(program IN LISTS programs)
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note "${program}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()
