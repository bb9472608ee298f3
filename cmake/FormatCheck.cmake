# 'format-check' fails when a source file differs from .clang-format; the test suite runs it.
find_program(VM_CLANG_FORMAT NAMES clang-format clang-format-14)
if(VM_CLANG_FORMAT)
  file(GLOB_RECURSE VM_FORMATTED_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h
    ${CMAKE_SOURCE_DIR}/tests/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.h
    ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  add_custom_target(format-check
    COMMAND ${VM_CLANG_FORMAT} --dry-run --Werror ${VM_FORMATTED_SOURCES}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} VERBATIM)
  add_custom_target(format
    COMMAND ${VM_CLANG_FORMAT} -i ${VM_FORMATTED_SOURCES}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} VERBATIM)
endif()
