// The terminal product's hooks in parts: the choice of hook, the steps they insert, the
// "admin.ini" texts and codes as tables, the old file set aside, the migration's copies and
// rewrites on real folders, and which data folder a removal may offer to delete.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "setup/engine/install_pages.h"
#include "setup/engine/vek_config.h"
#include "setup/engine/vek_hooks.h"
#include "setup/engine/vek_migration.h"
#include "vostel/os/assert.h"
#include "vostel/os/tests/os_sandbox.h"

namespace {

namespace fs = std::filesystem;

// Names match without regard to case. Versions below 4.8, including "4.79" and an empty version,
// choose the version-4 hook. Other names, even "VEK5", choose none. Only the removal key "vek5"
// maps to a hook.
TEST(VekHooks, ChosenByNameAndVersionOrRemovalKey) {
    struct Case {
        const char* name;
        const char* version;
        setup::NEWSETUPHOOKFN hook;
    } cases[] = {
        {"VEK", "4.5", setup::NewSetupHookVEK4},
        {"vek", "", setup::NewSetupHookVEK4},
        {"VEK", "4.79", setup::NewSetupHookVEK4},
        {"VEK", "4.8", setup::NewSetupHookVEK5},
        {"VEK", "5.0", setup::NewSetupHookVEK5},
        {"Note", "5.0", nullptr},
        {"VEK5", "5.0", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setup::ProductHookFor(c.name, c.version), c.hook) << c.name << c.version;
    EXPECT_EQ(setup::ProductHookForRemovalKey("vek5"), setup::NewSetupHookVEK5);
    EXPECT_EQ(setup::ProductHookForRemovalKey("VEK"), nullptr);
    EXPECT_EQ(setup::ProductHookForRemovalKey("VEK4"), nullptr);
}

// Zero marks an unused slot, so the result lists the used steps in table order.
std::vector<int> StepNumbers(const setup::SETUPSTEP (&steps)[setup::kInstallSteps]) {
    std::vector<int> numbers;
    for (const setup::SETUPSTEP& step : steps)
        if (step.idstep) numbers.push_back(step.idstep);
    return numbers;
}

TEST(VekHooks, Version5InsertsItsPagesBeforeTheAdvertiseStep) {
    setup::SETUPSTEP steps[setup::kInstallSteps];
    setup::BuildInstallSteps(steps);
    halvo::AssertCounter reports;
    // The hook inserts steps 16 and 15 right after step 5. Their templates are 2011 and 2010, and
    // step 16 gets a page function.
    setup::NewSetupHookVEK5(0, 0, nullptr, nullptr, 0, steps);
    EXPECT_EQ(reports.Count(), 0);
    EXPECT_EQ(StepNumbers(steps), (std::vector<int>{1, 2, 3, 4, 5, 16, 15, 6, 7, 9}));
    EXPECT_EQ(steps[5].templateId, 2011);
    EXPECT_EQ(steps[6].templateId, 2010);
    EXPECT_NE(steps[5].page, nullptr);

    // A table without room is reported and left as it was.
    for (int i = 0; i < setup::kInstallSteps - 1; ++i)
        if (steps[i].idstep == 0) steps[i].idstep = 20 + i;
    setup::SETUPSTEP before[setup::kInstallSteps];
    std::copy(std::begin(steps), std::end(steps), before);
    setup::NewSetupHookVEK5(0, 0, nullptr, nullptr, 0, steps);
    // The counter catches exactly one report for the full table and none for the first call.
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(StepNumbers(steps), StepNumbers(before));
}

TEST(VekConfig, SubsystemCodes) {
    struct Case {
        const char* config;
        int list;
        const char* first;
        const char* second;
    } cases[] = {
        {"1", 2, "122", "112"}, {"2", 0, "120", "110"}, {"3", 1, "121", "111"}, {"4", 2, "212", "112"},
        {"4", 0, "210", "110"}, {"5", 2, "112", "112"}, {"", 7, "111", "111"},  {"9", -1, "111", "111"},
    };
    for (const Case& c : cases) {
        const auto codes = setup::SubsystemCodes(c.config, c.list);
        EXPECT_EQ(codes.first, c.first) << c.config << " " << c.list;
        EXPECT_EQ(codes.second, c.second) << c.config << " " << c.list;
    }
}

TEST(VekConfig, ConfigurationFolderByChoiceAndLanguage) {
    // Language 9 gives the English names and 7 the German ones.
    const setup::VekFolderNames english = setup::FolderNamesFor(9);
    const setup::VekFolderNames german = setup::FolderNamesFor(7);
    EXPECT_EQ(german.userFiles, "Benutzerdateien");
    struct Case {
        int choice;
        const setup::VekFolderNames& names;
        const char* folder;
    } cases[] = {
        {1, english, "%USERPROFILE%/VEK Files"},
        {1, german, "%USERPROFILE%/VEK Dateien"},
        {2, english, "%APPDATA%/VEK"},
        {3, english, "/opt/VEK/Userfiles"},
        {3, german, "/opt/VEK/Benutzerdateien"},
        {4, english, "%ALLUSERPROFILE%"},
        {5, english, "/srv/mine"},
        {0, english, "%USERPROFILE%/VEK Files"},
    };
    // Choice 0 falls back to choice 1. Choice 3 appends the language's user-files name to the
    // installation folder. Choice 4 is the bare variable, and choice 5 returns the given path
    // unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(setup::ConfigFolderFor(c.choice, "/opt/VEK", c.names, "/srv/mine"), c.folder) << c.choice;
}

TEST(VekConfig, AdminIniTexts) {
    setup::AdminIniChoice plain;
    plain.configFolder = "%APPDATA%/VEK";
    plain.defaultConfig = "5";
    plain.subsystem1 = "112";
    plain.subsystem2 = "112";
    // Each code is padded with zeros to eight digits and the two are joined by "."; for example
    // "112" becomes "11200000".
    EXPECT_EQ(setup::AdminIniText(plain),
              "ConfigDataFolder=\"%APPDATA%/VEK\"\nSetupCreatedConfig=yes\nSetupDefaultConfig=\"5\"\n"
              "SetupSubsystems=\"11200000.11200000\"\nSetupForceWorkdir=2\n");
    setup::AdminIniChoice all = plain;
    all.configFolder = "/opt/VEK";
    all.scriptFolder = "/opt/VEK/Script";
    all.shared = true;
    all.forceWorkdir = 1;
    // `DefaultScriptFolder` and `SharedInstall` appear only when set, between `ConfigDataFolder`
    // and `SetupCreatedConfig`.
    EXPECT_EQ(setup::AdminIniText(all),
              "ConfigDataFolder=\"/opt/VEK\"\nDefaultScriptFolder=\"/opt/VEK/Script\"\nSharedInstall=yes\n"
              "SetupCreatedConfig=yes\nSetupDefaultConfig=\"5\"\nSetupSubsystems=\"11200000.11200000\"\n"
              "SetupForceWorkdir=1\n");
    EXPECT_EQ(setup::AdminIniDefaultText(),
              "ConfigDataFolder=\"%VEK%\"\nInstallerConfig=yes\nSetupForceWorkdir=yes\n");
}

TEST(VekMigration, OldFolderReplacedAfterItsPrefixOnly) {
    struct Case {
        const char* text;
        const char* prefix;
        const char* out;
    } cases[] = {
        {"Path=\"/old/v4/Script/a\"\n", "Path=", "Path=\"%VEKFILES%/Script/a\"\n"},
        {"A=1\nPath=\"/old/v4/x\"\nPath=\"/old/v4/y\"",
         "Path=", "A=1\nPath=\"%VEKFILES%/x\"\nPath=\"%VEKFILES%/y\""},
        {"path=\"/old/v4/x\"", "Path=", "path=\"/old/v4/x\""},  // case counts
        {"Path=/old/v4/x", "Path=", "Path=/old/v4/x"},          // only after the double quote
        {"script=\"/old/v4/s\" Path=\"/old/v4\"", "script=", "script=\"%VEKFILES%/s\" Path=\"/old/v4\""},
    };
    // Only text that starts with the prefix followed by a double quote and the old folder is
    // rewritten. Case must match, and other keys on the same line are left as they are.
    for (const Case& c : cases)
        EXPECT_EQ(setup::ReplaceOldFolder(c.text, c.prefix, "/old/v4"), c.out) << c.text;
}

// The folders of a sandbox: HOME and the registry are the test's own.
class VekFiles : public OsSandboxTest {
protected:
    // Put with the folders on the way made.
    static void Put(const std::string& path, const std::string& bytes) {
        fs::create_directories(fs::path(path).parent_path());
        OsSandboxTest::Put(path, bytes);
    }
};

TEST_F(VekFiles, AdminIniIsNeverDeletedWithoutAFreshBackup) {
    struct Case {
        std::vector<std::string> backups;  // "admin.ini.bak", "admin.ini.bak.1", ... present before
        std::string movedTo;               // where the older backup goes
    } cases[] = {
        {{}, ""},
        {{"admin.ini.bak"}, "admin.ini.bak.1"},
        {{"admin.ini.bak", "admin.ini.bak.1"}, "admin.ini.bak.2"},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, named by its backup count, so no case sees another's
        // files.
        const std::string folder = Path("t" + std::to_string(c.backups.size()));
        fs::create_directories(folder);
        Put(folder + "/admin.ini", "current");
        for (const std::string& name : c.backups) Put(folder + "/" + name, "old " + name);
        ASSERT_TRUE(setup::SetAdminIniAside(folder));
        EXPECT_FALSE(fs::exists(folder + "/admin.ini"));
        EXPECT_EQ(Slurp(folder + "/admin.ini.bak"), "current");
        if (!c.movedTo.empty()) {
            // The previous ".bak" moves to the first unused number; higher-numbered backups keep
            // their contents.
            EXPECT_EQ(Slurp(folder + "/" + c.movedTo), "old admin.ini.bak");
        }
        for (std::size_t i = 1; i < c.backups.size(); ++i)
            EXPECT_EQ(Slurp(folder + "/" + c.backups[i]), "old " + c.backups[i]);
    }
    // A backup that cannot move keeps the current file where it is.
    const std::string stuck = Path("stuck");
    fs::create_directories(stuck);
    Put(stuck + "/admin.ini", "current");
    Put(stuck + "/admin.ini.bak", "old");
    // A read-only folder stops the rename. The check is skipped for root, whom file permissions do
    // not stop.
    fs::permissions(stuck, fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() != 0) {
        EXPECT_FALSE(setup::SetAdminIniAside(stuck));
        EXPECT_EQ(Slurp(stuck + "/admin.ini"), "current");
    }
    // Write permission is restored so the sandbox can delete the folder afterwards.
    fs::permissions(stuck, fs::perms::owner_all);
}

TEST_F(VekFiles, MigrationCopiesAndRewritesTheSettings) {
    const std::string old = Path("old4");
    Put(old + "/options/standard.cfg", "Name=std\r\nPath=\"" + old + "/script/logon.scr\"\r\n");
    Put(old + "/options/VEKHOSTS.INI", "[host]\r\nscript=\"" + old + "/script/h.scr\"\r\n");
    Put(old + "/script/logon.scr", "logon");
    Put(old + "/COLORTABLE.CFG", "colours");
    Put(old + "/PHONEBK", "phone book");
    // Migration is offered only when the old folder exists and is not the target; a trailing slash
    // still counts as the same folder.
    EXPECT_TRUE(setup::MigrationOffered(old, Path("target")));
    EXPECT_FALSE(setup::MigrationOffered(old, old + "/"));
    EXPECT_FALSE(setup::MigrationOffered(Path("none"), Path("target")));

    const std::string config = Path("config");
    fs::create_directories(config);
    // The old names are found regardless of case ("options", "COLORTABLE.CFG") and written with
    // fixed spellings in the new folder.
    setup::MigrateVekData(old, config);
    EXPECT_EQ(Slurp(config + "/Options/standard.cfg"),
              "Name=std\r\nPath=\"%VEKFILES%/script/logon.scr\"\r\n");
    EXPECT_EQ(Slurp(config + "/Options/VekHosts.ini"), "[host]\r\nscript=\"%VEKFILES%/script/h.scr\"\r\n");
    EXPECT_EQ(Slurp(config + "/Options/Colortable.ini"), "colours");
    EXPECT_EQ(Slurp(config + "/Script/logon.scr"), "logon");
    // The old options stay as they were, with a backup beside them.
    EXPECT_EQ(Slurp(old + "/OptionsV4.bak/standard.cfg"),
              "Name=std\r\nPath=\"" + old + "/script/logon.scr\"\r\n");
    EXPECT_EQ(Slurp(old + "/options/standard.cfg"), Slurp(old + "/OptionsV4.bak/standard.cfg"));

    // Without a hosts file the phone book takes its place.
    fs::remove(old + "/options/VEKHOSTS.INI");
    const std::string second = Path("config2");
    fs::create_directories(second);
    // Without a hosts file, "PHONEBK" is copied under the name "VEKHOSTS.INI", in upper case,
    // unlike the renamed hosts file above.
    setup::MigrateVekData(old, second);
    EXPECT_EQ(Slurp(second + "/Options/VEKHOSTS.INI"), "phone book");
}

TEST_F(VekFiles, DataFolderOfferedOnlyWhenSetupMadeIt) {
    const std::string made = Path("home/VEK Files");
    const std::string install = Path("apps/VEK");
    for (const char* folder :
         {"home/VEK Files", "apps/VEK/Userfiles VEK", "home/Data", "home/VEKother", "VEK"})
        fs::create_directories(Path(folder));
    struct Case {
        std::string stored;
        bool offered;
    } cases[] = {
        {made, true},
        {made + "/", true},
        {install + "/Userfiles VEK", true},  // inside the installation folder
        {Path("home/Data"), false},          // not named for the product
        {Path("home/VEKother"), false},      // not the folder setup made
        {Path("VEK/missing"), false},
        {"", false},
        {"%NO_SUCH_VARIABLE%/VEK", false},
        {"/", false},
    };
    for (const Case& c : cases) {
        std::string why;
        // A folder is offered when it matches the one setup made, ignoring a trailing slash, or
        // lies inside the installation folder. Every refusal fills `why`.
        const std::string offered = setup::DataFolderToOffer(c.stored, made, install, why);
        EXPECT_EQ(!offered.empty(), c.offered) << c.stored << ": " << why;
        if (!c.offered) {
            EXPECT_FALSE(why.empty()) << c.stored;
        }
    }
    // The recorded folder itself must pass the checks of any tree removal.
    std::string why;
    // The root folder is refused even when it is the recorded folder itself.
    EXPECT_EQ(setup::DataFolderToOffer("/", "/", "", why), "");
}

}  // namespace
