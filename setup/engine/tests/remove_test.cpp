// Removals as processes in the setup sandbox: the sample-like product installed through the
// response file, then taken away with "-remove"; the first phase starts its copy in a private
// folder of TEMP and ends, so the tests wait for that copy to finish.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/lockfile.h"
#include "setup/engine/exit_codes.h"
#include "setup/engine/tests/setup_sandbox.h"
#include "setup/services/tests/loopback_smtp.h"
#include "vostel/os/registry.h"

namespace {

using namespace setup_sandbox;
namespace fs = std::filesystem;

// settings.ini is listed under ProtectedFiles in kExtras, which is why the removal tests expect it
// to stay.
const Tree kProduct = {{"note", "#!/bin/sh\necho one\n"},
                       {"note.png", "png"},
                       {"docs/readme.txt", "one\n"},
                       {"settings.ini", "mine=1\n"}};

const std::string kExtras =
    "StartmenuOpts=Note;*note;;note.png:0|Read me;note;docs/readme.txt|Web;https://www.halvo.example/\r\n"
    "StartmenuUninstall=1\r\nDesktopIcon=2\r\nProtectedFiles=settings.ini\r\n"
    "FileTypes=.hnote;Note.File=Note file;note;note.png,0;{textedit}\r\n";

class SetupRemoveTest : public SetupInstallTest {
protected:
    // Installs version 1.0 from the program folder with licence and desktop answered. The removal
    // tests rely on the record's UninstallPath pointing at target_.
    void Install(const std::string& moreExtras = "") {
        Product("1.0", kProduct, kExtras + moreExtras);
        Response("AcceptLicence=1\r\nDesktop=1\r\n");
        const RunResult run = Run();
        ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err;
        ASSERT_EQ(Value("UninstallPath"), target_);
    }

    static bool ClassKey(const char* name) {
        // Opening for reading fails when the key is absent, leaving hkApp null.
        REGISTRY key(HKEY_CLASSES_ROOT, name, nullptr, REGISTRY_READ);
        return key.hkApp != nullptr;
    }

    std::string Menu() { return Path("home/.local/share/halvo/Start Menu/Programs/Note"); }
};

TEST_F(SetupRemoveTest, RemovalUndoesTheInstallationAndKeepsProtectedAndForeignFiles) {
    // Snapshot taken before the install so the later scan ignores whatever home already held.
    const Tree homeBefore = Read(Path("home"));
    Install();
    // A file the install did not make, placed in its menu folder; it must survive and keep that
    // folder alive.
    Put(Menu() + "/Mine.LNK", "the user's own");
    const RunResult run = Remove();
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err;

    // Only the protected file is left of the installation.
    EXPECT_EQ(Read(target_), (Tree{{"settings.ini", "mine=1\n"}}));
    EXPECT_EQ(Value("UninstallPath"), "<none>");
    EXPECT_FALSE(ClassKey(".hnote"));
    EXPECT_FALSE(ClassKey("Note.File"));
    // The user's shortcut keeps the menu folder; every entry, link and package the install made
    // is gone.
    Tree home = Read(Path("home"));
    EXPECT_EQ(home.count(".local/share/halvo/Start Menu/Programs/Note/Mine.LNK"), 1u);
    // Each new non-folder entry in home must be one of the desktop's caches, and even those must
    // not name the type.
    for (const auto& [name, bytes] : home) {
        if (homeBefore.count(name) || name.find("Mine.LNK") != std::string::npos || bytes == "<folder>")
            continue;
        // Only the desktop's own caches may stay, and they no longer know the product.
        const bool cache =
            name == ".local/share/applications/mimeinfo.cache" ||
            (name.rfind(".local/share/mime/", 0) == 0 && name.find("/packages/") == std::string::npos);
        EXPECT_TRUE(cache) << name << " was left behind";
        EXPECT_LACKS(bytes, "hnote");
        EXPECT_LACKS(bytes, "x-note");
    }
    EXPECT_FALSE(fs::exists(Path("home/.local/share/mime/packages/halvo-Note.xml")));
    EXPECT_FALSE(fs::exists(Path("home/Desktop/Note.LNK")));
}

TEST_F(SetupRemoveTest, RemoveAllTakesTheFolderAndTheSettingsKeys) {
    Install();
    {
        // The scope closes the settings key before setup runs.
        REGISTRY settings(HKEY_CURRENT_USER, "Software\\Halvo\\Note", nullptr, REGISTRY_CREATE);
        // Points the product's data folder outside the installation so remove-all has a place it
        // must leave alone.
        settings.Write("ApplicationDataDir", Path("mydata").c_str());
    }
    fs::create_directories(Path("mydata"));
    Put(Path("mydata/keep.txt"), "data chosen by the user");
    const RunResult run = Remove("Note", "RemoveAll=1\r\n");
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err;
    EXPECT_FALSE(fs::exists(target_));
    EXPECT_TRUE(fs::exists(Path("mydata/keep.txt")));  // outside the standard places
    REGISTRY settings(HKEY_CURRENT_USER, "Software\\Halvo\\Note", nullptr, REGISTRY_READ);
    // The whole settings key is gone, not just its value.
    EXPECT_EQ(settings.hkApp, nullptr);
}

TEST_F(SetupRemoveTest, TamperedRecordsDeleteNothingOutside) {
    Install();
    Put(Path("outside.txt"), "x");
    Put(Path("home/victim.desktop"), "x");
    Put(Path("home/victim.xml"), "x");
    fs::create_directories(Path("home/docs"));
    Put(Path("home/docs/Letter.LNK"), "x");
    {
        // Shared class keys get a default value beforehand so their survival can be checked
        // afterwards.
        REGISTRY shared(HKEY_CLASSES_ROOT, "Directory\\shell", nullptr, REGISTRY_CREATE);
        shared.Write("", "theirs");
        REGISTRY star(HKEY_CLASSES_ROOT, "*", nullptr, REGISTRY_CREATE);
        star.Write("", "theirs");
        REGISTRY record(HKEY_LOCAL_MACHINE, kRecordKey, nullptr, REGISTRY_WRITE);
        // The record now names a climbing relative path and an absolute path outside the
        // installation.
        record.Write("UninstallFiles", ("note|../../outside.txt|" + Path("outside.txt")).c_str());
        record.Write("UninstallRootClasses", "*|Directory|.hnote|Note.File");
        // One desktop entry is absolute outside the applications folder, the other climbs out of
        // it with "..".
        record.Write("UninstallDesktopEntries", (Path("home/victim.desktop") + "|" +
                                                 Path("home/.local/share/applications/../../victim.desktop"))
                                                    .c_str());
        record.Write("UninstallMimePackage", Path("home/victim.xml").c_str());
        // The start menu record points at an ordinary folder of home holding the user's own link.
        record.Write("UninstallStartmenu", Path("home/docs").c_str());
        record.Write("UninstallStartmenuFiles", "Letter");
    }
    const RunResult run = Remove("Note", "RemoveAll=1\r\n");
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err;
    // None of the files named by the rewritten record is deleted.
    for (const char* kept : {"outside.txt", "home/victim.desktop", "home/victim.xml", "home/docs/Letter.LNK"})
        EXPECT_TRUE(fs::exists(Path(kept))) << kept;
    EXPECT_TRUE(ClassKey("*"));
    EXPECT_TRUE(ClassKey("Directory\\shell"));
    // The genuine parts are still removed: the product's class and its installed program.
    EXPECT_FALSE(ClassKey("Note.File"));
    EXPECT_FALSE(fs::exists(target_ + "/note"));
}

TEST_F(SetupRemoveTest, RemoveAllRefusesAFolderThatHoldsTheHome) {
    Install();
    {
        REGISTRY record(HKEY_LOCAL_MACHINE, kRecordKey, nullptr, REGISTRY_WRITE);
        // The record's folder becomes the sandbox root, which contains home.
        record.Write("UninstallPath", Path("").c_str());
    }
    Put(Path("home/precious.txt"), "x");
    // Running -final directly from target_ skips the copy in TEMP, and the log lands in
    // target_/logit.log.
    program_ = target_;
    Response("RemoveAll=1\r\n");
    const RunResult run = Run({"-remove", "Note", "-final"});
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err;
    EXPECT_HAS(Slurp(target_ + "/logit.log"), "Remove all refused");
    EXPECT_TRUE(fs::exists(Path("home/precious.txt")));
    // The refused remove-all leaves both home and the installed program in place, yet the run
    // still ends with success.
    EXPECT_TRUE(fs::exists(target_ + "/note"));
}

TEST_F(SetupRemoveTest, KeysThatClimbAreRefusedBeforeAnything) {
    Install();
    // Each climbing key fails with the same message a missing product gives, and an unknown key
    // fails too.
    for (const char* key : {"..\\Note", "../Note", "No/te", "No\\te", ".."}) {
        const RunResult run = Remove(key);
        EXPECT_EQ(run.exitCode, setup::kExitFailed) << key;
        EXPECT_HAS(run.err, "Files missing or this software has already been uninstalled!");
    }
    const RunResult none = Remove("Other");
    EXPECT_EQ(none.exitCode, setup::kExitFailed);
    // The failed runs removed nothing and left the record intact.
    EXPECT_TRUE(fs::exists(target_ + "/note"));
    EXPECT_EQ(Value("UninstallPath"), target_);
}

TEST_F(SetupRemoveTest, ASecondRemovalOfTheSameProductEndsSilently) {
    Install();
    // The test holds the removal's lock itself; the assert requires Lock(0) to report 1.
    platform::LockFile marker("Halvo_Uninstall_Note");
    ASSERT_EQ(marker.Lock(0), 1);
    program_ = target_;
    Response("");
    // Both the first phase and the final phase must back off while the lock is held.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-remove", "Note"},
                                                 std::vector<std::string>{"-remove", "Note", "-final"}}) {
        const RunResult run = Run(args);
        EXPECT_EQ(run.exitCode, setup::kExitOk) << run.err;
        EXPECT_HAS(Slurp(target_ + "/logit.log"), "another removal of Note is running");
    }
    EXPECT_TRUE(fs::exists(target_ + "/note"));
    marker.Unlock();
    // Once the lock is released, a normal removal goes through.
    EXPECT_EQ(Remove().exitCode, setup::kExitOk);
    EXPECT_FALSE(fs::exists(target_ + "/note"));
}

TEST_F(SetupRemoveTest, WithoutTempTheRemovalRunsLocallyWithTheHooks) {
    Install();
    // The hook library is placed in the installation, so the local removal finds it there.
    fs::copy_file(std::string(SETUP_TESTHOOKS) + "/setup_testhook_both.so", target_ + "/SETUPHOOK.so");
    // An empty TEMP leaves no place for the copy, so the removal runs from the installation
    // itself.
    Set("TEMP", "");
    const RunResult run = Remove();
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err;
    EXPECT_HAS(run.err, "Cannot copy to temp directory. Local uninstall.");
    EXPECT_FALSE(fs::exists(target_ + "/note"));
    for (const char* call : {"testhook NewSetupHook 11", "testhook SetupHook 3 ",
                             "testhook SetupHook 4 <null>", "testhook NewSetupHook 12"})
        EXPECT_HAS(run.err, call);
}

// The removal's final phase killed at random points, then run again: the second run finds the
// record and finishes; the end is the same as that of an undisturbed removal.
TEST_F(SetupRemoveTest, KilledRemovalFinishesWhenRunAgain) {
    // The fixed seed gives the same kill times on every run of the test.
    std::mt19937 random(23);
    int finishedByRerun = 0;
    for (int trial = 0; trial < 6; ++trial) {
        // Odd trials use remove-all, even trials a plain removal.
        const bool removeAll = trial % 2 == 1;
        const std::string what = "trial " + std::to_string(trial) + (removeAll ? " remove-all" : "");
        // Remove leaves program_ at target_, so each trial resets it and clears the installation,
        // registry and home.
        program_ = Path("program");
        fs::remove_all(target_);
        fs::remove_all(Path("registry"));
        fs::remove_all(Path("home"));
        fs::create_directories(Path("home"));
        SetUp_Registry();
        Install();
        // The final phase as the temporary copy runs it, from outside the installation.
        Response(removeAll ? "RemoveAll=1\r\n" : "");
        logit_ = false;
        const pid_t pid = Start({"-remove", "Note", "-final"});
        // Waits between 0 and just under 0.6 seconds: random() % 600000 microseconds.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 600000));
        kill(pid, SIGKILL);
        // Finish reaps the killed process; its exit code is not checked.
        Finish(pid);
        // A remaining record means the kill came before the end, so the second run must complete
        // the removal.
        if (Value("UninstallPath") != "<none>") {
            ++finishedByRerun;
            const RunResult again = Run({"-remove", "Note", "-final"});
            ASSERT_EQ(again.exitCode, setup::kExitOk) << what << "\n" << again.err;
        }
        logit_ = true;
        // Whichever run finished, the end state must match that of an undisturbed removal.
        EXPECT_EQ(Value("UninstallPath"), "<none>") << what;
        if (removeAll)
            EXPECT_FALSE(fs::exists(target_)) << what;
        else
            EXPECT_EQ(Read(target_), (Tree{{"settings.ini", "mine=1\n"}})) << what;
        EXPECT_FALSE(ClassKey(".hnote")) << what;
        EXPECT_FALSE(ClassKey("Note.File")) << what;
        EXPECT_FALSE(fs::exists(Menu())) << what;
        EXPECT_FALSE(fs::exists(Path("home/Desktop/Note.LNK"))) << what;
        EXPECT_FALSE(fs::exists(Path("home/.local/share/mime/packages/halvo-Note.xml"))) << what;
    }
    std::printf("killed removals: %d finished by a second run\n", finishedByRerun);
}

TEST_F(SetupRemoveTest, FeedbackMailReachesTheServer) {
    // A local mail server that stores what it receives under mailbox.
    loopback::Server server(Path("mailbox"), loopback::ServerOptions{});
    ASSERT_GT(server.Port(), 0) << loopback::Slurp(Path("mailbox/server.log"));
    // The contact is given as "recipient;server", with the loopback server as the server part.
    Install("UninstallEmail=help@maker.example;" + server.Destination() + "\r\n");
    // The feedback text comes through the response file.
    const RunResult run = Remove("Note", "Feedback=Too many windows.\r\n");
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err;
    // Exactly one message must arrive.
    ASSERT_EQ(server.MessageCount(), 1) << run.err;
    const std::string message = server.Content(1);
    EXPECT_HAS(message, "Subject: Note V1.0 uninstall\r\n");
    EXPECT_HAS(message, "From: anonymous@maker.example\r\n");
    EXPECT_HAS(message, "Too many windows.");
    EXPECT_HAS(server.Envelope(1), "help@maker.example");
    // Sending feedback does not stop the removal itself.
    EXPECT_FALSE(fs::exists(target_ + "/note"));
}

// An installation beneath the device manager's folder went onto a handheld device: the manager
// is started and everything goes without the choice page. A folder that only begins like the
// manager's is no such installation.
TEST_F(SetupRemoveTest, HandheldInstallationStartsTheDeviceManager) {
    // "apps" holds target_ (apps/Note). "apps/Not" matches only as a string prefix and is not a
    // parent folder.
    struct Case {
        const char* managerFolder;
        bool handheld;
    } cases[] = {{"apps", true}, {"apps/Not", false}};
    for (const Case& c : cases) {
        program_ = Path("program");
        fs::remove_all(target_);
        fs::remove_all(Path("registry"));
        SetUp_Registry();
        Install();
        const std::string manager = Path(std::string(c.managerFolder) + "/CEAppMgr");
        const std::string marker = Path("manager-started.txt");
        fs::remove(marker);
        fs::create_directories(Path(c.managerFolder));
        Put(manager, "#!/bin/sh\necho started > '" + marker + "'\n");
        fs::permissions(manager, fs::perms::owner_all);
        {
            // The App Paths entry points the removal at the script.
            REGISTRY appPath(HKEY_LOCAL_MACHINE,
                             "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAppMgr.exe", nullptr,
                             REGISTRY_CREATE);
            appPath.Write("", manager.c_str());
        }
        const RunResult run = Remove();
        ASSERT_EQ(run.exitCode, setup::kExitOk) << c.managerFolder << "\n" << run.err;
        // The manager starts only in the handheld case, and only there does the installation
        // folder stay.
        EXPECT_EQ(fs::exists(marker), c.handheld) << c.managerFolder;
        EXPECT_EQ(fs::exists(target_), !c.handheld) << c.managerFolder;
        // In both cases the record is removed.
        EXPECT_EQ(Value("UninstallPath"), "<none>");
    }
}

}  // namespace
