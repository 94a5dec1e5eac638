# The interface's part of the data set: string files, the form file and
# the interface's art, the store's backdrop models, the pre-game stage.
target_sources(dataset PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/dsui.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dsart.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dsartitems.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dsartbook.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dsarthud.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dsartmap.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dsartguild.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dsstore.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dspregame.cpp)
target_link_libraries(dataset PRIVATE missioncli const text text_writer gr_writer store_writer gr archive rtl)

# Every text id the program's code and tables use has its texts in both of
# the data set's languages.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
add_test(NAME dataset_texts COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/dstextids.py --check ${CMAKE_SOURCE_DIR})
# The scan itself on a small made-up tree.
add_test(NAME dataset_textids_scan COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/dstextids_test.py)
# Every form the program's code asks for by name is in the data set's form
# file; and the scan on a small made-up tree.
add_test(NAME dataset_forms COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/dsformnames.py --check ${CMAKE_SOURCE_DIR})
add_test(NAME dataset_formnames_scan COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/dsformnames_test.py)

# The interface's art that the program loads by fixed ids.
add_executable(dataset_ui_test ${CMAKE_CURRENT_SOURCE_DIR}/dsart_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dsart.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dsartitems.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dsartbook.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dsarthud.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dsartmap.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dsartguild.cpp)
target_include_directories(dataset_ui_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(dataset_ui_test PRIVATE dataset_appearance gr gr_testlib const rtl zq_gtest os)
add_test(NAME dataset_ui COMMAND dataset_ui_test)
