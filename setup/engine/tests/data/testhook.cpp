// A hook library for the tests of setup. Built once per set of exports (TESTHOOK_BOTH, _OLD,
// _NEW, _NONE). Every call is written to standard error, where the tests read it; SetupHook
// refuses (returns 0) the request word "REFUSE".
#include <cstdio>
#include <cstring>

#define TESTHOOK_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(TESTHOOK_BOTH) || defined(TESTHOOK_OLD)
TESTHOOK_EXPORT int SetupHook(int code, const char* text) {
    std::fprintf(stderr, "testhook SetupHook %d %s\n", code, text ? text : "<null>");
    return text && std::strcmp(text, "REFUSE") == 0 ? 0 : 1;
}
#endif

#if defined(TESTHOOK_BOTH) || defined(TESTHOOK_NEW)
TESTHOOK_EXPORT int NewSetupHook(int code, int value, const char*, const char*, int, void*) {
    std::fprintf(stderr, "testhook NewSetupHook %d %d\n", code, value);
    return 1;
}
#endif

// Something to export in every variant, so that even the bare library is a valid module.
TESTHOOK_EXPORT int TestHookVariant() {
    return 1;
}
