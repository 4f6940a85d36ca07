pelora_gtest(foundation_package_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/package_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/package_xml_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/package_fpc_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/package_support.h
  LIBS pelora_foundation)
target_compile_definitions(foundation_package_test PRIVATE
  PACKAGE_PEER_SOURCE="${CMAKE_CURRENT_LIST_DIR}/package_peer.pas")
