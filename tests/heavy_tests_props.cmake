# Read by ctest after the test programs' tests are discovered: single tests that cost 20 s or more
# on an idle machine (measured; the whole programs labelled heavy are listed in CMakeLists.txt) are
# labelled heavy and get the heavy time-out, which leaves room for a loaded two-core machine.
set(kv_heavy_tests
  "^RaceProcess\\."                          # two starts of the game, one racing on england: 45 s
  "^LauncherProcess\\."                      # up to three GTK starts each: 17-60 s with the cores busy
  "^FloodDrawTest\\."                        # a flood of messages drawn frame by frame: 85-110 s, cores busy
)
foreach(list IN ITEMS test_process_TESTS test_launcher_TESTS test_hostile_TESTS)
  foreach(t IN LISTS ${list})
    foreach(pattern IN LISTS kv_heavy_tests)
      if(t MATCHES "${pattern}")
        set(labels heavy)
        if(t MATCHES "^Launcher")
          set(labels "xvfb;heavy")  # they keep the display tests' label (launcher_tests_props.cmake)
        endif()
        set_tests_properties(${t} PROPERTIES LABELS "${labels}" TIMEOUT 900)
      endif()
    endforeach()
  endforeach()
endforeach()

# The two processes saving one file at once run beside nothing else that loads the machine, as
# the other multi-process tests do: they hold the process tests' lock.
foreach(t IN LISTS test_hostile_TESTS)
  if(t MATCHES "^HostileFiles\\.TwoProcesses")
    set_tests_properties(${t} PROPERTIES RESOURCE_LOCK xvfb)
  endif()
endforeach()
