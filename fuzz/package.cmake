pelora_fuzzer(package_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/package_fuzz.cpp
  LIBS pelora_foundation
  CORPUS fuzz/corpus/package)
