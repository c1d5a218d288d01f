// The terminal product's built-in hooks end to end: setup run as a process on the sample's second
// description (a "VEK" 5 product) or a version-4 one, without a hook library, answered by a
// response file; then the files, the registry and the log are read back.
#include <filesystem>
#include <string>
#include <vector>

#include "setup/engine/exit_codes.h"
#include "setup/engine/tests/setup_sandbox.h"
#include "vostel/os/registry.h"

namespace {

using namespace setup_sandbox;
namespace fs = std::filesystem;

// Registry key of the version-5 product's uninstall record; the tests read `%VEKFILES%`,
// `UninstallPath` and `UninstallStartmenu` back from it through `Value`.
constexpr const char* kVek5Record = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VEK5";

// Relative path to file bytes, packed as the product's payload by `Vek5` and by the version-4
// test, so each installation copies these four files into the target.
const Tree kVekProduct = {{"halvonote", "#!/bin/sh\necho vek\n"},
                          {"halvonote.png", "png"},
                          {"docs/readme.txt", "read me\n"},
                          {"settings.ini", "mine=1\n"}};

class VekHooksTest : public SetupInstallTest {
protected:
    void SetUp() override {
        SetupInstallTest::SetUp();
        fs::remove(program_ + "/SETUPHOOK.so");  // the built-in hook takes part only without a library
        // Every test installs into "apps/VEK" in the sandbox; the tidy test records this same path
        // as the older installation's folder.
        target_ = Path("apps/VEK");
    }

    // Put with the folders on the way made.
    static void Put(const std::string& path, const std::string& bytes) {
        fs::create_directories(fs::path(path).parent_path());
        SetupInstallTest::Put(path, bytes);
    }

    // The sample's "VEK" 5 description in the given version.
    void Vek5(const std::string& version) {
        std::string description = Slurp(std::string(HALVO_SAMPLE) + "/vek/setup.cfg");
        // The sample must contain the exact text "AppVersion=5.0"; its 14 characters are replaced,
        // so for "5.1" the line becomes "AppVersion=5.1" and the rest of the sample stays as it
        // is.
        const std::size_t at = description.find("AppVersion=5.0");
        EXPECT_NE(at, std::string::npos);
        description.replace(at, 14, "AppVersion=" + version);
        Put(program_ + "/setup.cfg", description);
        // Packed after the description is written, so each call gives a complete product of the
        // requested version.
        Pack(kVekProduct);
    }

    // An older version's data folder, recorded where the version-4 product kept it.
    std::string OldData() {
        const std::string old = Path("old4");
        // Cleared first because the migration tests call this once per case and an earlier case
        // may have left files or backups here.
        fs::remove_all(old);
        // The settings hold absolute paths into the old folder, which a version-5 migration is
        // expected to rewrite to `%VEKFILES%`.
        Put(old + "/Options/standard.cfg", "Path=\"" + old + "/Script/logon.scr\"\r\n");
        Put(old + "/Options/VEKHOSTS.INI", "script=\"" + old + "/Script/h.scr\"\r\n");
        Put(old + "/Script/logon.scr", "logon");
        Put(old + "/Colortable.cfg", "colours");
        Put(old + "/PHONEBK", "phone book");
        // Written to the sandbox registry, which `Fresh` removes and re-creates between cases.
        REGISTRY home(HKEY_CURRENT_USER, "Software\\Halvo\\VEK4", nullptr, REGISTRY_CREATE);
        home.Write("HomePath", old.c_str());
        return old;
    }

    // Resets the program folder path, deletes the target and the sandbox registry folder, then
    // calls `SetUp_Registry`, so each loop case starts with nothing installed.
    void Fresh() {
        program_ = Path("program");
        fs::remove_all(target_);
        fs::remove_all(Path("registry"));
        SetUp_Registry();
    }

    std::string Log() { return Slurp(program_ + "/logit.log"); }

    // The steps whose pages the hook saw, in order.
    std::string Steps() {
        const std::string log = Log();
        std::string steps;
        const std::string mark = "NewSetupHookVEK 5 ";
        // Each occurrence of the mark yields the word up to the next space; for example
        // "NewSetupHookVEK 5 16 ..." adds "16;". Searching from `at + 1` moves past the mark just
        // found.
        for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
            steps += log.substr(at + mark.size(), log.find(' ', at + mark.size()) - at - mark.size()) + ";";
        return steps;
    }

    static std::string UserValue(const char* key, const char* name) {
        REGISTRY reg(HKEY_CURRENT_USER, key, nullptr, REGISTRY_READ);
        const STRING value = reg.hkApp ? STRING(reg.Read(name)) : STRING();
        return value.IsNull() ? std::string("<none>") : std::string(value.CStr());
    }
    static std::string AppData() {
        // The per-user `AppData` folder, which the tests use where setup expands `%APPDATA%`.
        return UserValue("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "AppData");
    }
    static unsigned long GlobalScbs() {
        REGISTRY reg(HKEY_CURRENT_USER, "Software\\Enterprise Alternatives\\REXX\\ExecOptions", nullptr,
                     REGISTRY_READ);
        // 99 stands for a missing key, so the tests' expected 0 proves that setup wrote the value.
        return reg.hkApp ? reg.ReadDword("GlobalSCBs") : 99;
    }
};

TEST_F(VekHooksTest, NewInstallationShowsBothPagesAndWritesAdminIni) {
    // A file of an earlier installation and its older backup: both are kept.
    Put(target_ + "/admin.ini", "the user's current file");
    Put(target_ + "/admin.ini.bak", "an older backup");
    Vek5("5.0");
    Response("AcceptLicence=1\r\nDefaultConfig=4\r\nExamples=0\r\nConfigFolder=2\r\n");
    const RunResult run = Run();
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err << Log();

    // Pages 16 and 15 appear between steps 5 and 6, in the same order the unit test finds in the
    // step table.
    EXPECT_EQ(Steps(), "1;2;3;4;5;16;15;6;7;");
    EXPECT_HAS(Log(), "SETUP::Config page 16 shown");
    EXPECT_HAS(Log(), "SETUP::Config page 15 shown");
    // The two codes equal those the unit table gives for config "4" with list 0, "210" and "110",
    // padded to eight digits. `ConfigFolder=2` gives "%APPDATA%/VEK".
    EXPECT_EQ(Slurp(target_ + "/admin.ini"),
              "ConfigDataFolder=\"%APPDATA%/VEK\"\nSetupCreatedConfig=yes\nSetupDefaultConfig=\"4\"\n"
              "SetupSubsystems=\"21000000.11000000\"\nSetupForceWorkdir=2\n");
    // The existing file becomes the fresh backup, and the older backup moves to the first free
    // number.
    EXPECT_EQ(Slurp(target_ + "/admin.ini.bak"), "the user's current file");
    EXPECT_EQ(Slurp(target_ + "/admin.ini.bak.1"), "an older backup");
    // Choice 2's folder is recorded under the uninstall record, unlike choice 5 in the next test.
    EXPECT_EQ(Value("%VEKFILES%", kVek5Record), "%APPDATA%/VEK");
    EXPECT_TRUE(fs::is_directory(AppData() + "/VEK")) << AppData();
    // 0 here means the key exists with a zero value; a missing key would read as 99.
    EXPECT_EQ(GlobalScbs(), 0u);
    EXPECT_HAS(Log(), "SETUP::NewSetupHookVEK 10 0 ");
}

TEST_F(VekHooksTest, UpdateLeavesAdminIniAloneOrWritesTheDefault) {
    // The first installation keeps the data in a folder of the user's own, which is not recorded.
    Vek5("5.0");
    const std::string own = Path("mine/VEK own");
    // Choice 5 takes the folder from `ConfigFolderPath`, which need not exist beforehand.
    Response("AcceptLicence=1\r\nConfigFolder=5\r\nConfigFolderPath=" + own + "\r\n");
    ASSERT_EQ(Run().exitCode, setup::kExitOk) << Log();
    EXPECT_HAS(Slurp(target_ + "/admin.ini"), "ConfigDataFolder=\"" + own + "\"\n");
    EXPECT_TRUE(fs::is_directory(own));
    EXPECT_EQ(Value("%VEKFILES%", kVek5Record), "<none>");
    // The user's own edit is put in place so the update can be checked for leaving it untouched.
    Put(target_ + "/admin.ini", "ConfigDataFolder=\"/where/the/user/wants\"\n");

    Vek5("5.1");
    // In update mode both configuration pages are skipped, so `admin.ini` is neither rewritten nor
    // backed up.
    Response("InstallMode=update\r\nAcceptLicence=1\r\n");
    RunResult run = Run();
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err << Log();
    EXPECT_EQ(Slurp(target_ + "/admin.ini"), "ConfigDataFolder=\"/where/the/user/wants\"\n");
    EXPECT_HAS(Log(), "SETUP::Config page 16 skipped");
    EXPECT_HAS(Log(), "SETUP::Config page 15 skipped");
    EXPECT_FALSE(fs::exists(target_ + "/admin.ini.bak"));

    fs::remove(target_ + "/admin.ini");
    // No new response file is written, so the update answers above are reused. With `admin.ini`
    // missing, setup writes the default text.
    Vek5("5.2");
    run = Run();
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err << Log();
    EXPECT_EQ(Slurp(target_ + "/admin.ini"),
              "ConfigDataFolder=\"%VEK%\"\nInstallerConfig=yes\nSetupForceWorkdir=yes\n");
}

TEST_F(VekHooksTest, OlderDataMigratedOnYesOnly) {
    struct Case {
        const char* answer;
        int exitCode;
        bool migrated;
    } cases[] = {{"Yes", setup::kExitOk, true}, {"No", setup::kExitOk, false}, {"", 3, false}};
    for (const Case& c : cases) {
        // Each case starts clean, because a migration leaves `OptionsV4.bak` and a configuration
        // folder behind.
        Fresh();
        const std::string old = OldData();
        Vek5("5.0");
        // Choice 3 places the data in "Userfiles" inside the installation folder, as English
        // folder names give it.
        Response(std::string("AcceptLicence=1\r\nConfigFolder=3\r\n") + (*c.answer ? "Migrate=" : "") +
                 c.answer + "\r\n");
        const RunResult run = Run();
        ASSERT_EQ(run.exitCode, c.exitCode) << c.answer << "\n" << run.err << Log();
        if (c.exitCode != setup::kExitOk) {
            EXPECT_HAS(run.err, "Settings of an earlier version");
            continue;
        }
        const std::string config = target_ + "/Userfiles";
        EXPECT_TRUE(fs::is_directory(config)) << c.answer;
        const std::string admin = Slurp(target_ + "/admin.ini");
        EXPECT_HAS(admin, "ConfigDataFolder=\"" + config + "\"\n");
        // `SetupForceWorkdir` is 1 after a migration and 2 when the user declined one.
        EXPECT_HAS(admin, std::string("\nSetupForceWorkdir=") + (c.migrated ? "1" : "2") + "\n");
        EXPECT_EQ(fs::exists(config + "/Options"), c.migrated) << c.answer;
        EXPECT_EQ(fs::exists(old + "/OptionsV4.bak/standard.cfg"), c.migrated) << c.answer;
        if (c.migrated) {
            // Only the old folder's absolute prefix after the quoted key is replaced.
            // "VEKHOSTS.INI" arrives as "VekHosts.ini" and "Colortable.cfg" as "Colortable.ini".
            EXPECT_EQ(Slurp(config + "/Options/standard.cfg"), "Path=\"%VEKFILES%/Script/logon.scr\"\r\n");
            EXPECT_EQ(Slurp(config + "/Options/VekHosts.ini"), "script=\"%VEKFILES%/Script/h.scr\"\r\n");
            EXPECT_EQ(Slurp(config + "/Options/Colortable.ini"), "colours");
            EXPECT_EQ(Slurp(config + "/Script/logon.scr"), "logon");
        }
        // The old version's own data is never changed.
        EXPECT_EQ(Slurp(old + "/Options/standard.cfg"), "Path=\"" + old + "/Script/logon.scr\"\r\n");
        EXPECT_EQ(GlobalScbs(), 0u);
    }
}

TEST_F(VekHooksTest, Version4HookCarriesTheDataOverAfterTheCopy) {
    // `IniKey=VEK4` below matches the key under which `OldData` records `HomePath`, so the
    // version-4 hook finds the old folder.
    OldData();
    Put(program_ + "/setup.cfg",
        "AppName=VEK\nAppVersion=4.5\nIniKey=VEK4\nStartmenuName=VEK\nInstallPath=VEK\n"
        "CopyToDest=setup|setupenglish.so\n");
    Pack(kVekProduct);
    Response("AcceptLicence=1\r\nMigrate=Yes\r\n");
    const RunResult run = Run();
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err << Log();
    // Version 4 copies into upper-case folders and keeps the old absolute paths, with no
    // `%VEKFILES%` rewrite.
    EXPECT_EQ(Slurp(target_ + "/OPTIONS/standard.cfg"), "Path=\"" + Path("old4") + "/Script/logon.scr\"\r\n");
    EXPECT_EQ(Slurp(target_ + "/SCRIPT/logon.scr"), "logon");
    EXPECT_EQ(Slurp(target_ + "/PHONEBK"), "phone book");
    EXPECT_EQ(GlobalScbs(), 0u);
    // Version 4 writes no `admin.ini` and inserts no configuration pages.
    EXPECT_FALSE(fs::exists(target_ + "/admin.ini"));
    EXPECT_LACKS(Log(), "SETUP::Config page");
}

TEST_F(VekHooksTest, OlderInstallationInTheSameFolderIsTidied) {
    const std::string menu = Path("home/.local/share/halvo/Start Menu/Programs/VEK");
    Put(menu + "/VEK.LNK", "old");
    Put(menu + "/Old Tools.LNK", "old");
    Put(menu + "/Old Tools.URL", "old");
    Put(menu + "/Mine.LNK", "the user's own");
    {
        // Record "VEK" points at the same target folder and must be removed; record "VEK4" points
        // elsewhere and must survive.
        REGISTRY old(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VEK",
                     nullptr, REGISTRY_CREATE);
        old.Write("UninstallPath", target_.c_str());
        old.Write("UninstallStartmenu", menu.c_str());
        // Start menu entries are listed by base name separated by "|"; both the ".LNK" and ".URL"
        // files of "Old Tools" are expected to go, while the unlisted "Mine.LNK" stays.
        old.Write("UninstallStartmenuFiles", "VEK|Old Tools");
        REGISTRY elsewhere(HKEY_LOCAL_MACHINE,
                           "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VEK4", nullptr,
                           REGISTRY_CREATE);
        elsewhere.Write("UninstallPath", Path("apps/VEK4").c_str());
    }
    Vek5("5.0");
    Response("AcceptLicence=1\r\nConfigFolder=1\r\n");
    const RunResult run = Run();
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err << Log();
    EXPECT_EQ(Value("UninstallPath", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VEK"),
              "<none>");
    EXPECT_EQ(Value("UninstallPath", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VEK4"),
              Path("apps/VEK4"));
    EXPECT_FALSE(fs::exists(menu + "/Old Tools.LNK"));
    EXPECT_FALSE(fs::exists(menu + "/Old Tools.URL"));
    EXPECT_EQ(Slurp(menu + "/Mine.LNK"), "the user's own");
    // The new installation's shortcut of the same name stays.
    ASSERT_TRUE(fs::exists(menu + "/VEK.LNK"));
    // The old "VEK.LNK" was replaced by the new installation's own shortcut rather than deleted.
    EXPECT_NE(Slurp(menu + "/VEK.LNK"), "old");
    EXPECT_EQ(Value("UninstallStartmenu", kVek5Record), menu);
}

TEST_F(VekHooksTest, RemovalOffersOnlyTheDataFolderSetupMade) {
    // Data is deleted only when `RemoveAll=1` and `DeleteData=Yes` are both given and no user
    // value points the data elsewhere.
    struct Case {
        const char* what;
        std::string userValue;  // "%VEKFILES%" the product wrote for the user, empty for none
        const char* response;
        bool dataDeleted;
    } cases[] = {
        {"recorded folder, Yes", "", "RemoveAll=1\r\nDeleteData=Yes\r\n", true},
        {"recorded folder, No", "", "RemoveAll=1\r\nDeleteData=No\r\n", false},
        {"without remove-all", "", "DeleteData=Yes\r\n", false},
        {"a folder called Data", Path("home/Data"), "RemoveAll=1\r\n", false},
        {"a folder setup never made", Path("home/VEK mine"), "RemoveAll=1\r\n", false},
    };
    for (const Case& c : cases) {
        Fresh();
        Vek5("5.0");
        Response("AcceptLicence=1\r\nConfigFolder=2\r\n");
        ASSERT_EQ(Run().exitCode, setup::kExitOk) << c.what << Log();
        const std::string data = AppData() + "/VEK";
        Put(data + "/sessions.ini", "mine");
        // With a user value present, the `AppData` folder is expected to stay, and the user's
        // folder must survive as well.
        if (!c.userValue.empty()) {
            fs::create_directories(c.userValue);
            REGISTRY user(HKEY_CURRENT_USER, "Software\\Halvo\\VEK5", nullptr, REGISTRY_CREATE);
            user.Write("%VEKFILES%", c.userValue.c_str());
        }
        // An unanswered question ends the removal with code 3: these rows ask none.
        const RunResult run = Remove("VEK5", c.response);
        EXPECT_EQ(run.exitCode, setup::kExitOk) << c.what << "\n" << run.err;
        EXPECT_EQ(Value("UninstallPath", kVek5Record), "<none>") << c.what;
        EXPECT_EQ(!fs::exists(data), c.dataDeleted) << c.what;
        if (!c.userValue.empty()) {
            EXPECT_TRUE(fs::is_directory(c.userValue)) << c.what;
        }
        // Clears leftover data so the next case's `Put` and existence check start from nothing.
        fs::remove_all(data);
    }
}

}  // namespace
