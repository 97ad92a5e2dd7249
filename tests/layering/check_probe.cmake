# Builds one layering probe and checks that it builds, or that it fails for want of its header
# (and not for some other reason).
# The compiler's messages are read, so it speaks in the C locale whatever the caller's is.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C LANGUAGE= ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(EXPECT STREQUAL "builds")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET} should build with ${HEADER} but does not:\n${output}")
  endif()
else()
  string(FIND "${output}" "${HEADER}" named)
  string(REGEX MATCH "No such file|file not found" missing "${output}")
  if(result EQUAL 0)
    message(FATAL_ERROR "${TARGET} builds with ${HEADER}, which its library may not include")
  elseif(named EQUAL -1 OR NOT missing)
    message(FATAL_ERROR "${TARGET} fails, but not for want of ${HEADER}:\n${output}")
  endif()
endif()
