// The rc program as the build runs it: exit codes, messages on standard error, and what it
// leaves behind on success and on failure.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "rc_test_support.h"

namespace rc {
namespace {

namespace fs = std::filesystem;

// Runs the built rc program through the shell in a temporary folder of its own and reads back what
// it wrote there.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart, and remove_all first
        // clears anything an earlier aborted run left behind.
        dir_ = fs::temp_directory_path() / ("rc_program_test_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "inc");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Runs rc in the test folder; the exit code, standard error in err.
    int Run(const std::string& arguments, std::string& err) {
        // The cd makes the file names in the arguments and in rc's messages relative to the test
        // folder. Standard error goes to a file there, which Read picks up.
        const std::string command =
            "cd '" + dir_.string() + "' && '" RC_PROGRAM "' " + arguments + " 2> stderr.txt";
        const int status = std::system(command.c_str());
        err = Read("stderr.txt");
        // std::system gives a wait status; a run ended by a signal becomes -1, which matches none
        // of the exit codes the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
};

TEST_F(ProgramTest, BrokenScriptFailsWithFileAndLineAndLeavesNoOutput) {
    Put("broken.rc", "STRINGTABLE\nBEGIN\n  1 \"one\"\n  2 two\nEND\n");
    // A stale output is put in place first, so the check below shows a failed run removes it
    // rather than leaving it.
    Put("out.cpp", "stale output of an earlier run");
    std::string err;
    EXPECT_EQ(Run("-o out.cpp broken.rc", err), 1);
    EXPECT_EQ(err, "broken.rc:4: error: expected the text of string 2, found 'two'\n");
    EXPECT_FALSE(fs::exists(dir_ / "out.cpp"));
}

TEST_F(ProgramTest, WritesDataAndDependencies) {
    Put("inc/ids.h", "#define IDS_LONG 5\n#define IDI_APP 7\n");
    Put("app.png", TinyPng(2, 2));
    Put("main.rc", "#include \"ids.h\"\nIDI_APP ICON app.png\nSTRINGTABLE\nBEGIN\n IDS_LONG \"" +
                       std::string(300, 'x') + "\"\nEND\n");
    std::string err;
    ASSERT_EQ(Run("-I inc -o out.cpp --depfile out.d main.rc", err), 0) << err;
    EXPECT_EQ(err, "main.rc:5: warning: string 5 has 300 characters; only the first 255 are read\n");
    const std::string code = Read("out.cpp");
    EXPECT_NE(code.find("halvo_resources"), std::string::npos);
    EXPECT_NE(code.find("{5u, 300u, \"xxx"), std::string::npos);
    // The dependency file is expected to name the output and then the script and each file read,
    // in the order read, by canonical absolute path.
    const std::string base = fs::canonical(dir_).string();
    EXPECT_EQ(Read("out.d"), base + "/out.cpp: \\\n  " + base + "/main.rc \\\n  " + base +
                                 "/inc/ids.h \\\n  " + base + "/app.png\n");

    // The second run uses the attached -Iinc form and a -D define, and -w keeps the long-string
    // warning off standard error.
    ASSERT_EQ(Run("-w -Iinc -DUNUSED=1 -o out.cpp main.rc", err), 0);
    EXPECT_EQ(err, "");
}

TEST_F(ProgramTest, UsageErrors) {
    std::string err;
    // A missing output or script, an unknown option and two scripts each give exit code 2 with the
    // usage text.
    for (const char* arguments :
         {"", "main.rc", "-o out.cpp", "--nonsense -o out.cpp main.rc", "-o out.cpp a.rc b.rc"}) {
        EXPECT_EQ(Run(arguments, err), 2) << arguments;
        EXPECT_NE(err.find("usage: rc"), std::string::npos);
    }
    EXPECT_EQ(Run("-o out.cpp missing.rc", err), 1);
    EXPECT_EQ(err, "missing.rc: error: cannot read the script\n");
}

}  // namespace
}  // namespace rc
