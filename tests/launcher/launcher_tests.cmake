# The launcher's tests (included by tests/CMakeLists.txt once test_launcher exists): the program
# links the launcher's libraries, knows where the launcher and the stand-in programs are, and its
# window and process tests run one at a time under xvfb-run (main.cpp starts it).
target_link_libraries(test_launcher PRIVATE kv_launcher)
add_executable(launcher_standin ${CMAKE_CURRENT_LIST_DIR}/standin/launcher_standin.cpp)
target_link_libraries(launcher_standin PRIVATE kv_platform)
target_include_directories(launcher_standin PRIVATE ${PROJECT_SOURCE_DIR})
kv_warnings(launcher_standin)
add_dependencies(test_launcher launcher launcher_standin)
target_compile_definitions(test_launcher PRIVATE
  KV_LAUNCHER_BINARY="$<TARGET_FILE:launcher>" KV_STANDIN_BINARY="$<TARGET_FILE:launcher_standin>")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_LIST_DIR}/launcher_tests_props.cmake)
