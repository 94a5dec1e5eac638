# GoogleTest from the system's sources, built with the cross compiler.
set(ZQ_GTEST_SRC /usr/src/googletest/googletest)
if(NOT EXISTS ${ZQ_GTEST_SRC}/src/gtest-all.cc)
  message(FATAL_ERROR "GoogleTest sources not found in ${ZQ_GTEST_SRC} (package googletest)")
endif()
add_library(zq_gtest STATIC ${ZQ_GTEST_SRC}/src/gtest-all.cc ${CMAKE_SOURCE_DIR}/base/test/testmain.cpp)
target_include_directories(zq_gtest SYSTEM PUBLIC ${ZQ_GTEST_SRC}/include)
target_include_directories(zq_gtest PRIVATE ${ZQ_GTEST_SRC})
target_compile_options(zq_gtest PRIVATE -w)
