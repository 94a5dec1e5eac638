# The interface's part of the data set: string files, the form file and
# the interface's art.
target_sources(dataset PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/dsui.cpp)
