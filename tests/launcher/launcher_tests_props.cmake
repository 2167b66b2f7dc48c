# Read by ctest after test_launcher's tests are discovered: those that need a display share the
# xvfb lock.
foreach(t IN LISTS test_launcher_TESTS)
  if(t MATCHES "^Launcher(Gtk|Process)")
    set_tests_properties(${t} PROPERTIES RESOURCE_LOCK xvfb LABELS xvfb)
  endif()
endforeach()
