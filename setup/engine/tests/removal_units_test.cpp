// The removal's checks as tables: keys, folders a remove-all may empty, and the feedback mail.
#include <gtest/gtest.h>

#include <string>

#include "setup/engine/removal.h"
#include "setup/engine/removal_pages.h"

namespace {

// Each accepted key is a plain name, and spaces and digits are allowed. Each refused key is empty,
// holds "..", or holds a forward or back slash. "a..b" shows that ".." is refused even in the
// middle of a name.
TEST(RemovalChecks, KeysAreOnePlainName) {
    for (const char* key : {"Note", "VEK5", "My Product 2"}) EXPECT_TRUE(setup::RemovalKeySafe(key)) << key;
    for (const char* key : {"", "..", "a..b", "..\\Run", "a/b", "a\\b", "/"})
        EXPECT_FALSE(setup::RemovalKeySafe(key)) << key;
}

// Each refused folder must also come with a non-empty reason in why. The accepted folders lie
// below /opt or below home, never at them.
TEST(RemovalChecks, RemoveAllRefusesRootsHomeAndSystemFolders) {
    // HOME falls back to "/root" when unset, so the home case always has a value to test.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/root";
    for (const std::string& folder :
         {std::string("/"), std::string("/opt"), std::string("/usr/lib/x"), home, std::string("/etc/x"),
          std::string("relative/x"), std::string("/a/../b")}) {
        std::string why;
        EXPECT_FALSE(setup::TreeRemovable(folder, why)) << folder;
        EXPECT_FALSE(why.empty()) << folder;
    }
    std::string why;
    // why is shared by both calls and is printed only when a check fails.
    EXPECT_TRUE(setup::TreeRemovable("/opt/halvo-test-product", why)) << why;
    EXPECT_TRUE(setup::TreeRemovable(home + "/apps/Note", why)) << why;
}

TEST(RemovalChecks, FeedbackMail) {
    setup::FeedbackMail mail;
    // The contact string is "recipient;server". The asserts show the sender is "anonymous@" plus
    // the recipient's domain, and the subject is "<name> V<version> uninstall".
    ASSERT_TRUE(
        setup::BuildFeedbackMail("help@maker.example;smtp.maker.example", "Note", "1.2", "bye", mail));
    EXPECT_EQ(mail.sender, "anonymous@maker.example");
    EXPECT_EQ(mail.recipient, "help@maker.example");
    EXPECT_EQ(mail.server, "smtp.maker.example");
    EXPECT_EQ(mail.subject, "Note V1.2 uninstall");
    EXPECT_EQ(mail.body, "bye");
    // A name from the registry with line breaks cannot add header lines.
    ASSERT_TRUE(setup::BuildFeedbackMail("a@b.c;d.e", "Note\r\nBcc: x@y.z", "1\n", "", mail));
    // Both the name and the version carry line breaks, yet the built subject holds neither CR nor
    // LF.
    EXPECT_EQ(mail.subject.find_first_of("\r\n"), std::string::npos);
    // Refused: empty text, a recipient without "@", no server part, an empty server, and
    // "localhost" as the server.
    for (const char* bad : {"", "nobody;smtp.x.y", "a@b.c", "a@b.c;", "a@b.c;localhost"})
        EXPECT_FALSE(setup::BuildFeedbackMail(bad, "Note", "1", "", mail)) << bad;
}

}  // namespace
