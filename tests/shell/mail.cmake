# Sending a post by e-mail: the message writer on its own (read back by
# Python's email package), the SMTP client against a real SMTP server
# (aiosmtpd) on loopback, and the Post Email command on a real editor window.
set(mail_support
  ${CMAKE_CURRENT_LIST_DIR}/mail_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_support.h)

pelora_gtest(shell_mail_test
  SOURCES ${mail_support}
          ${CMAKE_CURRENT_LIST_DIR}/mail_message_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/mail_send_test.cpp
  LIBS pelora_shell
  TIMEOUT 120)

pelora_gtest(shell_mail_window_test
  SOURCES ${mail_support}
          ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.h
          ${CMAKE_CURRENT_LIST_DIR}/../store_publishing/blog_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/mail_window_test.cpp
  LIBS pelora_shell
  TIMEOUT 180)
