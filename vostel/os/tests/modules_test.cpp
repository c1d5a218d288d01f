// OSYS modules and string resources, DLLINTERFACE, and the instances of HALVOAPP: the test
// language library rctestlang.so lies beside this program, and the program carries resources of
// its own (data/program.rc).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/module.h"
#include "platform/tests/data/resources/testlang_ids.h"
#include "vostel/os/dllinterface.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/osys.h"

namespace {

// Shows a null STRING as "<null>", so a null result can't be mistaken for the empty string that
// IDS_EMPTY expects.
std::string Text(const STRING& s) {
    return s.IsNull() ? "<null>" : s.CStr();
}

// Reads all of /proc/self/maps and searches it for the name, so a library counts as loaded exactly
// while some mapping of it is listed. The leading slash that callers pass keeps a name such as
// "xrctestlang.so" from matching.
bool Mapped(const std::string& file) {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(file) != std::string::npos;
}

// Keeps the process-wide instances as they were.
class Instances : public ::testing::Test {
protected:
    // Saves both process-wide handles before a test changes them. Loads the language library by
    // its bare name and stops the test here, printing the loader's message, if that fails.
    void SetUp() override {
        app_ = HALVOAPP::GetHandleInstanceApp();
        res_ = HALVOAPP::GetHandleInstanceRes();
        library_ = platform::LoadModule("rctestlang");
        ASSERT_NE(library_, nullptr) << platform::ModuleError();
    }
    // Restores the saved handles and drops this fixture's reference to the library.
    // TestDllLoadsAndFreesAgain reloads the library at its end, so this call still has a handle to
    // free.
    void TearDown() override {
        HALVOAPP::SetHinstanceAppRes(app_, res_);
        platform::FreeModule(library_);
    }
    HINSTANCE app_ = nullptr, res_ = nullptr, library_ = nullptr;
};

TEST_F(Instances, StringsFromTheLibraryTheProgramAndTheResourceModule) {
    // Clears the program instance and makes the library the resource module. HINSTANCE_APPRES then
    // resolves to the library, while ResourceModule(nullptr) stays null and is not mapped to the
    // program.
    ASSERT_EQ(HALVOAPP::SetHinstanceAppRes(nullptr, library_), 1);
    EXPECT_EQ(HALVOAPP::GetHandleInstanceApp(), nullptr);
    EXPECT_EQ(HALVOAPP::GetHandleInstanceRes(), library_);
    EXPECT_EQ(HALVOAPP::ResourceModule(HINSTANCE_APPRES), library_);
    EXPECT_EQ(HALVOAPP::ResourceModule(nullptr), nullptr);

    // The address of a local int is a handle that names no loaded module; the last case uses it.
    int notAModule = 0;
    struct Case {
        unsigned long id;
        HINSTANCE module;
        std::string text;
    };
    // "<STR-ERR>" is the result whenever the id is absent from the module asked. The 0x10000 case
    // shows that a too-large id is refused rather than cut to its low 16 bits, which would find
    // IDS_HELLO again.
    const Case cases[] = {
        {IDS_HELLO, library_, "Hello"},
        {IDS_UMLAUTS, library_, "Größe: 10 € — ok"},
        {IDS_ESCAPES, library_, "line1\nline2\ttab\\back \"quoted\""},
        {IDS_EMPTY, library_, ""},
        {IDS_TITLE, HINSTANCE_APPRES, "Halvo Setup"},
        {IDS_HELLO, HINSTANCE_APPRES, "Hello"},
        {IDS_HELLO, nullptr, "Hello from the program"},  // null: the program's own
        {7001, nullptr, "Only the program has this"},
        {7001, library_, "<STR-ERR>"},
        {7001, HINSTANCE_APPRES, "<STR-ERR>"},
        {99, library_, "<STR-ERR>"},
        {IDS_HELLO + 0x10000ul, library_, "<STR-ERR>"},  // string numbers have 16 bits
        {IDS_HELLO, &notAModule, "<STR-ERR>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(OSYS::GetStringFromResource(c.id, c.module)), c.text) << c.id;
    }
    // With no resource module set, HINSTANCE_APPRES falls back to the program itself, so string
    // 7001, which was refused above, is now found.
    HALVOAPP::SetHinstanceAppRes(nullptr, nullptr);
    EXPECT_EQ(Text(OSYS::GetStringFromResource(7001, HINSTANCE_APPRES)), "Only the program has this");
}

TEST_F(Instances, LongStringsStopAt255CharactersNotInsideOne) {
    // The cut counts characters rather than bytes, so the two-byte "ö" that ends the 255
    // characters is kept whole and no sequence is split.
    const std::string text = Text(OSYS::GetStringFromResource(IDS_LONG, library_));
    // "Ä", 253 "x", then "öüß...": 255 characters end with the "ö" and take 257 bytes.
    EXPECT_EQ(text, "Ä" + std::string(253, 'x') + "ö");
}

TEST_F(Instances, TestDllLoadsAndFreesAgain) {
    // Frees the fixture's reference first so the library is unmapped. TestDLL must then load and
    // unload it without leaving a mapping. The handle is reloaded at the end for TearDown.
    platform::FreeModule(library_);
    library_ = nullptr;
    ASSERT_FALSE(Mapped("/rctestlang.so"));
    EXPECT_EQ(OSYS::TestDLL("rctestlang"), 1);
    EXPECT_FALSE(Mapped("/rctestlang.so"));
    EXPECT_EQ(OSYS::TestDLL("no_such_library"), 0);
    EXPECT_EQ(OSYS::TestDLL(""), 0);
    EXPECT_EQ(OSYS::TestDLL(nullptr), 0);
    library_ = platform::LoadModule("rctestlang");
}

// This test has no fixture, so nothing holds the library yet. DLLINTERFACE loads the library when
// constructed and unloads it when destroyed, as the scoped block shows. GetFunction(nullptr)
// returns the symbol named at construction.
TEST(DllInterface, ResolvesFunctionsAndFreesTheLibrary) {
    ASSERT_FALSE(Mapped("/rctestlang.so"));
    {
        DLLINTERFACE dll("rctestlang", "halvo_resources");
        ASSERT_NE(dll.GetHandle(), nullptr);
        EXPECT_TRUE(Mapped("/rctestlang.so"));
        void* table = dll.GetFunction(nullptr);
        EXPECT_NE(table, nullptr);
        EXPECT_EQ(dll.GetFunction("halvo_resources"), table);
        EXPECT_EQ(dll.GetFunction("no_such_function"), nullptr);
    }
    EXPECT_FALSE(Mapped("/rctestlang.so"));

    // Only the library is named here, so GetFunction(nullptr) has nothing to return, while a later
    // lookup by name still works.
    DLLINTERFACE math("libm.so.6");
    EXPECT_EQ(math.GetFunction(nullptr), nullptr);  // nothing asked for at construction
    EXPECT_NE(math.GetFunction("cos"), nullptr);

    // When the library fails to load, the handle stays null and every lookup gives null, whether
    // or not a name is given.
    DLLINTERFACE missing("no_such_library", "f");
    EXPECT_EQ(missing.GetHandle(), nullptr);
    EXPECT_EQ(missing.GetFunction(nullptr), nullptr);
    EXPECT_EQ(missing.GetFunction("f"), nullptr);
}

}  // namespace
