# The picture codecs over libjpeg, libpng and libtiff, against files made and
# read back by ImageMagick and libtiff-tools.
pelora_gtest(platform_image_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_codecs_test.cpp ${CMAKE_CURRENT_LIST_DIR}/image_tools.h
  LIBS pelora_platform)
