# The publishing dialogs: blog discovery (unit layer and the scripted web site
# of peers/dialogs_site.py), the Publishers list, the publisher wizard and
# the Proxy Server dialog driven through QTest.
set(dialogs_support
  ${CMAKE_CURRENT_LIST_DIR}/dialogs_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs_support.h)

pelora_gtest(store_publishing_dialogs_test
  SOURCES ${dialogs_support}
          ${CMAKE_CURRENT_LIST_DIR}/dialogs_discovery_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dialogs_ui_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dialogs_text_test.cpp
  LIBS pelora_store_publishing)

# Discovery and the wizard against the real WordPress blog of ../shared/peers.
pelora_gtest(store_publishing_dialogs_wordpress_test
  SOURCES ${dialogs_support}
          ${CMAKE_CURRENT_LIST_DIR}/dialogs_wordpress_test.cpp
  LIBS pelora_store_publishing
  FIXTURES wordpress
  TIMEOUT 300)
