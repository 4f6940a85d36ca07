pelora_fuzzer(rtf SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtf.cpp LIBS pelora_foundation CORPUS fuzz/corpus/rtf)
