// Loadable modules and their resources, on the test language library rctestlang.so that the build
// puts beside this program (compiled by tools/rc from data/resources/testlang.rc).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/module.h"
#include "platform/process.h"
#include "platform/resources.h"
#include "platform/tests/data/resources/testlang_ids.h"

namespace {

// The executable path up to its last '/', with no trailing slash.
std::string ProgramFolder() {
    const std::string path = platform::ExecutablePath();
    return path.substr(0, path.rfind('/'));
}

// Reads a source file of the test library in binary. A file that cannot be opened gives an empty
// string, which then fails the comparison.
std::string FileBytes(const std::string& name) {
    std::ifstream in(std::string(HALVO_TEST_DATA) + "/resources/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The test library, loaded once per test.
class TestLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = platform::LoadModule("rctestlang");
        // ASSERT in SetUp ends the test before its body runs, and ModuleError gives the loader's
        // reason.
        ASSERT_NE(module_, nullptr) << platform::ModuleError();
    }
    // This runs even after a failed load; FreeModule on null returns false, as the handle tests
    // below show.
    void TearDown() override { platform::FreeModule(module_); }
    HINSTANCE module_ = nullptr;
};

TEST(Modules, NamesFindTheModuleInTheProgramsFolder) {
    const std::string expected = ProgramFolder() + "/rctestlang.so";
    // Missing extension, mixed case and a ".dll" ending all resolve to the same .so beside the
    // program. Each load is freed, so the load counts stay balanced.
    for (const char* name :
         {"rctestlang", "RCTestLang", "rctestlang.dll", "RCTESTLANG.DLL", "rctestlang.so"}) {
        HINSTANCE module = platform::LoadModule(name);
        ASSERT_NE(module, nullptr) << name << ": " << platform::ModuleError();
        EXPECT_EQ(platform::ModulePath(module), expected) << name;
        EXPECT_TRUE(platform::FreeModule(module));
    }
}

// With the current folder moved away, any name with a folder part is resolved against the current
// folder and not the program's. This covers "./", an absolute path and a backslash part. So all
// three fail, even though the library sits beside the program. After returning to the program's
// folder, "./rctestlang" loads.
TEST(Modules, AFolderPartIsTakenAsItIs) {
    const std::string before = platform::CurrentDirectory();
    const std::string elsewhere = std::filesystem::temp_directory_path().string();
    ASSERT_TRUE(platform::SetCurrentDirectory(elsewhere));
    // Beside the program there is one, but these names say where to look.
    for (const char* name : {"./rctestlang", "/no/such/folder/rctestlang", "sub\\rctestlang"}) {
        EXPECT_EQ(platform::LoadModule(name), nullptr) << name;
        EXPECT_NE(platform::ModuleError(), "") << name;
    }
    ASSERT_TRUE(platform::SetCurrentDirectory(ProgramFolder()));
    HINSTANCE module = platform::LoadModule("./rctestlang");
    EXPECT_NE(module, nullptr) << platform::ModuleError();
    platform::FreeModule(module);
    platform::SetCurrentDirectory(before);
}

TEST(Modules, LoadingFromOneFolderOnly) {
    const std::string expected = ProgramFolder() + "/rctestlang.so";
    for (const char* name : {"rctestlang", "RCTESTLANG.DLL"}) {
        // LoadModuleFrom accepts the same name forms as LoadModule, but searches only the folder
        // it is given.
        HINSTANCE module = platform::LoadModuleFrom(ProgramFolder(), name);
        ASSERT_NE(module, nullptr) << name << ": " << platform::ModuleError();
        EXPECT_EQ(platform::ModulePath(module), expected) << name;
        EXPECT_TRUE(platform::FreeModule(module));
    }
    // Never along the loader's path, and only plain names.
    const std::string elsewhere = std::filesystem::temp_directory_path().string();
    // From the temporary folder, libm.so.6 is not found either, although LoadModule finds it.
    // Relative names, backslash parts and an empty name are refused, and so is an empty folder
    // below.
    for (const char* name : {"libm.so.6", "rctestlang", "../rctestlang", "sub\\rctestlang", ""}) {
        EXPECT_EQ(platform::LoadModuleFrom(elsewhere, name), nullptr) << name;
        EXPECT_NE(platform::ModuleError(), "") << name;
    }
    EXPECT_EQ(platform::LoadModuleFrom("", "rctestlang"), nullptr);
}

TEST(Modules, TheLoadersPathComesNextAndOnlyOwnExportsAreFound) {
    // Not beside the program, so the loader's own search path must supply it.
    HINSTANCE libm = platform::LoadModule("libm.so.6");
    ASSERT_NE(libm, nullptr) << platform::ModuleError();
    EXPECT_NE(platform::FindSymbol(libm, "cos"), nullptr);
    EXPECT_EQ(platform::FindSymbol(libm, "malloc"), nullptr);  // libc's, which libm only uses
    EXPECT_NE(platform::ModuleError().find("malloc"), std::string::npos);
    // A null symbol name gives null instead of reaching the loader.
    EXPECT_EQ(platform::FindSymbol(libm, nullptr), nullptr);
    EXPECT_TRUE(platform::FreeModule(libm));
}

TEST(Modules, LoadsAreCountedAndForeignHandlesRefused) {
    HINSTANCE first = platform::LoadModule("rctestlang");
    HINSTANCE second = platform::LoadModule("rctestlang");
    ASSERT_NE(first, nullptr);
    // A second load returns the same handle. After one FreeModule it stays valid until the second.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(platform::FreeModule(first));
    EXPECT_TRUE(platform::IsModule(second));
    // kTableSymbol is the export through which the library's resources are found.
    EXPECT_NE(platform::FindSymbol(second, resfmt::kTableSymbol), nullptr);
    EXPECT_TRUE(platform::FreeModule(second));

    // A freed handle, a made-up one and null are all refused without touching the loader.
    int notAModule = 0;
    // After its last free, `second` is stale, like the address of a local int. HasResources is
    // asked only for the non-null handles, because null stands for the program itself.
    for (HINSTANCE handle : {second, static_cast<HINSTANCE>(&notAModule), static_cast<HINSTANCE>(nullptr)}) {
        EXPECT_FALSE(platform::IsModule(handle));
        EXPECT_FALSE(platform::FreeModule(handle));
        EXPECT_EQ(platform::FindSymbol(handle, "halvo_resources"), nullptr);
        if (handle) {
            EXPECT_FALSE(platform::HasResources(handle));
        }
    }
    // A non-module has no path, while null and ProgramModule both name the executable.
    EXPECT_EQ(platform::ModulePath(&notAModule), "");
    EXPECT_EQ(platform::ModulePath(nullptr), platform::ExecutablePath());
    EXPECT_TRUE(platform::IsModule(platform::ProgramModule()));
    EXPECT_EQ(platform::ModulePath(platform::ProgramModule()), platform::ExecutablePath());
}

TEST_F(TestLibrary, StringsReadBackExactly) {
    const std::pair<unsigned, std::string> cases[] = {
        {IDS_HELLO, "Hello"},
        {IDS_UMLAUTS, "Größe: 10 € — ok"},
        {IDS_ESCAPES, "line1\nline2\ttab\\back \"quoted\""},
        {IDS_EMPTY, ""},
        {IDS_TITLE, "Halvo Setup"},
    };
    // The resource compiler has turned the script's escapes into real newline, tab, backslash and
    // quote characters. IDS_EMPTY is present with empty text, which differs from a missing id.
    for (const auto& [id, text] : cases) {
        const std::optional<std::string> found = platform::LoadStringResource(module_, id);
        ASSERT_TRUE(found) << id;
        EXPECT_EQ(*found, text) << id;
    }
    EXPECT_EQ(platform::LoadStringResource(module_, IDS_LONG)->size(), 304u);  // whole; callers cut
    // These ids sit just outside the defined ones: before 100, after 104, around 2900, plus 0 and
    // 65535. None of them may be found.
    for (unsigned missing : {0u, 99u, 105u, 2899u, 2901u, 65535u}) {
        EXPECT_FALSE(platform::LoadStringResource(module_, missing)) << missing;
    }
    // This test program carries no resources of its own.
    EXPECT_FALSE(platform::HasResources(nullptr));
    EXPECT_FALSE(platform::LoadStringResource(nullptr, IDS_HELLO));
}

TEST_F(TestLibrary, DialogTemplatesWithEveryControlKind) {
    const std::optional<platform::DialogTemplate> all = platform::LoadDialogResource(module_, IDD_ALL);
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->extended);
    EXPECT_EQ(all->style, 0x80C800C0u);  // DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT
    EXPECT_EQ(all->exStyle, 0x00010000u);
    EXPECT_EQ(std::tie(all->x, all->y, all->cx, all->cy), std::make_tuple(10, 20, 300, 200));
    EXPECT_EQ(all->caption, "Every control");
    EXPECT_TRUE(all->hasFont);
    EXPECT_EQ(all->fontName, "MS Shell Dlg");
    EXPECT_EQ(all->pointSize, 8u);
    EXPECT_EQ(all->weight, 400u);
    EXPECT_FALSE(all->italic);
    EXPECT_EQ(all->charset, 1u);
    EXPECT_FALSE(all->hasMenu);
    EXPECT_EQ(all->className, "");

    struct Expected {
        int id;
        const char* className;
        const char* text;
        std::uint32_t style, exStyle;
        int x, y, cx, cy;
    };
    // WS_CHILD | WS_VISIBLE (0x50000000) plus each statement's default and the script's own styles.
    const Expected controls[] = {
        {IDC_LTEXT, "Static", "Left", 0x50020000, 0, 7, 7, 50, 8},      // SS_LEFT | WS_GROUP
        {IDC_RTEXT, "Static", "Right", 0x50020002, 0, 60, 7, 50, 8},    // SS_RIGHT | WS_GROUP
        {IDC_CTEXT, "Static", "Centre", 0x50020081, 0, 120, 7, 50, 8},  // SS_CENTER | WS_GROUP | SS_NOPREFIX
        {IDC_PUSH, "Button", "Push", 0x50010000, 0, 7, 20, 50, 14},     // BS_PUSHBUTTON | WS_TABSTOP
        {1, "Button", "OK", 0x50010001, 0, 60, 20, 50, 14},             // BS_DEFPUSHBUTTON | WS_TABSTOP
        {IDC_EDIT, "Edit", "", 0x50010080, 0, 7, 40, 100, 12},          // ES_AUTOHSCROLL, NOT WS_BORDER
        {IDC_AUTOCHECK, "Button", "Auto check", 0x50010003, 0, 7, 56, 80, 10},  // BS_AUTOCHECKBOX
        {IDC_CHECK, "Button", "Check", 0x50010002, 0, 90, 56, 80, 10},          // BS_CHECKBOX
        {IDC_AUTORADIO, "Button", "Auto radio", 0x50030009, 0, 7, 70, 80,
         10},                                                           // BS_AUTORADIOBUTTON | WS_GROUP
        {IDC_RADIO, "Button", "Radio", 0x50010004, 0, 90, 70, 80, 10},  // BS_RADIOBUTTON
        {-1, "Button", "Group", 0x50000007, 0, 4, 84, 200, 40},         // BS_GROUPBOX, no tab stop
        {IDC_LIST, "ListBox", "", 0x50A00003, 0, 7, 130, 80,
         40},  // LBS_NOTIFY | WS_BORDER | LBS_SORT | WS_VSCROLL
        {IDC_COMBO, "ComboBox", "", 0x50210003, 0, 90, 130, 80,
         60},  // CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
        {IDC_ICON, "Static", "", 0x50000003, 0, 180, 130, 21, 20},              // SS_ICON
        {IDC_TREE, "SysTreeView32", "", 0x50800006, 0x200, 180, 20, 100, 100},  // WS_EX_CLIENTEDGE
        {IDC_PROGRESS, "msctls_progress32", "Progress", 0x50000001, 0, 7, 180, 100, 8},
        {IDC_CHECK2, "Button", "Button class", 0x50010003, 0, 120, 180, 60, 10},
    };
    // The count must match before the loop indexes both arrays side by side.
    ASSERT_EQ(all->controls.size(), std::size(controls));
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        const platform::DialogControl& got = all->controls[i];
        const Expected& want = controls[i];
        EXPECT_EQ(got.id, want.id) << i;
        EXPECT_EQ(got.className, want.className) << i;
        EXPECT_EQ(got.text, want.text) << i;
        EXPECT_EQ(got.style, want.style) << std::hex << want.style;
        EXPECT_EQ(got.exStyle, want.exStyle) << i;
        EXPECT_EQ(std::tie(got.x, got.y, got.cx, got.cy), std::tie(want.x, want.y, want.cx, want.cy)) << i;
    }
    // Index 13 is the IDC_ICON entry. Its text is the resource number IDI_APP rather than a
    // string, so the text compared above is empty.
    const platform::DialogControl& icon = all->controls[13];
    EXPECT_TRUE(icon.textIsOrdinal);
    EXPECT_EQ(icon.textId, unsigned{IDI_APP});
    // Index 16 is IDC_CHECK2, the only control checked for a help id.
    EXPECT_EQ(all->controls[16].helpId, 77u);

    // The plain dialog is a non-extended template with neither caption nor font, and its one
    // control has id 2.
    const std::optional<platform::DialogTemplate> plain = platform::LoadDialogResource(module_, IDD_PLAIN);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->extended);
    EXPECT_EQ(plain->style, 0x80880000u);  // WS_POPUP | WS_BORDER | WS_SYSMENU
    EXPECT_FALSE(plain->hasCaption);
    EXPECT_FALSE(plain->hasFont);
    ASSERT_EQ(plain->controls.size(), 1u);
    EXPECT_EQ(plain->controls[0].id, 2);

    // 202 is no dialog. "IDD_ALL" fails because the dialog is stored under the number 200, and the
    // macro name is not kept.
    EXPECT_FALSE(platform::LoadDialogResource(module_, 202));
    EXPECT_FALSE(platform::LoadDialogResource(module_, "IDD_ALL"));  // numbered, not named
}

TEST_F(TestLibrary, IconsBitmapsAndDataAreTheirFiles) {
    struct Expected {
        std::optional<platform::ResourceData> data;
        const char* file;
        platform::ResourceKind kind;
        unsigned width, height, count;
    };
    // Each resource must come back as the exact bytes of its source file, with its kind and size.
    // The icon holds 2 images, raw data reports 0 by 0, and "logo" shows that icons may be named.
    const Expected cases[] = {
        {platform::LoadIconResource(module_, IDI_APP), "app.ico", platform::ResourceKind::Ico, 32, 32, 2},
        {platform::LoadBitmapResource(module_, IDB_BANNER), "banner.bmp", platform::ResourceKind::Bmp, 4, 3,
         1},
        {platform::LoadIconResource(module_, "logo"), "logo.png", platform::ResourceKind::Png, 5, 4, 1},
        {platform::FindDataResource(module_, resfmt::kTypeRawData, IDR_NOTES), "notes.txt",
         platform::ResourceKind::Raw, 0, 0, 1},
    };
    for (const Expected& c : cases) {
        ASSERT_TRUE(c.data) << c.file;
        EXPECT_EQ(c.data->bytes, FileBytes(c.file)) << c.file;
        EXPECT_EQ(c.data->kind, c.kind) << c.file;
        EXPECT_EQ(c.data->width, c.width) << c.file;
        EXPECT_EQ(c.data->height, c.height) << c.file;
        EXPECT_EQ(c.data->count, c.count) << c.file;
    }
    // Lookups go by resource type, so an icon's number finds nothing as a bitmap, and an unknown
    // name finds nothing.
    EXPECT_FALSE(platform::LoadBitmapResource(module_, IDI_APP));  // an icon, not a bitmap
    EXPECT_FALSE(platform::LoadIconResource(module_, "LOGO2"));
}

}  // namespace
