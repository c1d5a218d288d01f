/*
 * Tests RAISEPRIORITY, GETPRIVILEGE and NULLDACL over the platform layer: priority classes mapped
 * to nice values, privilege names mapped to capabilities with SeShutdownPrivilege following
 * CAP_SYS_BOOT, and a security record that opens created objects to everyone. Changes to
 * capabilities run on a worker thread that is joined before the test goes on. Tests that need a
 * permitted capability skip without it.
 */
#include "platform/privileges.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include "drop_capability.h"
#include "platform/priority.h"
#include "platform/security.h"
#include "vostel/os/assert.h"
#include "vostel/os/getprivilege.h"
#include "vostel/os/nulldacl.h"
#include "vostel/os/raisepriority.h"

namespace {

// Runs f on a thread that may not raise its priority: no CAP_SYS_NICE and a nice limit of 0.
template <class F>
void WithoutNicePermission(F f) {
    // Keeps the old limit and drops CAP_SYS_NICE. It then lowers the soft RLIMIT_NICE to 0 while
    // keeping the hard limit, runs f, and restores the soft limit. The dropped capability is not
    // given back. A failed ASSERT returns only from this lambda.
    std::thread([&] {
        rlimit limit;
        getrlimit(RLIMIT_NICE, &limit);
        const rlimit none{0, limit.rlim_max};
        ASSERT_TRUE(DropPermitted(CAP_SYS_NICE));
        ASSERT_EQ(setrlimit(RLIMIT_NICE, &none), 0);
        f();
        setrlimit(RLIMIT_NICE, &limit);
    }).join();
}

TEST(RaisePriority, RefusedRaiseIsRecordedAndNotUndone) {
    const int before = platform::ProcessNice();
    WithoutNicePermission([&] {
        {
            // A refused raise leaves RaiseOk at 0 and the nice value unchanged. Leaving the scope
            // does not change it either.
            RAISEPRIORITY raise(platform::HIGH_PRIORITY_CLASS);
            EXPECT_EQ(raise.RaiseOk, 0);
            EXPECT_EQ(platform::ProcessNice(), before);
        }
        EXPECT_EQ(platform::ProcessNice(), before);
    });
}

TEST(RaisePriority, UnknownClassIsRefused) {
    const int before = platform::ProcessNice();
    // A value that is none of the priority classes is refused, and nice stays as it was.
    RAISEPRIORITY raise(0x1234);
    EXPECT_EQ(raise.RaiseOk, 0);
    EXPECT_EQ(platform::ProcessNice(), before);
}

TEST(RaisePriority, RaisesEveryThreadAndRestoresThePreviousValue) {
    if (!platform::CapabilityPermitted(CAP_SYS_NICE)) GTEST_SKIP() << "needs CAP_SYS_NICE";
    const int before = platform::ProcessNice();
    {
        // The default class maps to nice -10, which a second thread also reads, so the change
        // covers the whole process.
        RAISEPRIORITY raise;  // the high class
        EXPECT_EQ(raise.RaiseOk, 1);
        EXPECT_EQ(platform::ProcessNice(), -10);
        int other = 0;
        std::thread([&] { other = platform::ProcessNice(); }).join();
        EXPECT_EQ(other, -10);
    }
    EXPECT_EQ(platform::ProcessNice(), before);
    {
        // The second class is the one restored on destruction: IDLE gives 19 while alive, and
        // afterwards nice is -5, not the earlier value. That is why SetProcessNice(before)
        // follows.
        RAISEPRIORITY lower(platform::IDLE_PRIORITY_CLASS, platform::ABOVE_NORMAL_PRIORITY_CLASS);
        EXPECT_EQ(platform::ProcessNice(), 19);
    }
    EXPECT_EQ(platform::ProcessNice(), -5);
    platform::SetProcessNice(before);
}

TEST(RaisePriority, ClassesAndNiceValuesMapBothWays) {
    for (int cls : {platform::IDLE_PRIORITY_CLASS, platform::BELOW_NORMAL_PRIORITY_CLASS,
                    platform::NORMAL_PRIORITY_CLASS, platform::ABOVE_NORMAL_PRIORITY_CLASS,
                    platform::HIGH_PRIORITY_CLASS, platform::REALTIME_PRIORITY_CLASS}) {
        int nice = 99;
        // Preset to 99 so the test shows NiceForPriorityClass writes it. Each class must survive
        // the round trip through its nice value.
        ASSERT_TRUE(platform::NiceForPriorityClass(cls, nice));
        EXPECT_EQ(platform::PriorityClassForNice(nice), cls);
    }
    // Nice values between the classes map to a class: 1 gives normal and 16 gives idle.
    EXPECT_EQ(platform::PriorityClassForNice(1), platform::NORMAL_PRIORITY_CLASS);
    EXPECT_EQ(platform::PriorityClassForNice(16), platform::IDLE_PRIORITY_CLASS);
}

TEST(GetPrivilege, NamesAndWhatTheyYield) {
    struct Case {
        const char* name;
        int held;     // -1: held exactly when the capability is permitted
        int reports;  // assertion reports made
    };
    // Names match without regard to case. Unknown and null names hold nothing and make one report
    // with the condition "ok".
    const Case cases[] = {
        {"SeShutdownPrivilege", -1, 0},    {"seshutdownprivilege", -1, 0},
        {"SeChangeNotifyPrivilege", 1, 0},  // open to everyone here
        {"SeNoSuchPrivilege", 0, 1},       {nullptr, 0, 1},
    };
    const bool permitted = platform::CapabilityPermitted(CAP_SYS_BOOT);
    for (const Case& c : cases) {
        halvo::AssertCounter reports;
        GETPRIVILEGE privilege(c.name);
        EXPECT_EQ(privilege.TestPriv(), c.held < 0 ? permitted : c.held) << (c.name ? c.name : "null");
        EXPECT_EQ(reports.Count(), c.reports) << (c.name ? c.name : "null");
        if (c.reports) {
            EXPECT_EQ(reports.Last().condition, "ok");
        }
    }
}

TEST(GetPrivilege, EnablesForTheScopeAndLeavesAnOuterScopeAlone) {
    if (!platform::CapabilityPermitted(CAP_SYS_BOOT)) GTEST_SKIP() << "needs CAP_SYS_BOOT permitted";
    std::thread([] {
        // Leaves CAP_SYS_BOOT permitted but not effective, so the outer GETPRIVILEGE must enable
        // it. The inner object and its copy end without turning it off while the outer one lives.
        // The capability is off again once the outer one ends.
        ASSERT_TRUE(platform::SetCapabilityEffective(CAP_SYS_BOOT, false));
        {
            GETPRIVILEGE outer("SeShutdownPrivilege");
            EXPECT_EQ(outer.TestPriv(), 1);
            EXPECT_TRUE(platform::CapabilityEffective(CAP_SYS_BOOT));
            {
                GETPRIVILEGE inner("SeShutdownPrivilege");
                GETPRIVILEGE copy = inner;
                EXPECT_EQ(copy.TestPriv(), 1);
            }
            EXPECT_TRUE(platform::CapabilityEffective(CAP_SYS_BOOT));
        }
        EXPECT_FALSE(platform::CapabilityEffective(CAP_SYS_BOOT));
    }).join();
}

TEST(GetPrivilege, AnAccountWithoutThePrivilegeDoesNotGetIt) {
    std::thread([] {
        // With the capability no longer permitted, TestPriv is 0 and no report is made.
        ASSERT_TRUE(DropPermitted(CAP_SYS_BOOT));
        halvo::AssertCounter reports;
        {
            GETPRIVILEGE privilege("SeShutdownPrivilege");
            EXPECT_EQ(privilege.TestPriv(), 0);
        }
        EXPECT_EQ(reports.Count(), 0);
    }).join();
}

TEST(NullDacl, OpensCreatedObjectsToEveryone) {
    auto dacl = std::make_unique<NULLDACL>();
    SECURITY_ATTRIBUTES* attributes = dacl->GetHandle();
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(attributes->nLength, sizeof(SECURITY_ATTRIBUTES));
    EXPECT_EQ(attributes->bInheritHandle, 1);
    EXPECT_TRUE(platform::GrantsEveryone(attributes));

    // A copy keeps the record alive after the original has gone.
    NULLDACL copy = *dacl;
    dacl.reset();
    ASSERT_EQ(copy.GetHandle(), attributes);
    EXPECT_TRUE(platform::GrantsEveryone(copy.GetHandle()));

    struct Case {
        const SECURITY_ATTRIBUTES* attributes;
        unsigned mode, expected;
    };
    const SECURITY_ATTRIBUTES plain{sizeof(SECURITY_ATTRIBUTES), nullptr, 0};
    // Null or plain attributes keep the mode. The everyone record copies the owner bits to group
    // and others: 0600 gives 0666, 0750 gives 0777, and 0400 gives 0444.
    const Case cases[] = {
        {nullptr, 0600, 0600},    {&plain, 0640, 0640},     {attributes, 0600, 0666},
        {attributes, 0750, 0777}, {attributes, 0400, 0444},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::CreationMode(c.attributes, c.mode), c.expected) << std::oct << c.mode;
}

}  // namespace
