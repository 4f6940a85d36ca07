pelora_fuzzer(dropdata_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dropdata_fuzz.cpp
  LIBS pelora_foundation
  CORPUS fuzz/corpus/dropdata)
