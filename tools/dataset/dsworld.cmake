# The world's part of the data set: maps, models, the composite
# appearance's data, textures, sounds and music.
target_sources(dataset PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/dsworld.cpp)
