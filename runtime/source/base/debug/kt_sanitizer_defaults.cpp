// Defaults for the sanitized builds, linked into every program through the base library.
//
// The address sanitizer of GCC 12 and LLVM 14 intercepts __tls_get_addr and takes a dynamic TLS
// block whose start lies 16 bytes into a page for glibc's old header, reading the two words before
// it. Since glibc 2.25 there is no such header: a block the driver's threads allocate can land
// there by chance, and the leak checker's tracer then dies on the bogus range ("Tracer caught
// signal 11") after every test has passed. The blocks are heap memory reached from the threads'
// own descriptors, so the leak checker still sees what they hold.
#if defined(__SANITIZE_ADDRESS__)
#define KT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KT_SANITIZED 1
#endif
#endif

#if defined(KT_SANITIZED)
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
#endif
