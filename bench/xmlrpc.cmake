# The XML-RPC library in the shared reference harness
# (../shared/bench/xmlrpc-anchor): bench/xmlrpc_anchor.sh runs it beside
# Python's xmlrpc.client and xmlrpc-c on the same bytes.
add_executable(xmlrpc_anchor ${CMAKE_CURRENT_LIST_DIR}/xmlrpc_anchor.cpp)
target_link_libraries(xmlrpc_anchor PRIVATE pelora_xmlrpc)
