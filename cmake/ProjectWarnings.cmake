# plivora_target_warnings(<target>): the warning set of the project's own code.
function(plivora_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(PLIVORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# plivora_library(<name> SOURCES ... LIBS ...): one static library of the project.
# Headers are included from the project root: #include "app/SettingsFile.h".
function(plivora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  plivora_target_warnings(${name})
endfunction()
