// Removals as processes in the setup sandbox: the sample-like product installed through the
// response file, then taken away with "-remove"; the first phase starts its copy in a private
// folder of TEMP and ends, so the tests wait for that copy to finish.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/lockfile.h"
#include "setup/engine/exit_codes.h"
#include "setup/engine/tests/setup_sandbox.h"
#include "vostel/os/registry.h"

namespace {

using namespace setup_sandbox;
namespace fs = std::filesystem;

const Tree kProduct = {{"note", "#!/bin/sh\necho one\n"},
                       {"note.png", "png"},
                       {"docs/readme.txt", "one\n"},
                       {"settings.ini", "mine=1\n"}};

const char* kExtras =
    "StartmenuOpts=Note;*note;;note.png:0|Read me;note;docs/readme.txt|Web;https://www.halvo.example/\r\n"
    "StartmenuUninstall=1\r\nDesktopIcon=2\r\nProtectedFiles=settings.ini\r\n"
    "FileTypes=.hnote;Note.File=Note file;note;note.png,0;{textedit}\r\n";

class SetupRemoveTest : public SetupInstallTest {
protected:
    void Install() {
        Product("1.0", kProduct, kExtras);
        Response("AcceptLicence=1\r\nDesktop=1\r\n");
        const RunResult run = Run();
        ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err;
        ASSERT_EQ(Value("UninstallPath"), target_);
    }

    static bool ClassKey(const char* name) {
        REGISTRY key(HKEY_CLASSES_ROOT, name, nullptr, REGISTRY_READ);
        return key.hkApp != nullptr;
    }

    std::string Menu() { return Path("home/.local/share/halvo/Start Menu/Programs/Note"); }
};

TEST_F(SetupRemoveTest, RemovalUndoesTheInstallationAndKeepsProtectedAndForeignFiles) {
    const Tree homeBefore = Read(Path("home"));
    Install();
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
        REGISTRY settings(HKEY_CURRENT_USER, "Software\\Halvo\\Note", nullptr, REGISTRY_CREATE);
        settings.Write("ApplicationDataDir", Path("mydata").c_str());
    }
    fs::create_directories(Path("mydata"));
    Put(Path("mydata/keep.txt"), "data chosen by the user");
    const RunResult run = Remove("Note", "RemoveAll=1\r\n");
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err;
    EXPECT_FALSE(fs::exists(target_));
    EXPECT_TRUE(fs::exists(Path("mydata/keep.txt")));  // outside the standard places
    REGISTRY settings(HKEY_CURRENT_USER, "Software\\Halvo\\Note", nullptr, REGISTRY_READ);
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
        REGISTRY shared(HKEY_CLASSES_ROOT, "Directory\\shell", nullptr, REGISTRY_CREATE);
        shared.Write("", "theirs");
        REGISTRY star(HKEY_CLASSES_ROOT, "*", nullptr, REGISTRY_CREATE);
        star.Write("", "theirs");
        REGISTRY record(HKEY_LOCAL_MACHINE, kRecordKey, nullptr, REGISTRY_WRITE);
        record.Write("UninstallFiles", ("note|../../outside.txt|" + Path("outside.txt")).c_str());
        record.Write("UninstallRootClasses", "*|Directory|.hnote|Note.File");
        record.Write("UninstallDesktopEntries", (Path("home/victim.desktop") + "|" +
                                                 Path("home/.local/share/applications/../../victim.desktop"))
                                                    .c_str());
        record.Write("UninstallMimePackage", Path("home/victim.xml").c_str());
        record.Write("UninstallStartmenu", Path("home/docs").c_str());
        record.Write("UninstallStartmenuFiles", "Letter");
    }
    const RunResult run = Remove("Note", "RemoveAll=1\r\n");
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err;
    for (const char* kept : {"outside.txt", "home/victim.desktop", "home/victim.xml", "home/docs/Letter.LNK"})
        EXPECT_TRUE(fs::exists(Path(kept))) << kept;
    EXPECT_TRUE(ClassKey("*"));
    EXPECT_TRUE(ClassKey("Directory\\shell"));
    EXPECT_FALSE(ClassKey("Note.File"));
    EXPECT_FALSE(fs::exists(target_ + "/note"));
}

TEST_F(SetupRemoveTest, RemoveAllRefusesAFolderThatHoldsTheHome) {
    Install();
    {
        REGISTRY record(HKEY_LOCAL_MACHINE, kRecordKey, nullptr, REGISTRY_WRITE);
        record.Write("UninstallPath", Path("").c_str());
    }
    Put(Path("home/precious.txt"), "x");
    program_ = target_;
    Response("RemoveAll=1\r\n");
    const RunResult run = Run({"-remove", "Note", "-final"});
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err;
    EXPECT_HAS(Slurp(target_ + "/logit.log"), "Remove all refused");
    EXPECT_TRUE(fs::exists(Path("home/precious.txt")));
    EXPECT_TRUE(fs::exists(target_ + "/note"));
}

TEST_F(SetupRemoveTest, KeysThatClimbAreRefusedBeforeAnything) {
    Install();
    for (const char* key : {"..\\Note", "../Note", "No/te", "No\\te", ".."}) {
        const RunResult run = Remove(key);
        EXPECT_EQ(run.exitCode, setup::kExitFailed) << key;
        EXPECT_HAS(run.err, "Files missing or this software has already been uninstalled!");
    }
    const RunResult none = Remove("Other");
    EXPECT_EQ(none.exitCode, setup::kExitFailed);
    EXPECT_TRUE(fs::exists(target_ + "/note"));
    EXPECT_EQ(Value("UninstallPath"), target_);
}

TEST_F(SetupRemoveTest, ASecondRemovalOfTheSameProductEndsSilently) {
    Install();
    platform::LockFile marker("Halvo_Uninstall_Note");
    ASSERT_EQ(marker.Lock(0), 1);
    program_ = target_;
    Response("");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-remove", "Note"},
                                                 std::vector<std::string>{"-remove", "Note", "-final"}}) {
        const RunResult run = Run(args);
        EXPECT_EQ(run.exitCode, setup::kExitOk) << run.err;
        EXPECT_HAS(Slurp(target_ + "/logit.log"), "another removal of Note is running");
    }
    EXPECT_TRUE(fs::exists(target_ + "/note"));
    marker.Unlock();
    EXPECT_EQ(Remove().exitCode, setup::kExitOk);
    EXPECT_FALSE(fs::exists(target_ + "/note"));
}

TEST_F(SetupRemoveTest, WithoutTempTheRemovalRunsLocallyWithTheHooks) {
    Install();
    fs::copy_file(std::string(SETUP_TESTHOOKS) + "/setup_testhook_both.so", target_ + "/SETUPHOOK.so");
    Set("TEMP", "");
    const RunResult run = Remove();
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err;
    EXPECT_HAS(run.err, "Cannot copy to temp directory. Local uninstall.");
    EXPECT_FALSE(fs::exists(target_ + "/note"));
    for (const char* call : {"testhook NewSetupHook 11", "testhook SetupHook 3 ",
                             "testhook SetupHook 4 <null>", "testhook NewSetupHook 12"})
        EXPECT_HAS(run.err, call);
}

}  // namespace
