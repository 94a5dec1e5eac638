# The world's part of the data set: maps, models, the composite
# appearance's data, textures, sounds and music. Its writers are two
# libraries with their own tests: the appearance (the characters' models
# and textures and the composite data file, tested with the composite
# appearance over the model records' double) and the world (the maps,
# their textures and props and the sounds' signals, tested through the
# map, the model records with the composite appearance and the model
# effects over them, the image layer and the sound engine).
zq_library(dataset_appearance DIRS tools/dataset/appearance DEPENDS gr_writer model_writer composite_writer gr const img services archive rtl TESTLIBS composite composite_modeldouble gr_testlib)
# The composite tests' archive for the whole program and assertion report.
target_sources(dataset_appearance_test PRIVATE ${CMAKE_SOURCE_DIR}/zq/composite/cpstestdata_test.cpp ${CMAKE_SOURCE_DIR}/zq/composite/cpsassert_test.cpp)
zq_library(dataset_world DIRS tools/dataset/world DEPENDS dataset_appearance map_writer TESTLIBS composite gr_testlib sound ovra)
add_dependencies(dataset_world_test pathex_double)
target_sources(dataset PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/dsworld.cpp)
target_link_libraries(dataset PRIVATE dataset_world)

# The world's tests of the sounds read the data set as the script makes it
# (the system's encoder runs natively), made first.
add_test(NAME dataset_world_files COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/mkdataset.sh $<TARGET_FILE:dataset> ${CMAKE_BINARY_DIR}/testdata/dataset_world/files)
set_tests_properties(dataset_world_files PROPERTIES FIXTURES_SETUP dataset_world_files)
set_tests_properties(dataset_world PROPERTIES FIXTURES_REQUIRED dataset_world_files)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/testdata/dataset_world)

# The start map drawn on a real Direct3D 9 device under Xvfb and read back
# from the screen: the real back end, so a program of its own (pictures in
# build/testdata/dataset_device).
add_executable(dataset_device_test ${CMAKE_CURRENT_SOURCE_DIR}/device/dsdevice_test.cpp)
target_link_libraries(dataset_device_test PRIVATE dataset_world composite map_writer map_whole sound zq_gtest)
add_dependencies(dataset_device_test pathex_double)
add_test(NAME dataset_device COMMAND dataset_device_test)
set_tests_properties(dataset_device PROPERTIES ENVIRONMENT "ZQ_TEST_DIR=${CMAKE_BINARY_DIR}/testdata/dataset_device" RESOURCE_LOCK zq_device)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/testdata/dataset_device)

# A local run in the data set's world: Zq.exe on a new archive logs in to
# the loopback servers, plays, fetches the start map with its manifest's
# files and enters it (pictures in build/testdata/dataset_run).
add_test(NAME dataset_run COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/dsrun.sh $<TARGET_FILE:Zq> $<TARGET_FILE:netsrv_exe> $<TARGET_FILE:uipost> $<TARGET_FILE:dlcheck> $<TARGET_FILE:dataset> ${CMAKE_SOURCE_DIR}/zq/netsrv/accounts.txt ${CMAKE_SOURCE_DIR}/zq/ui/test ${CMAKE_BINARY_DIR}/testdata/dataset_run)
set_tests_properties(dataset_run PROPERTIES RUN_SERIAL TRUE)
