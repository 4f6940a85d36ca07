# Mail sending's limits: a server that stalls after DATA, Cancel and the
# deadline, against a raw socket peer on loopback.
pelora_gtest(platform_smtp_call_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smtp_call_test.cpp
  LIBS pelora_platform)
