// The sanitizer runtime's options that every program of a sanitised build starts with (its tests,
// benchmarks, fuzz targets and the program itself); ASAN_OPTIONS in the environment still adds to or
// overrides them.
//
// intercept_tls_get_addr=0: the runtimes of GCC 12 and clang 14 take a dynamic thread-local block
// whose address happens to fall 16 bytes into a page for the layout of glibc before 2.25 and read
// its size from the two words before it. With a dlopen'd library's thread-locals (Qt's plugins,
// libmpv and what it loads) that reads garbage, and the leak check at exit then crashes in its scan
// ("Tracer caught signal 11") after every test has passed. Without the interception those blocks are
// not scanned for pointers; the thread-locals of the program and of the libraries it is linked with
// live in static TLS, which is still scanned.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options();

extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
