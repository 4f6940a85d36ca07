# The drop window against a bare Widgets window: resident memory and time to a
# visible window under Xvfb (bench/dropwindow_startup.py runs both).
add_executable(dropwindow_bare ${CMAKE_CURRENT_LIST_DIR}/dropwindow_bare.cpp)
target_link_libraries(dropwindow_bare PRIVATE Qt6::Widgets)
