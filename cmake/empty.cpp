// An empty source: a static library whose source glob finds nothing (kv_library in
// cmake/kv.cmake, the test support library) still needs one to be a library.
