pelora_fuzzer(tagparser SOURCES ${CMAKE_CURRENT_LIST_DIR}/tagparser.cpp LIBS pelora_foundation CORPUS fuzz/corpus/tagparser)
