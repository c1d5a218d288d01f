/*
 * Chooses between the library's English and German resource tables and looks up dialogs and
 * strings first in the application's resource module, then in the library's.
 */
#include "vostel/ui/library_resources.h"

#include "platform/resources.h"
#include "vostel/os/halvoapp.h"

// Compiled from vostel/ui/resources/library.rc, once per language.
extern "C" const resfmt::Table vostel_ui_resources_english;
extern "C" const resfmt::Table vostel_ui_resources_german;

namespace halvo::ui {

namespace {
constexpr int kGerman = 7;
}

HINSTANCE LibraryResources(int language) {
    // Both tables are built once, on the first call, whatever language is asked for.
    static HINSTANCE english = platform::BuiltInResources(&vostel_ui_resources_english);
    static HINSTANCE german = platform::BuiltInResources(&vostel_ui_resources_german);
    // Only 7 selects German; every other value, including unknown ones, gets English.
    return language == kGerman ? german : english;
}

HINSTANCE LibraryResources() {
    return LibraryResources(HALVOAPP::GetLanguage());
}

HINSTANCE DialogModule(unsigned templateId) {
    HINSTANCE app = HALVOAPP::ResourceModule(HINSTANCE_APPRES);
    // The application's module is tried first, so its own copy of a library template takes
    // precedence.
    if (platform::LoadDialogResource(app, templateId)) return app;
    return LibraryResources();
}

STRING ResourceText(unsigned id) {
    std::optional<std::string> text =
        platform::LoadStringResource(HALVOAPP::ResourceModule(HINSTANCE_APPRES), id);
    // Falls back to the library's table in the application's language; null when neither module
    // has the id.
    if (!text) text = platform::LoadStringResource(LibraryResources(), id);
    return text ? STRING(text->c_str()) : STRING();
}

}  // namespace halvo::ui
