pelora_fuzzer(fixurls SOURCES ${CMAKE_CURRENT_LIST_DIR}/fixurls.cpp LIBS pelora_foundation CORPUS fuzz/corpus/fixurls)
