# The XML-RPC parser and writer against xmlrpc-c's C++ library (Debian's
# libxmlrpc-c++8-dev, used only here). bench/xmlrpc_compare.py runs it and
# Python's xmlrpc.client on the same inputs.
execute_process(COMMAND xmlrpc-c-config c++2 --libs OUTPUT_VARIABLE xmlrpc_c_libs
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE xmlrpc_c_found)
if(xmlrpc_c_found EQUAL 0)
  separate_arguments(xmlrpc_c_libs)
  add_executable(xmlrpc_bench ${CMAKE_CURRENT_LIST_DIR}/xmlrpc_bench.cpp)
  target_link_libraries(xmlrpc_bench PRIVATE pelora_xmlrpc benchmark::benchmark ${xmlrpc_c_libs})
else()
  message(WARNING "xmlrpc-c-config not found: xmlrpc_bench is not built")
endif()
