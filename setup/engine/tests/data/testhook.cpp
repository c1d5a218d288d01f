// A hook library for the tests of setup. Built once per set of exports (TESTHOOK_BOTH, _OLD,
// _NEW, _NONE). Every call is written to standard error, where the tests read it; SetupHook
// refuses (returns 0) the request word "REFUSE". With TESTHOOK_STEPS set in the environment,
// NewSetupHook 0 inserts the configuration steps 16 and 15 before the advertise step, as a
// product hook does, with no page function of their own (the wizard's page loop runs them).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define TESTHOOK_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(TESTHOOK_BOTH) || defined(TESTHOOK_OLD)
TESTHOOK_EXPORT int SetupHook(int code, const char* text) {
    std::fprintf(stderr, "testhook SetupHook %d %s\n", code, text ? text : "<null>");
    return text && std::strcmp(text, "REFUSE") == 0 ? 0 : 1;
}
#endif

#if defined(TESTHOOK_BOTH) || defined(TESTHOOK_NEW)
namespace {

// The wizard's step entry, field for field; the page function is never set here.
struct Step {
    int idstep;
    int title;
    int subtitle;
    int templateId;
    int pageOption;
    void* page;
    int userData;
};
constexpr int kFreeSteps = 7 + 7;  // the table's entries before its end marker

void InsertConfigurationSteps(Step* steps) {
    int advertise = -1, used = 0;
    while (used < kFreeSteps && steps[used].idstep != 0) {
        if (steps[used].idstep == 6) advertise = used;
        ++used;
    }
    if (advertise < 0 || used + 2 > kFreeSteps) return;
    for (int i = used - 1; i >= advertise; --i) steps[i + 2] = steps[i];
    steps[advertise] = Step{16, 2922, 2923, 2011, 0, nullptr, 0};
    steps[advertise + 1] = Step{15, 2920, 2921, 2010, 0, nullptr, 0};
}

}  // namespace

TESTHOOK_EXPORT int NewSetupHook(int code, int value, const char*, const char*, int, void* data) {
    std::fprintf(stderr, "testhook NewSetupHook %d %d\n", code, value);
    if (code == 0 && data && std::getenv("TESTHOOK_STEPS"))
        InsertConfigurationSteps(static_cast<Step*>(data));
    return 1;
}
#endif

// Something to export in every variant, so that even the bare library is a valid module.
TESTHOOK_EXPORT int TestHookVariant() {
    return 1;
}
