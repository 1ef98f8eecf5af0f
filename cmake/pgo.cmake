# Profile-guided optimisation of quarl. A run spends its time in a few
# loops (the reader, the lexer, the parser's tables) whose branches the
# compiler cannot weigh from the source; weighed from real runs they are
# laid out for the common case, and a run takes about a tenth less time.
#
# The build first makes an instrumented quarl of its own (in pgo/build,
# with the same sources and settings), runs it over the sources of the
# tests and examples (cmake/pgotrain.sh), and compiles quarl's objects
# with the counts it wrote (pgo/data). Functions the training did not reach
# are optimised as without it. -fprofile-prefix-path names each count file
# by the object's path inside its build folder, so both builds find the
# same file. The counts steer optimisation only: the program does the same
# with or without them, and the tests run on the optimised build.

set(QUARL_PGO_DIR ${CMAKE_BINARY_DIR}/pgo)
set(QUARL_PGO_DATA ${QUARL_PGO_DIR}/data)
set(QUARL_PGO_TRAINEE ${QUARL_PGO_DIR}/build/asm/quarl)
set(QUARL_PGO_STAMP ${QUARL_PGO_DIR}/trained.stamp)

include(ExternalProject)
ExternalProject_Add(quarl_pgo_build
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${QUARL_PGO_DIR}/build
  PREFIX ${QUARL_PGO_DIR}/ep
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
    -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DBUILD_TESTING=OFF
    -DQUARL_PGO=OFF
    -DQUARL_STATIC=${QUARL_STATIC}
    "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS} -fprofile-generate=${QUARL_PGO_DATA} -fprofile-update=single -fprofile-prefix-path=${QUARL_PGO_DIR}/build"
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target quarl
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${QUARL_PGO_TRAINEE})

add_custom_command(OUTPUT ${QUARL_PGO_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QUARL_PGO_DATA}
  COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/pgotrain.sh ${QUARL_PGO_TRAINEE}
          ${PROJECT_SOURCE_DIR} ${QUARL_PGO_DATA}
  COMMAND ${CMAKE_COMMAND} -E touch ${QUARL_PGO_STAMP}
  DEPENDS ${QUARL_PGO_TRAINEE} ${PROJECT_SOURCE_DIR}/cmake/pgotrain.sh
  COMMENT "Training quarl for profile-guided optimisation"
  VERBATIM)
add_custom_target(quarl_pgo_trained DEPENDS ${QUARL_PGO_STAMP})
add_dependencies(quarl_pgo_trained quarl_pgo_build)

# For the targets whose objects take the counts: after the training, and
# again after the next one. Optimised across files too: the layers are
# libraries of their own, and a statement's end passes through several.
function(quarl_use_profile target)
  target_compile_options(${target} PRIVATE
    -fprofile-use=${QUARL_PGO_DATA} -fprofile-partial-training
    -fprofile-prefix-path=${CMAKE_BINARY_DIR})
  set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
  add_dependencies(${target} quarl_pgo_trained)
  get_target_property(sources ${target} SOURCES)
  set_property(SOURCE ${sources} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS ${QUARL_PGO_STAMP})
endfunction()

# The parser's #line directives name the file bison wrote, which lies in
# another folder in each build: its functions' source locations differ by
# that name alone, and their counts are used all the same.
set_property(SOURCE ${BISON_grammar_OUTPUT_SOURCE} TARGET_DIRECTORY quarl_parser APPEND PROPERTY
  COMPILE_OPTIONS -Wno-coverage-mismatch)
