# zq_library(NAME DIRS dir... [DEPENDS lib...] [SYSLIBS lib...])
# A library is every .cpp under its folders but the tests (*_test.cpp).
# Resource scripts (*.rc) in those folders are compiled into each program
# that links the library. Its test program is every *_test.cpp under the same folders, run
# through Wine as one ctest test.
function(zq_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPENDS;SYSLIBS;TESTLIBS" ${ARGN})
  set(sources)
  set(tests)
  set(rcfiles)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    foreach(f IN LISTS found)
      if(f MATCHES "_test\\.cpp$")
        list(APPEND tests ${f})
      else()
        list(APPEND sources ${f})
      endif()
    endforeach()
    file(GLOB rcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.rc)
    list(APPEND rcfiles ${rcs})
  endforeach()
  add_library(${name} STATIC ${sources})
  # A resource object defines no symbols, so from a static library it would
  # never be linked: the resources go into every program that uses the
  # library instead.
  # Only programs take them: a static library that links this one would
  # otherwise hold a copy, and a program linking two such libraries whole
  # would hold the resources twice.
  target_sources(${name} INTERFACE $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${rcfiles}>)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} ${ARG_SYSLIBS})
  if(tests)
    add_executable(${name}_test ${tests})
    target_link_libraries(${name}_test PRIVATE ${name} ${ARG_TESTLIBS} zq_gtest)
    add_test(NAME ${name} COMMAND ${name}_test)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "ZQ_TEST_DIR=${CMAKE_BINARY_DIR}/testdata/${name}")
  endif()
endfunction()

# zq_ui_test_libraries(VAR)
# Sets VAR to the libraries that the interface's test programs and
# benchmarks link beside their own: the interface and the clients it calls,
# the program's stand-ins and the tests' doubles, the loopback servers.
function(zq_ui_test_libraries var)
  set(${var}
    ui uiaccount uichar uidialog chat friend comm missioncli cinecli partycli guildcli tradecli gadgetcli lang
    postproc model agent sound map_testlib map_whole gameview_avdouble agentview_standin composite_standin
    download_standin instsvc gr_testlib archive netsrv
    PARENT_SCOPE)
endfunction()
