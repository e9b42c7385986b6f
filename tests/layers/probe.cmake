# One probe of tests/layers, run by ctest: builds LIB, then TARGET in the build tree BUILD_DIR. BUILDS:
# the probe must build. FAILS: it must not, and the compiler's or linker's words must match EXPECT, so
# that it fails for the reason looked for and not another.
foreach(target ${LIB} ${TARGET})
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message("${out}")
  if(target STREQUAL LIB AND NOT result EQUAL 0)
    message(FATAL_ERROR "${LIB} itself does not build")
  endif()
endforeach()
if(OUTCOME STREQUAL "BUILDS")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET} does not build with ${LIB}'s usage requirements")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "${TARGET} built: ${LIB} reaches what it must not")
elseif(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "${TARGET} did not build, but not for the reason looked for: ${EXPECT}")
endif()
