pelora_fuzzer(image SOURCES ${CMAKE_CURRENT_LIST_DIR}/image.cpp
  LIBS pelora_platform CORPUS fuzz/corpus/image)
