// Defaults for the address sanitizer of the test and fuzz builds; ASAN_OPTIONS given
// in the environment still win. The build adds this file to every program
// when the sanitizers are on (not to a library: the sanitizer's runtime
// already defines a weak default, so an archive member would never be
// linked in).
#if defined(__SANITIZE_ADDRESS__)
#define KOVRANT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVRANT_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(KOVRANT_ADDRESS_SANITIZER)
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    // The software GL driver keeps thread-local data in libraries it loads
    // at run time. The sanitizer's tracking of such data misreads the C
    // library's records, and the exit-time leak scan then crashes at random
    // ("Tracer caught signal 11"). Without that tracking only the dynamic
    // thread-local data of those libraries goes unscanned; ours is static
    // and is still scanned.
    return "intercept_tls_get_addr=0";
}
#endif

#if defined(KOVRANT_ADDRESS_SANITIZER)
// Leaks of the system libraries that our code cannot mend: libsndfile's Ogg
// Vorbis reader leaves about 6 KB of libvorbis's header state behind when a
// damaged file fails to open (Debian's libsndfile 1.2.0). The music fuzz
// target opens millions of such files; the game opens a track at a time.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:vorbis_info_init\n";
}
#endif
