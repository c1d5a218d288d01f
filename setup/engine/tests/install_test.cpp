// Whole installations as processes in a sandbox: setup with its language libraries, a hook
// library that writes its calls to standard error, a "setup.cfg" and a "setup.fil" packed with
// Info-ZIP zip; HOME, XDG_*, the registry and TEMP in the test's folder, the null display, and a
// response file that answers the wizard through automation.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "setup/engine/exit_codes.h"
#include "setup/engine/tests/setup_sandbox.h"
#include "testing/command_output.h"
#include "vostel/os/registry.h"

namespace {

using namespace setup_sandbox;

const Tree kVersion1 = {{"note", "#!/bin/sh\necho one\n"},
                        {"note.png", "png"},
                        {"docs/readme.txt", "one\n"},
                        {"dummy.tmp", ""},
                        {"settings.ini", "mine=1\n"}};
const Tree kVersion2 = {
    {"note", "#!/bin/sh\necho two\n"}, {"note.png", "png2"}, {"docs/readme.txt", "two\n"},
    {"docs/new.txt", "new\n"},         {"dummy.tmp", ""},    {"settings.ini", "theirs=2\n"}};

const char* kShortcuts =
    "StartmenuOpts=Note;*note;;note.png:0|Read me;note;docs/readme.txt|Web;https://www.halvo.example/"
    "|Climb;../../../bin/sh|../Up;note|Abs;/bin/sh;-c x\r\n"
    "StartmenuUninstall=1\r\nDesktopIcon=2\r\nProtectedFiles=settings.ini\r\n"
    "FileTypes=.hnote;Note.File=Note file;note;note.png,0;{textedit}|.bad;Broken=;note;note.png\r\n";

TEST_F(SetupInstallTest, NewInstallationRegistersEverything) {
    Product("1.0", kVersion1, kShortcuts);
    Response("AcceptLicence=1\r\nDesktop=1\r\n");
    const RunResult run = Run();
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err;

    Tree expected = kVersion1;
    expected.erase("dummy.tmp");
    Tree installed = Read(target_);
    EXPECT_EQ(installed.count("setup"), 1u);
    EXPECT_EQ(installed.count("setupenglish.so"), 1u);
    installed.erase("setup");
    installed.erase("setupenglish.so");
    installed.erase("docs");
    EXPECT_EQ(installed, expected);

    // The record, value by value; the write test is not among the files.
    const std::vector<std::pair<const char*, std::string>> values = {
        {"DisplayName", "Note"},
        {"DisplayVersion", "1.0"},
        {"DisplayIcon", target_ + "/note.png"},
        {"Publisher", "Halvo Software"},
        {"AppName", "Note"},
        {"UninstallString", "\"" + target_ + "/setup\" -remove \"Note\""},
        {"UninstallPath", target_},
        {"UninstallRootClasses", ".hnote|Note.File"},
        {"UninstallProtect", "settings.ini"},
        {"UninstallStartmenu", Path("home/.local/share/halvo/Start Menu/Programs/Note")},
        {"UninstallStartmenuFiles", "Note|Read me|Web|Remove Note"},
        {"UninstallDesktopFiles", "Note"},
    };
    for (const auto& [name, data] : values) EXPECT_EQ(Value(name), data) << name;
    std::string files = Value("UninstallFiles");
    EXPECT_LACKS(files, "dummy.tmp");
    for (const char* name : {"note", "note.png", "docs/readme.txt", "settings.ini", "|setup|setupenglish.so"})
        EXPECT_HAS(files, name);

    // File types: the complete entry only; the edit verb opens the desktop's handler.
    EXPECT_EQ(Value("", "Software\\Classes\\.hnote"), "Note.File");
    EXPECT_EQ(Value("", "Software\\Classes\\Note.File\\Shell\\open\\command"), target_ + "/note");
    EXPECT_EQ(Value("", "Software\\Classes\\Note.File\\Shell\\edit\\command"), "xdg-open %1");
    EXPECT_EQ(Value("", "Software\\Classes\\.bad"), "<none>");

    // Shell links read back by lnkinfo.
    const std::string menu = Path("home/.local/share/halvo/Start Menu/Programs/Note");
    const std::string link = testing_support::CommandOutput("lnkinfo '" + menu + "/Read me.LNK' 2>&1");
    EXPECT_HAS(link, target_ + "/note");
    EXPECT_HAS(link, "docs/readme.txt");
    const std::string remove = testing_support::CommandOutput("lnkinfo '" + menu + "/Remove Note.LNK' 2>&1");
    EXPECT_HAS(remove, "-remove Note");
    EXPECT_HAS(Slurp(menu + "/Web.URL"), "URL=https://www.halvo.example/\r\n");
    EXPECT_TRUE(fs::exists(Path("home/Desktop/Note.LNK")));
    // Shortcuts whose name or target leads outside are not made, neither as link nor as entry.
    for (const auto& entry : fs::recursive_directory_iterator(Path("home"))) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find("Climb"), std::string::npos) << entry.path();
        EXPECT_EQ(name.find("Up"), std::string::npos) << entry.path();
        EXPECT_EQ(name.find("Abs"), std::string::npos) << entry.path();
    }

    // Desktop entries pass desktop-file-validate and point into the target folder.
    const std::string apps = Path("home/.local/share/applications");
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(apps)) {
        if (entry.path().extension() != ".desktop") continue;
        ++entries;
        const std::string report =
            testing_support::CommandOutput("desktop-file-validate '" + entry.path().string() + "' 2>&1");
        EXPECT_EQ(report, "") << entry.path();
    }
    EXPECT_EQ(entries, 4);
    const std::string main = Slurp(apps + "/halvo-Note-Note.desktop");
    EXPECT_HAS(main, "Exec=" + target_ + "/note\n");
    EXPECT_HAS(main, "MimeType=application/x-note.file;\n");
    EXPECT_HAS(Slurp(Path("home/.local/share/mime/packages/halvo-Note.xml")), "<glob pattern=\"*.hnote\"/>");
    EXPECT_EQ(testing_support::CommandOutput("desktop-file-validate '" + Path("home/Desktop/Note.desktop") +
                                             "' 2>&1"),
              "");

    // The hooks in order, with the install mode on the copy call.
    std::string hooks;
    for (std::size_t at = run.err.find("testhook "); at != std::string::npos;
         at = run.err.find("testhook ", at + 1))
        hooks += run.err.substr(at + 9, run.err.find('\n', at) - at - 9) + ";";
    EXPECT_HAS(hooks,
               "SetupHook 1 <null>;NewSetupHook 0 0;NewSetupHook 1 9;NewSetupHook 5 1;NewSetupHook 6 1;");
    EXPECT_HAS(hooks, "NewSetupHook 7 0;SetupHook 8 " + target_ + ";NewSetupHook 8 0;");
    EXPECT_HAS(hooks, "NewSetupHook 9 0;NewSetupHook 10 0;");
    EXPECT_HAS(hooks, "NewSetupHook 6 7;SetupHook 2 " + target_ + ";NewSetupHook 2 1;");
    EXPECT_FALSE(fs::exists(target_ + "/.setup-journal"));
}

TEST_F(SetupInstallTest, SameVersionAgainAndUpdate) {
    Product("1.9", kVersion1, kShortcuts);
    Response("AcceptLicence=1\r\n");
    ASSERT_EQ(Run().exitCode, setup::kExitOk);

    // The same version: "repair" preselected, the licence skipped, the folder fixed (the typed
    // folder is ignored), the protected file kept.
    Put(target_ + "/settings.ini", "user=edited\n");
    Response("TargetFolder=" + Path("elsewhere") + "\r\nInstallMode=update\r\n");
    RunResult run = Run();
    EXPECT_EQ(run.exitCode, 3) << "update is not offered for the same version:\n" << run.err;
    Response("TargetFolder=" + Path("elsewhere") + "\r\n");
    run = Run();
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err;
    EXPECT_HAS(run.err, "testhook NewSetupHook 7 0");
    // No AcceptLicence in the response: the licence page was skipped.
    EXPECT_FALSE(fs::exists(Path("elsewhere")));
    EXPECT_EQ(Slurp(target_ + "/settings.ini"), "user=edited\n");

    // 1.10 is newer than 1.9: an update, with the new files in place and no aside copies left.
    Product("1.10", kVersion2, kShortcuts);
    Response("AcceptLicence=1\r\nInstallMode=same\r\n");
    EXPECT_EQ(Run().exitCode, 3) << "repair is not offered for an update";
    Response("AcceptLicence=1\r\n");
    run = Run();
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err;
    EXPECT_EQ(Value("DisplayVersion"), "1.10");
    EXPECT_EQ(Slurp(target_ + "/note"), kVersion2.at("note"));
    EXPECT_EQ(Slurp(target_ + "/docs/new.txt"), "new\n");
    EXPECT_EQ(Slurp(target_ + "/settings.ini"), "user=edited\n");
    for (const auto& [name, bytes] : Read(target_)) EXPECT_LACKS(name, ".setup-aside");
}

TEST_F(SetupInstallTest, ServiceStoppedAroundTheCopy) {
    // The product's service program records each call with the readme it sees at that moment,
    // so the log shows whether it ran before or after the copy. Its exit code for /STOP decides
    // whether it is started again. An abandoned copy puts the old files back, so the stopped
    // service is started again on them rather than left down.
    struct Case {
        int stopExit;
        bool abandoned;
        const char* calls;
    } cases[] = {
        {0, false, "/STOP one|/START two|"},
        {1, false, "/STOP one|"},
        {0, true, "/STOP one|/START one|"},
    };
    for (const Case& c : cases) {
        const std::string what =
            "/STOP exits " + std::to_string(c.stopExit) + (c.abandoned ? ", copy abandoned" : "");
        fs::remove_all(target_);
        fs::remove_all(Path("registry"));
        SetUp_Registry();
        Product("1.0", kVersion1);
        Response("AcceptLicence=1\r\n");
        ASSERT_EQ(Run().exitCode, setup::kExitOk) << what;
        const std::string log = Path("service.log");
        fs::remove(log);
        Put(target_ + "/service", "#!/bin/sh\nprintf '%s %s|' \"$1\" \"$(cat docs/readme.txt)\" >> '" + log +
                                      "'\n[ \"$1\" = /STOP ] && exit " + std::to_string(c.stopExit) +
                                      "\nexit 0\n");
        fs::permissions(target_ + "/service", fs::perms::owner_all);
        Product("2.0", kVersion2);
        if (c.abandoned) {
            // An entry climbing out of the target folder fails to extract; No abandons the copy.
            Put(Path("append.py"), "import zipfile\nz = zipfile.ZipFile('" + program_ +
                                       "/setup.fil', 'a')\nz.writestr('../escape.txt', 'evil')\nz.close()\n");
            ASSERT_EQ(std::system(("python3 '" + Path("append.py") + "'").c_str()), 0);
        }
        Response(c.abandoned ? "AcceptLicence=1\r\nRetryExtract=No\r\nCancelAnswer=Yes\r\n"
                             : "AcceptLicence=1\r\n");
        const RunResult run = Run();
        ASSERT_EQ(run.exitCode, c.abandoned ? setup::kExitCancelled : setup::kExitOk) << what << "\n"
                                                                                      << run.err;
        EXPECT_EQ(Slurp(log), c.calls) << what;
        EXPECT_EQ(Slurp(target_ + "/docs/readme.txt"), c.abandoned ? "one\n" : "two\n") << what;
    }
}

TEST_F(SetupInstallTest, DeleteAfterExtractAndNoCopyComplete) {
    // DeleteAfterExtract runs after the wizard, finished or cancelled; a name leading outside
    // the target folder is refused. NoCopyComplete moves the copy page on by itself.
    struct Case {
        const char* extra;
        const char* response;
        int exitCode;
    } cases[] = {
        {"", "AcceptLicence=1\r\n", setup::kExitOk},
        {"NoCopyComplete=1\r\n", "AcceptLicence=1\r\n", setup::kExitOk},
        {"", "AcceptLicence=1\r\nCancelAt=5\r\nCancelAnswer=Yes\r\n", setup::kExitCancelled},
    };
    const std::string outside = Path("apps/outside.txt");
    const std::string absolute = Path("absolute.txt");
    for (const Case& c : cases) {
        const std::string what = std::string(c.extra) + c.response;
        fs::remove_all(target_);
        fs::remove_all(Path("registry"));
        SetUp_Registry();
        fs::create_directories(Path("apps"));
        Put(outside, "keep");
        Put(absolute, "keep");
        Product("1.0", kVersion1,
                std::string("DeleteAfterExtract=docs/readme.txt|../outside.txt|") + absolute +
                    "|missing.txt\r\n" + c.extra);
        Response(c.response);
        const RunResult run = Run();
        EXPECT_EQ(run.exitCode, c.exitCode) << what << "\n" << run.err;
        EXPECT_TRUE(fs::exists(target_ + "/note")) << what;
        EXPECT_FALSE(fs::exists(target_ + "/docs/readme.txt")) << what;
        EXPECT_EQ(Slurp(outside), "keep") << what;
        EXPECT_EQ(Slurp(absolute), "keep") << what;
        // The deleted file was installed, so the record still names it.
        EXPECT_HAS(Value("UninstallFiles"), "docs/readme.txt");
        EXPECT_HAS(run.err, "testhook NewSetupHook 6 5");
    }
}

TEST_F(SetupInstallTest, AllUsersOfferedOnlyWithTheirFolder) {
    Product("1.0", kVersion1, kShortcuts);
    Response("AcceptLicence=1\r\nStartMenu=all\r\n");
    RunResult run = Run();
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_HAS(run.err, "StartMenu=all is not offered");
    EXPECT_EQ(Value("UninstallStartmenu"), "<none>");

    fs::create_directories(Path("common/Programs"));
    run = Run();
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err;
    EXPECT_EQ(Value("UninstallStartmenu"), Path("common/Programs/Note"));
    EXPECT_TRUE(fs::is_directory(Path("common/Programs/Note")));
}

TEST_F(SetupInstallTest, HookInsertsStepsBeforeAdvertise) {
    Set("TESTHOOK_STEPS", "1");
    Product("1.0", kVersion1);
    Response("AcceptLicence=1\r\n");
    const RunResult run = Run();
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err;
    std::string shown;
    for (std::size_t at = run.err.find("testhook NewSetupHook 6 "); at != std::string::npos;
         at = run.err.find("testhook NewSetupHook 6 ", at + 1))
        shown += run.err.substr(at + 24, run.err.find('\n', at) - at - 24) + ";";
    EXPECT_EQ(shown, "1;2;3;4;5;16;15;6;7;");
    EXPECT_TRUE(fs::exists(target_ + "/note"));
}

TEST_F(SetupInstallTest, CancelAtEachPage) {
    struct Case {
        int step;
        const char* answer;
        int exitCode;
        bool installed;
    } cases[] = {
        {1, "Yes", setup::kExitCancelled, false}, {2, "Yes", setup::kExitCancelled, false},
        {3, "Yes", setup::kExitCancelled, false}, {5, "Yes", setup::kExitCancelled, true},
        {4, "Yes", setup::kExitCancelled, true},  {1, "No", setup::kExitOk, true},
        {3, "No", setup::kExitOk, true},          {5, "No", setup::kExitOk, true},
    };
    for (const Case& c : cases) {
        const std::string what = "cancel at " + std::to_string(c.step) + ", " + c.answer;
        fs::remove_all(target_);
        fs::remove_all(Path("registry"));
        SetUp_Registry();
        Product("1.0", kVersion1);
        Response("AcceptLicence=1\r\nCancelAt=" + std::to_string(c.step) + "\r\nCancelAnswer=" + c.answer +
                 "\r\n");
        const RunResult run = Run();
        EXPECT_EQ(run.exitCode, c.exitCode) << what << "\n" << run.err;
        EXPECT_EQ(fs::exists(target_ + "/note"), c.installed) << what;
        EXPECT_EQ(Value("UninstallPath") == target_, c.installed) << what;
        EXPECT_HAS(run.err, std::string("testhook NewSetupHook 2 ") + (c.exitCode == 0 ? "1" : "0"));
    }
}

TEST_F(SetupInstallTest, UnansweredQuestionsEndTheRun) {
    Product("1.0", kVersion1);
    Response("");
    RunResult run = Run();
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_HAS(run.err, "AcceptLicence=1");
    EXPECT_FALSE(fs::exists(target_ + "/note"));

    // A cancel question nobody answers.
    Response("AcceptLicence=1\r\nCancelAt=3\r\n");
    run = Run();
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_FALSE(fs::exists(target_ + "/note"));
}

TEST_F(SetupInstallTest, HostileArchiveInstallsNothingOutside) {
    Product("1.0", {{"note", "x"}});
    // Entries climbing out and an absolute one, after a sound entry.
    const std::string script = "import zipfile\nz = zipfile.ZipFile('" + program_ +
                               "/setup.fil', 'w')\nfor n in ['note', '../escape.txt', '" +
                               Path("abs-escape.txt") + "']:\n    z.writestr(n, 'evil')\nz.close()\n";
    Put(Path("make.py"), script);
    ASSERT_EQ(std::system(("python3 '" + Path("make.py") + "'").c_str()), 0);
    Response("AcceptLicence=1\r\nRetryExtract=No\r\nCancelAnswer=Yes\r\n");
    const RunResult run = Run();
    EXPECT_EQ(run.exitCode, setup::kExitCancelled) << run.err;
    EXPECT_FALSE(fs::exists(Path("apps/escape.txt")));
    EXPECT_FALSE(fs::exists(Path("abs-escape.txt")));
    EXPECT_FALSE(fs::exists(target_ + "/note")) << "an abandoned copy is rolled back";
    EXPECT_FALSE(fs::exists(target_)) << "the folder the copy made goes too";
    EXPECT_EQ(Value("UninstallPath"), "<none>");
}

TEST_F(SetupInstallTest, KilledCopyLeavesOldOrNewInstallation) {
    Tree old, fresh;
    for (int i = 0; i < 400; ++i) {
        old["f/" + std::to_string(i)] = "old " + std::to_string(i) + std::string(2000, 'o');
        fresh["f/" + std::to_string(i)] = "new " + std::to_string(i) + std::string(3000, 'n');
    }
    fresh["g/extra"] = "extra";
    Product("1.0", old);
    Response("AcceptLicence=1\r\n");
    ASSERT_EQ(Run().exitCode, setup::kExitOk);
    const Tree before = Read(target_);
    std::mt19937 random(19);
    int sawOld = 0, sawNew = 0;
    for (int trial = 0; trial < 8; ++trial) {
        Product("2.0", fresh);
        Response("AcceptLicence=1\r\n");
        const pid_t pid = Start();
        // Kill somewhere in the copy: it begins with the journal, and takes a few hundred ms.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(target_ + "/.setup-journal") && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 200000));
        kill(pid, SIGKILL);
        Finish(pid);
        // The next run recovers before its wizard; cancelling it at once leaves what recovery made.
        Response("CancelAt=1\r\nCancelAnswer=Yes\r\n");
        Run();
        const Tree after = Read(target_);
        if (after == before) {
            ++sawOld;
        } else {
            ++sawNew;
            std::string differs;  // what sets the tree apart from the old one, for the report
            for (const auto& [name, bytes] : after)
                if (!before.count(name) || before.at(name) != bytes) differs += name + " ";
            for (const auto& [name, bytes] : before)
                if (!after.count(name)) differs += "-" + name + " ";
            for (const auto& [name, bytes] : fresh)
                ASSERT_EQ(after.count(name) ? after.at(name).substr(0, 8) : "<missing>", bytes.substr(0, 8))
                    << name << "; differs from the old tree: " << differs.substr(0, 400);
        }
        for (const auto& [name, bytes] : after) EXPECT_LACKS(name, ".setup-");
        // Back to the old installation for the next trial.
        Product("1.0", old);
        if (after != before) {
            fs::remove_all(target_);
            fs::remove_all(Path("registry"));
            SetUp_Registry();
            Response("AcceptLicence=1\r\n");
            ASSERT_EQ(Run().exitCode, setup::kExitOk);
        }
    }
    std::printf("killed copies: %d rolled back, %d finished\n", sawOld, sawNew);
}

}  // namespace
