/*
 * Tests the shell services of OSYS inside the sandbox: binary shell links, internet shortcut
 * files, starting programs, and ShellOpen. Shell links are checked by reading them back with the
 * external lnkinfo tool, and Field picks single values out of its report. The link test is skipped
 * when that tool is absent. Internet shortcuts are compared with the exact bytes written, and
 * StartProgram is driven by a small shell script that records its working folder and arguments.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "os_sandbox.h"
#include "testing/command_output.h"
#include "vostel/os/assert.h"
#include "vostel/os/osys.h"

namespace {

namespace fs = std::filesystem;

// The value lnkinfo prints for a label ("\tLocal path\t\t\t: /x" gives "/x").
std::string Field(const std::string& report, const std::string& label) {
    const auto at = report.find("\t" + label);
    if (at == std::string::npos) return "<none>";
    const auto colon = report.find(": ", at);
    const auto end = report.find('\n', colon);
    return report.substr(colon + 2, end - colon - 2);
}

class OsysShellTest : public OsSandboxTest {};

TEST_F(OsysShellTest, ShellLinkIsReadBackByLnkinfo) {
    if (testing_support::CommandOutput("command -v lnkinfo").empty())
        GTEST_SKIP() << "lnkinfo (liblnk-utils) is not installed";
    Put(Path("App"), "#!/bin/sh\n");
    fs::create_directories(Path("Menu"));
    // The name "Menu/App." comes out as Menu/App.LNK. The working folder "work dir" need not exist
    // to be stored.
    ASSERT_EQ(OSYS::CreateShellLink(Path("Menu/App.").c_str(), Path("App").c_str(), "-x \"two words\"",
                                    Path("work dir").c_str(), "Start the Äpp", Path("app.png").c_str(), 2),
              1);
    const std::string link = Path("Menu/App.LNK");
    ASSERT_TRUE(fs::exists(link));
    const std::string report = testing_support::CommandOutput("lnkinfo '" + link + "'");
    // Every field must come back unchanged, including the quotes in the arguments and the
    // non-ASCII description.
    EXPECT_EQ(Field(report, "Local path"), Path("App"));
    EXPECT_EQ(Field(report, "Command line arguments"), "-x \"two words\"");
    EXPECT_EQ(Field(report, "Working directory"), Path("work dir"));
    EXPECT_EQ(Field(report, "Description"), "Start the Äpp");
    EXPECT_EQ(Field(report, "Icon location"), Path("app.png"));
    EXPECT_EQ(Field(report, "Icon index"), "2");

    // Without a working folder the target's own folder is taken; a negative icon index means none.
    ASSERT_EQ(OSYS::CreateShellLink(Path("Plain.lnk").c_str(), Path("App").c_str(), nullptr, nullptr, "Plain",
                                    Path("app.png").c_str(), -1),
              1);
    const std::string plain = testing_support::CommandOutput("lnkinfo '" + Path("Plain.lnk") + "'");
    // dir_ is the sandbox folder in which App lies.
    EXPECT_EQ(Field(plain, "Working directory"), dir_.string());
    EXPECT_EQ(Field(plain, "Icon location"), "<none>");
    // Null arguments leave no field in the link at all.
    EXPECT_EQ(Field(plain, "Command line arguments"), "<none>");

    // When the folder doesn't exist, the call returns 0 and leaves no file.
    EXPECT_EQ(OSYS::CreateShellLink(Path("missing/x").c_str(), Path("App").c_str(), "", "", "", nullptr, 0),
              0);
    EXPECT_FALSE(fs::exists(Path("missing/x.LNK")));
}

TEST_F(OsysShellTest, InternetShortcutContentIsExact) {
    ASSERT_EQ(OSYS::CreateShellLinkUrl(Path("Web.URL").c_str(), "https://example.org/a?b=c", nullptr), 1);
    // The file holds exactly a section line and a URL line, each ended by CR LF, and nothing else.
    EXPECT_EQ(Slurp(Path("Web.URL")), "[InternetShortcut]\r\nURL=https://example.org/a?b=c\r\n");

    // An address with a line break would add lines of its own: refused, nothing written.
    EXPECT_EQ(OSYS::CreateShellLinkUrl(Path("Bad.URL").c_str(), "https://x\r\nIconFile=/etc/passwd", nullptr),
              0);
    EXPECT_FALSE(fs::exists(Path("Bad.URL")));

    // A name that doesn't end in .URL is still written and returns 1, but it raises one assertion
    // on its last four characters.
    halvo::AssertCounter reports;
    EXPECT_EQ(OSYS::CreateShellLinkUrl(Path("web.txt").c_str(), "https://example.org/", nullptr), 1);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "STRING(lnkfile).Right(4)==\".URL\"");
}

TEST_F(OsysShellTest, StartProgramWaitsAndReportsExitCodes) {
    // The script writes its working folder and its second argument into the file named by its
    // first argument, then exits with 7. With the last argument 1, StartProgram waits and returns
    // that code, and "two words" arrives as one argument.
    Put(Path("tool"), "#!/bin/sh\npwd > \"$1\"\necho \"$2\" >> \"$1\"\nexit 7\n");
    fs::permissions(Path("tool"), fs::perms::owner_all);
    fs::create_directories(Path("work"));
    const std::string args = "\"" + Path("out.txt") + "\" \"two words\"";
    EXPECT_EQ(OSYS::StartProgram(Path("tool").c_str(), args.c_str(), Path("work").c_str(), "Title", 1), 7);
    EXPECT_EQ(Slurp(Path("out.txt")), Path("work") + "\ntwo words\n");

    // A leading "*" hides it; a path that comes quoted is taken as it stands.
    const std::string hidden = "*\"" + Path("tool") + "\"";
    EXPECT_EQ(OSYS::StartProgram(hidden.c_str(), args.c_str(), nullptr, nullptr, 1), 7);

    // A missing program or a missing working folder gives -1, which is distinct from the exit
    // codes returned above.
    EXPECT_EQ(OSYS::StartProgram(Path("missing").c_str(), nullptr, nullptr, nullptr, 1), -1);
    EXPECT_EQ(OSYS::StartProgram(Path("tool").c_str(), args.c_str(), Path("no-dir").c_str(), nullptr, 1), -1);
    // Bare names such as true and false run without a path. With the last argument 1, false gives
    // its exit code of 1.
    EXPECT_EQ(OSYS::StartProgram("true", nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(OSYS::StartProgram("false", nullptr, nullptr, nullptr, 1), 1);
}

TEST_F(OsysShellTest, ShellOpenIsOnlyLoggedInTests) {
    // ShellOpen returns 1 for an address and 0 for a null one.
    EXPECT_EQ(OSYS::ShellOpen("https://example.org/", nullptr), 1);
    EXPECT_EQ(OSYS::ShellOpen(nullptr, nullptr), 0);
}

}  // namespace
