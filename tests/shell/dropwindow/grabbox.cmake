# The drop window: drops through the window system's events into package
# files, its section "Main", fading, moving, and the commands of its menu.
pelora_gtest(shell_grabbox_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/grabbox_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/grabbox_support.h
          ${CMAKE_CURRENT_LIST_DIR}/grabbox_mime_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/grabbox_drop_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/grabbox_window_test.cpp
  LIBS pelora_shell)
# The stand-in program that records its command line (tests/store_publishing).
target_compile_definitions(shell_grabbox_test PRIVATE ARGS_RECORDER="$<TARGET_FILE:args_recorder>")
add_dependencies(shell_grabbox_test args_recorder)

# The real program in the drop-window role on an X server of its own.
pelora_gtest(shell_grabbox_process_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/grabbox_process_test.cpp)
add_dependencies(shell_grabbox_process_test Pelora)

# The real program in the drop-window role under real window managers
# (openbox, metacity), driven through real input (xdotool); positions read
# from the X server.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
pelora_gtest(shell_grabbox_wm_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/grabbox_wm_test.cpp
  LIBS PkgConfig::XCB
  TIMEOUT 180)
add_dependencies(shell_grabbox_wm_test Pelora)

# Drags from the real programs (Firefox ESR, Chromium, LibreOffice Writer) onto
# the real drop window on an X server of its own, driven through real input
# (xdotool); run apart with -L realprogram.
pelora_gtest(shell_realprogram_drag_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/realprogram_drag_test.cpp
  LIBS pelora_foundation
  LABELS "x11;realprogram"
  TIMEOUT 600)
add_dependencies(shell_realprogram_drag_test Pelora)
