# The world's part of the data set: maps, models, the composite
# appearance's data, textures, sounds and music. Its writers are two
# libraries with their own tests: the appearance (the characters' models
# and textures and the composite data file, tested with the composite
# appearance over the model records' double) and the world (the maps,
# their textures and props and the sounds' signals, tested through the
# map, the model records, the image layer and the sound engine).
zq_library(dataset_appearance DIRS tools/dataset/appearance DEPENDS composite_imagefiles const img services archive rtl TESTLIBS composite composite_modeldouble gr_testlib)
# The composite tests' archive for the whole program and assertion report.
target_sources(dataset_appearance_test PRIVATE ${CMAKE_SOURCE_DIR}/zq/composite/cpstestdata_test.cpp ${CMAKE_SOURCE_DIR}/zq/composite/cpsassert_test.cpp)
zq_library(dataset_world DIRS tools/dataset/world DEPENDS dataset_appearance map_testlib TESTLIBS gr_testlib ovra)
add_dependencies(dataset_world_test pathex_double)
target_sources(dataset PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/dsworld.cpp)
target_link_libraries(dataset PRIVATE dataset_world)

# The world's tests of the sounds read the data set as the script makes it
# (the system's encoder runs natively), made first.
add_test(NAME dataset_world_files COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/mkdataset.sh $<TARGET_FILE:dataset> ${CMAKE_BINARY_DIR}/testdata/dataset_world/files)
set_tests_properties(dataset_world_files PROPERTIES FIXTURES_SETUP dataset_world_files)
set_tests_properties(dataset_world PROPERTIES FIXTURES_REQUIRED dataset_world_files)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/testdata/dataset_world)
