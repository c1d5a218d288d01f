// The setup description: loading, language and continuation keys, welcome warning, text
// variables and the default target folder.
#include "setup/engine/description.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "testing/scratch_folder.h"
#include "vostel/os/assert.h"

namespace {

// The table as "key=value" pairs in its own order, "<null>" for a null value.
std::string Render(HASH& table) {
    std::string out;
    // Keys come in the table's own enumeration order, each followed by ";", so an empty table
    // renders as "".
    STRINGARRAY keys = table.EnumKeys();
    for (int i = 0; i < keys.NumItems(); ++i) {
        const STRING value = table[keys[i].CStr()];
        out += std::string(keys[i].CStr()) + "=" + (value.IsNull() ? "<null>" : value.Buffer) + ";";
    }
    return out;
}

class DescriptionTest : public ScratchDirTest {
protected:
    // Writes the text as setup.cfg in the scratch folder and expects LoadDescription to return 1;
    // on failure this is reported, but the table is still returned.
    HASH LoadFixture(const std::string& text) {
        Put(Path("setup.cfg"), text);
        HASH table;
        EXPECT_EQ(setup::LoadDescription(table, Path("setup.cfg").c_str()), 1);
        return table;
    }
};

struct PostCase {
    const char* what;
    const char* file;
    const char* suffix;
    const char* expected;
};

TEST_F(DescriptionTest, LanguageAndContinuationKeys) {
    // As the cases show, the own-language value replaces the neutral one and other languages are
    // dropped. Continuation suffixes 0 to 11 are joined in number order, whatever the file order,
    // with gaps passed over. _12 stays a key of its own, and "Msg.ger" then "Msg_0.ger" gives
    // "YA".
    const PostCase cases[] = {
        {"own language wins, others go",
         "WelcomeMsg=Hello\r\nWelcomeMsg.ger=Hallo\r\nWelcomeMsg.fra=Salut\r\n", ".ger", "WelcomeMsg=Hallo;"},
        {"neutral value stays for a language without its own", "WelcomeMsg=Hello\r\nWelcomeMsg.ger=Hallo\r\n",
         ".eng", "WelcomeMsg=Hello;"},
        {"suffix compared without case", "AppName.GER=Halvo\r\n", ".ger", "AppName=Halvo;"},
        {"language key without neutral one", "FinishMsg.ger=Fertig\r\n", ".ger", "FinishMsg=Fertig;"},
        {"continuations joined in order",
         "FinishMsg=X\r\nFinishMsg_1=B\r\nFinishMsg_0=A\r\nFinishMsg_12=Z\r\n", ".eng",
         "FinishMsg=XAB;FinishMsg_12=Z;"},
        {"gaps are skipped", "Msg=X\r\nMsg_11=L\r\nMsg_2=C\r\n", ".eng", "Msg=XCL;"},
        {"base with underscore is not joined", "My_Key=X\r\nMy_Key_0=A\r\n", ".eng", "My_Key=X;My_Key_0=A;"},
        {"repeated continuation joined once", "Msg=X\r\nMsg_0=A\r\nMsg_0=B\r\n", ".eng", "Msg=XA;"},
        {"continuation without base stays", "Msg_0=A\r\n", ".eng", "Msg_0=A;"},
        {"language keys then continuations", "Msg=X\r\nMsg.ger=Y\r\nMsg_0.ger=A\r\nMsg_0.eng=E\r\n", ".ger",
         "Msg=YA;"},
        {"empty suffix drops language keys only", "A=0\r\nA.ger=1\r\n", "", "A=0;"},
        {"key that is only the suffix", ".ger=1\r\nB=2\r\n", ".ger", "B=2;"},
        {"suffix longer than key", "x.g=1\r\n", ".ger", ""},
        {"base that is a language key again", "A.ger=1\r\nA.ger.ger=2\r\nB.x.ger=3\r\n", ".ger", "A=1;"},
    };
    for (const PostCase& c : cases) {
        HASH table = LoadFixture(c.file);
        // The suffix includes its dot; an empty suffix still drops every key that carries a
        // language suffix.
        setup::PostProcessDescription(table, STRING(c.suffix));
        EXPECT_EQ(Render(table), c.expected) << c.what;
    }
}

TEST_F(DescriptionTest, MalformedLinesSkippedMissingFileRefused) {
    halvo::AssertCounter reports;
    // The two middle lines are malformed; the good keys before and after them must still load.
    HASH table = LoadFixture("AppName=Demo\r\nthis line has no equals sign\r\nBad=a\\qb\r\nIniKey=DEMO\r\n");
    EXPECT_STREQ(table["AppName"].CStr(), "Demo");
    EXPECT_STREQ(table["IniKey"].CStr(), "DEMO");

    HASH missing;
    // A missing file returns 0 and leaves the table without any keys.
    EXPECT_EQ(setup::LoadDescription(missing, Path("nothing.cfg").c_str()), 0);
    EXPECT_EQ(missing.EnumKeys().NumItems(), 0);
}

TEST_F(DescriptionTest, DefaultsAtThePointOfUse) {
    HASH table =
        LoadFixture("DesktopIcon=2\r\nNoFinalPopup=\r\nBig=99999999999\r\nWord=abc\r\nLead=12abc\r\n");
    // A missing key read with a default returns the default text and, as the next checks show,
    // leaves the key in the table with a null value.
    EXPECT_STREQ(setup::DescriptionText(table, "StartmenuUninstall", "0").CStr(), "0");
    EXPECT_EQ(table.CheckKey("StartmenuUninstall"), 1);  // read once, now a key with a null value
    EXPECT_TRUE(table["StartmenuUninstall"].IsNull());
    // The default counts only for a missing key: an empty value gives 0, an overflowing one
    // INT_MAX, a word 0, and "12abc" its leading 12.
    EXPECT_EQ(setup::DescriptionNumber(table, "DesktopIcon", "1"), 2);
    EXPECT_EQ(setup::DescriptionNumber(table, "NoFinalPopup", "0"), 0);
    EXPECT_EQ(setup::DescriptionNumber(table, "Missing", "1"), 1);
    EXPECT_EQ(setup::DescriptionNumber(table, "Big", "0"), INT_MAX);
    EXPECT_EQ(setup::DescriptionNumber(table, "Word", "7"), 0);
    EXPECT_EQ(setup::DescriptionNumber(table, "Lead", "0"), 12);
}

TEST(WelcomeWarning, ShowOnlyConditions) {
    struct Case {
        const char* value;
        const char* today;
        // A first line "ShowOnly=<date" shows the rest up to and including that date. ">date"
        // shows it only after the date, so the same day hides it. Any other sign shows the text;
        // the prefix ignores case, CR LF is accepted, and a condition with no text shows "".
        const char* shown;
    } cases[] = {
        {"Plain warning", "2026-12-13", "Plain warning"},
        {"ShowOnly=<2000-01-01\nOld offer", "2026-12-13", ""},
        {"ShowOnly=<2000-01-01\nOld offer", "1999-12-31", "Old offer"},
        {"ShowOnly=<2026-12-13\nLast day", "2026-12-13", "Last day"},
        {"ShowOnly=>2000-01-01\nNew notice", "2026-12-13", "New notice"},
        {"ShowOnly=>2000-01-01\nNew notice", "2000-01-01", ""},
        {"ShowOnly=<2000-01-01\r\nWritten with CR LF", "2026-12-13", ""},
        {"ShowOnly==2000-01-01\nOther comparison", "2026-12-13", "Other comparison"},
        {"showonly=<2000-01-01\nPrefix without case", "2026-12-13", ""},
        {"ShowOnly=<2000-01-01", "1999-01-01", ""},
        {"ShowOnly=>2000-01-01\nTwo\nlines", "2026-12-13", "Two\nlines"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(setup::WelcomeWarning(STRING(c.value), c.today).CStr(), c.shown)
            << c.value << " on " << c.today;
    }
    EXPECT_STREQ(setup::WelcomeWarning(STRING(), "2026-12-13").CStr(), "");
    // Ten characters, the length of the dates passed in the cases above.
    EXPECT_EQ(setup::TodayText().size(), 10u);
}

TEST(TextVariables, ExactReplacement) {
    // Matching keeps case, so "$program" stays; "$DIR$DIR" shows every occurrence is replaced.
    STRING text("$PROGRAM: $FILE failed ($program, $PROG)");
    text = setup::ReplaceVariable(text, "$PROGRAM", "Demo 1.0");
    text = setup::ReplaceVariable(text, "$FILE", "bin/x.dat");
    text = setup::ReplaceVariable(text, "$PROG", "Other");
    EXPECT_STREQ(text.CStr(), "Demo 1.0: bin/x.dat failed ($program, Other)");
    EXPECT_STREQ(setup::ReplaceVariable(STRING("$DIR$DIR"), "$DIR", "/opt/x").CStr(), "/opt/x/opt/x");
}

TEST_F(DescriptionTest, TargetFolderFromInstallPath) {
    // The program files folder ends with "/", which the expected folders rely on.
    const std::string programFiles = Path("programs") + "/";
    std::filesystem::create_directories(Path("programs/Halvo"));
    // Two links to /tmp, one directly in program files and one inside Halvo, so a path through
    // either leads outside.
    ASSERT_EQ(symlink("/tmp", Path("programs/Outside").c_str()), 0);
    ASSERT_EQ(symlink("/tmp", Path("programs/Halvo/Link").c_str()), 0);
    struct Case {
        const char* installPath;
        bool ok;
        std::string folder;
    } cases[] = {
        {"*D:\\Tools\\X", true, "D:/Tools/X"},
        {"*/srv/tools", true, "/srv/tools"},
        {"\\X", true, programFiles + "X"},
        {"X", true, programFiles + "X"},
        {"\\Halvo\\VEK", true, programFiles + "Halvo/VEK"},
        {"/Halvo/VEK/", true, programFiles + "Halvo/VEK"},
        {"\\..\\X", false, ""},
        {"\\Halvo\\..\\..\\X", false, ""},
        {"C:\\X", false, ""},
        {"\\", false, ""},
        {"\\Outside", false, ""},
        {"\\Outside\\X", false, ""},
        {"\\Halvo\\Link\\X", false, ""},
    };
    for (const Case& c : cases) {
        // The folder starts as "stale" so the checks see it cleared on refusal, and why must be
        // empty exactly when the call succeeds.
        std::string folder = "stale";
        std::string why;
        EXPECT_EQ(setup::TargetFolderFromInstallPath(STRING(c.installPath), programFiles, folder, why), c.ok)
            << c.installPath;
        EXPECT_EQ(folder, c.folder) << c.installPath;
        EXPECT_EQ(why.empty(), c.ok) << c.installPath << ": " << why;
    }
    std::string folder = "stale";
    std::string why;
    // A null install path succeeds with an empty folder.
    EXPECT_TRUE(setup::TargetFolderFromInstallPath(STRING(), programFiles, folder, why));
    EXPECT_EQ(folder, "");
    // A program files folder that does not exist yet holds no links.
    EXPECT_TRUE(setup::TargetFolderFromInstallPath(STRING("\\New"), Path("none"), folder, why));
    EXPECT_EQ(folder, Path("none") + "/New");
}

TEST_F(DescriptionTest, AdvertiseDescription) {
    // The advertise file gets the same language and continuation handling: Teaser1.ger wins and
    // Description_0 is joined onto Description.
    Put(Path("advert.cfg"),
        "Url=https://example.com\r\nTeaser1=Hi\r\nTeaser1.ger=Hallo\r\nDescription=A\r\nDescription_0=B\r\n");
    HASH advert;
    ASSERT_TRUE(setup::LoadAdvertise(advert, Path("advert.cfg").c_str(), STRING(".ger")));
    EXPECT_EQ(Render(advert), "Description=AB;Teaser1=Hallo;Url=https://example.com;");
    EXPECT_FALSE(setup::LoadAdvertise(advert, Path("missing.cfg").c_str(), STRING(".ger")));
    // Both a missing file and an empty name make LoadAdvertise fail.
    EXPECT_FALSE(setup::LoadAdvertise(advert, "", STRING(".ger")));
}

}  // namespace
