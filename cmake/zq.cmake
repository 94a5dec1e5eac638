# zq_library(NAME DIRS dir... [DEPENDS lib...] [SYSLIBS lib...])
# A library is every .cpp under its folders but the tests (*_test.cpp).
# Resource scripts (*.rc) in those folders are compiled into each program
# that links the library. Its test program is every *_test.cpp under the same folders, run
# through Wine as one ctest test.
function(zq_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;FILES;EXCLUDE;DEPENDS;SYSLIBS;TESTLIBS" ${ARGN})
  add_library(${name} STATIC)
  set_property(TARGET ${name} PROPERTY ZQ_LIBRARY TRUE)
  zq_library_sources(${name} tests DIRS ${ARG_DIRS} FILES ${ARG_FILES} EXCLUDE ${ARG_EXCLUDE})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} ${ARG_SYSLIBS})
  zq_test_program(${name} ${name} "${tests}" ${ARG_TESTLIBS})
endfunction()

# zq_library_part(LIBRARY PART DIRS dir... [DEPENDS lib...] [TESTLIBS lib...])
# Folders of a library made by zq_library whose modules call the library's
# others both ways, kept with a test program of their own: their sources
# (every .cpp but the tests) and resource scripts go into LIBRARY, which
# links DEPENDS too; their *_test.cpp make PART_test, run as the ctest test
# PART with TESTLIBS beside LIBRARY.
function(zq_library_part library part)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPENDS;TESTLIBS" ${ARGN})
  zq_library_sources(${library} tests DIRS ${ARG_DIRS})
  target_link_libraries(${library} PUBLIC ${ARG_DEPENDS})
  zq_test_program(${part} ${library} "${tests}" ${ARG_TESTLIBS})
endfunction()

# zq_library_sources(LIBRARY TESTS DIRS dir... [FILES file...] [EXCLUDE file...])
# Adds to LIBRARY every .cpp under DIRS but the tests, and their resource
# scripts for the programs that link it; sets TESTS to the *_test.cpp.
# FILES: single sources of folders another library holds (their tests
# beside them come along); EXCLUDE: those sources, left out of DIRS.
function(zq_library_sources library out_tests)
  cmake_parse_arguments(ARG "" "" "DIRS;FILES;EXCLUDE" ${ARGN})
  set(sources)
  set(tests)
  set(rcfiles)
  set(picked)
  foreach(f IN LISTS ARG_FILES)
    list(APPEND picked ${CMAKE_SOURCE_DIR}/${f})
    string(REGEX REPLACE "\\.cpp$" "_test.cpp" t ${CMAKE_SOURCE_DIR}/${f})
    if(EXISTS ${t})
      list(APPEND picked ${t})
    endif()
  endforeach()
  set(dropped)
  foreach(f IN LISTS ARG_EXCLUDE)
    list(APPEND dropped ${CMAKE_SOURCE_DIR}/${f})
    string(REGEX REPLACE "\\.cpp$" "_test.cpp" t ${CMAKE_SOURCE_DIR}/${f})
    list(APPEND dropped ${t})
  endforeach()
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(REMOVE_ITEM found ${dropped} "")
    list(APPEND found ${picked})
    set(picked)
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
  if(sources)
    target_sources(${library} PRIVATE ${sources})
  endif()
  # A resource object defines no symbols, so from a static library it would
  # never be linked: the resources go into every program that uses the
  # library instead.
  # Only programs take them: a static library that links this one would
  # otherwise hold a copy, and a program linking two such libraries whole
  # would hold the resources twice.
  if(rcfiles)
    target_sources(${library} INTERFACE $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${rcfiles}>)
  endif()
  set(${out_tests} ${tests} PARENT_SCOPE)
endfunction()

# zq_test_program(NAME LIBRARY "TESTS" [TESTLIB...])
# NAME_test of the sources TESTS (none: no program), linking LIBRARY and
# the TESTLIBs, run through Wine as the ctest test NAME.
function(zq_test_program name library tests)
  if(tests)
    add_executable(${name}_test ${tests})
    # The OS layer fills the run-time library's platform table at the
    # program's start, so every test program links it.
    target_link_libraries(${name}_test PRIVATE ${library} ${ARGN} zq_gtest os)
    add_test(NAME ${name} COMMAND ${name}_test)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "ZQ_TEST_DIR=${CMAKE_BINARY_DIR}/testdata/${name}")
  endif()
endfunction()

# zq_ui_test_libraries(VAR [COMPOSITE LIBRARY])
# Sets VAR to the libraries that the interface's test programs and
# benchmarks link beside their own: the interface and the clients it calls,
# the program's stand-ins and the tests' doubles, the loopback servers.
# COMPOSITE names the composite appearance's stand-in (by default the
# program's own; the device tests and the selection benchmark take the
# double that draws the composite's pictures).
function(zq_ui_test_libraries var)
  cmake_parse_arguments(ARG "" "COMPOSITE" "" ${ARGN})
  if(NOT ARG_COMPOSITE)
    set(ARG_COMPOSITE composite_standin)
  endif()
  set(${var}
    ui chat friend comm missioncli cinecli partycli guildcli tradecli gadgetcli lang
    postproc model agent sound map_testlib map_whole gameview_avdouble agentview_standin ${ARG_COMPOSITE}
    download_standin instsvc gr_testlib archive netsrv
    PARENT_SCOPE)
endfunction()

# zq_write_links(FILE)
# Writes the library order and every target of the build, one a line:
# name, type, folder, whether zq_library made it, its link multiplicity
# and the libraries it links (its own and its users'), for the layer check.
function(zq_write_links file)
  list(JOIN ZQ_LIBRARY_ORDER " " order)
  list(JOIN ZQ_LAYER_PENDING " " pending)
  set(lines "#order\t${order}" "#pending\t${pending}")
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      set(links)
      set(made "-")
      set(times "-")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(own ${target} LINK_LIBRARIES)
        if(own)
          list(APPEND links ${own})
        endif()
        get_target_property(made ${target} ZQ_LIBRARY)
        get_target_property(times ${target} LINK_INTERFACE_MULTIPLICITY)
      endif()
      get_target_property(users ${target} INTERFACE_LINK_LIBRARIES)
      if(users)
        list(APPEND links ${users})
      endif()
      string(REPLACE ";" " " links "${links}")
      file(RELATIVE_PATH where ${CMAKE_SOURCE_DIR} ${dir})
      list(APPEND lines "${target}\t${type}\t${where}\t${made}\t${times}\t${links}")
    endforeach()
  endwhile()
  list(JOIN lines "\n" text)
  file(WRITE ${file} "${text}\n")
endfunction()
