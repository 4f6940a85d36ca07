pelora_fuzzer(xmlrpc_parse
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xmlrpc_parse.cpp
  LIBS pelora_xmlrpc
  CORPUS fuzz/corpus/xmlrpc_parse)
