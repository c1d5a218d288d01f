// Wizard pages in-process, driven through automation from a second thread: the install mode the
// welcome page offers for what is installed already, the licence page skipped or gating Next, the
// folder field locked or taking a folder of any length, a page shown again after Cancel answered
// No with what was left in it, the finish picture's colours and the removal's feedback note.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/image_pixels.h"
#include "platform/module.h"
#include "platform/resources.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/winsys.h"
#include "setup/engine/install_pages.h"
#include "setup/engine/install_state.h"
#include "setup/engine/removal_pages.h"
#include "setup/engine/setup_dialog_box.h"
#include "setup/engine/setup_state.h"
#include "setup/resources/setup_ids.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/registry.h"
#include "vostel/os/tests/os_sandbox.h"

namespace {

namespace aut = winsys::automation;

constexpr const char* kCaption = "Pages";

// A person's answer to a page: the licence accepted, a text typed (the folder, the removal's note)
// and the page's own button (print) pressed first, when given, then a button of the frame
// (Cancel's question is answered No).
struct Answer {
    Answer(int pressed, bool accepting = false, std::string typing = {}, bool pageButton = false)
        : button(pressed), accept(accepting), text(std::move(typing)), print(pageButton) {}
    int button;
    bool accept;
    std::string text;
    bool print;
};

std::string printed;  // what the licence printer was given
constexpr int kNext = IDC_NEXT, kBack = IDC_BACK, kCancel = IDCANCEL;
// A last step that ends the wizard at once.
const setup::SETUPSTEP kEndsAtOnce{7,
                                   IDS_FINISH_TITLE,
                                   IDS_FINISH_SUBTITLE,
                                   IDD_FINISH,
                                   0,
                                   [](setup::SETUPDIALOGBOX&, DATADIALOG&) { return setup::kResultCancel; },
                                   0};

// Whether the finish page shows its picture with the picture's pure red as the system's button
// face and every other pixel as the resource has it.
std::string Picture(HWND control) {
    auto shown = reinterpret_cast<HBITMAP>(SendMessage(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP size;
    if (!shown || GetObject(shown, sizeof size, &size) != static_cast<int>(sizeof size)) return "no picture";
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(size.bmWidth) * size.bmHeight * 4);
    if (GetBitmapBits(shown, static_cast<LONG>(bgra.size()), bgra.data()) != static_cast<LONG>(bgra.size()))
        return "no pixels";
    const auto resource = platform::LoadBitmapResource(nullptr, platform::ResourceName(IDC_FINISH_BITMAP));
    const auto original = resource ? platform::DecodeImagePixels(resource->bytes) : std::nullopt;
    if (!original || original->rgba.size() != bgra.size()) return "not the resource's picture";
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    int mapped = 0, wrong = 0;
    for (std::size_t at = 0; at < bgra.size(); at += 4) {
        const std::uint8_t* was = &original->rgba[at];
        const bool red = was[0] == 255 && was[1] == 0 && was[2] == 0;
        const COLORREF want = red ? face : RGB(was[0], was[1], was[2]);
        mapped += red ? 1 : 0;
        wrong += RGB(bgra[at + 2], bgra[at + 1], bgra[at]) == want && bgra[at + 3] == was[3] ? 0 : 1;
    }
    return mapped > 0 && wrong == 0 ? "red as button face"
                                    : std::to_string(mapped) + " red, " + std::to_string(wrong) + " wrong";
}

// What a person sees on the page, in a line: the welcome page's choice and the buttons offered,
// the licence's acceptance and Next, the folder and whether it can be changed.
std::string Describe(int step, HWND frame, HWND page) {
    auto on = [](HWND control) { return aut::Enabled(control) ? "+" : "-"; };
    switch (step) {
        case 1: {
            std::string seen = "welcome";
            for (int id : {IDC_RADIO1, IDC_RADIO2, IDC_RADIO3}) {
                HWND radio = GetDlgItem(page, id);
                seen +=
                    " " + std::to_string(id) + on(radio) + (aut::CheckState(radio) == BST_CHECKED ? "*" : "");
            }
            return seen;
        }
        case 2:
            return std::string("licence ") +
                   (aut::CheckState(GetDlgItem(page, IDC_CHECK)) ? "accepted" : "open") + " next" +
                   on(GetDlgItem(frame, IDC_NEXT));
        case 3:
            return std::string("folder") + on(GetDlgItem(page, IDC_EDIT)) + on(GetDlgItem(page, IDC_BUTTON)) +
                   " " + aut::Text(GetDlgItem(page, IDC_EDIT));
        case 7:
            return "finish, " + Picture(GetDlgItem(page, IDC_FINISH_BITMAP));
        case 11:
            return std::string("feedback send") + on(GetDlgItem(page, IDC_SEND)) + " " +
                   aut::Text(GetDlgItem(page, IDC_TEXT2));
        default:
            return "step " + std::to_string(step);
    }
}

class WizardPagesTest : public OsSandboxTest {
protected:
    void SetUp() override {
        OsSandboxTest::SetUp();
        library_ = platform::LoadModule(SETUP_ENGLISH);
        ASSERT_NE(library_, nullptr);
        setup::Startup().resourceLibrary = library_;
        HALVOAPP::SetHinstanceAppRes(HALVOAPP::GetHandleInstanceApp(), library_);
        setup::SETUPDIALOGBOX::SetDriven(true);
        printed.clear();
        setup::SetLicencePrinter([](HWND, const std::string& text) {
            printed = text;
            return true;
        });
    }
    void TearDown() override {
        setup::SETUPDIALOGBOX::SetDriven(false);
        setup::SetLicencePrinter(nullptr);
        setup::SetPagesState(nullptr);
        setup::SetRemovalPagesState(nullptr);
        aut::ClearScriptedAnswers();
        setup::Startup().resourceLibrary = nullptr;
        HALVOAPP::SetHinstanceAppRes(HALVOAPP::GetHandleInstanceApp(), nullptr);
        platform::FreeModule(library_);
        OsSandboxTest::TearDown();
    }

    static void Record(const std::string& key, const std::string& version, const std::string& folder) {
        REGISTRY record(HKEY_LOCAL_MACHINE, setup::kUninstallKey, key.c_str(), REGISTRY_CREATE);
        record.Write("UninstallPath", folder.c_str());
        record.Write("DisplayVersion", version.c_str());
    }

    // The installation's welcome, licence and folder, then a finish page that ends at once (or,
    // finishOnly, the real finish page alone).
    static std::vector<setup::SETUPSTEP> InstallSteps(bool finishOnly = false) {
        setup::SETUPSTEP all[setup::kInstallSteps];
        setup::BuildInstallSteps(all);
        const setup::SETUPSTEP end{setup::kStepEnd, 0, 0, 0, 0, nullptr, 0};
        if (finishOnly) return {all[6], end};
        return {all[0], all[1], all[2], kEndsAtOnce, end};
    }

    // Runs the steps on the state; each answer is given to the page then shown. Returns what each
    // page showed before its answer.
    std::vector<std::string> Walk(setup::InstallState& state, const std::vector<Answer>& answers,
                                  bool finishOnly = false) {
        setup::SetPagesState(&state);
        return Walk(InstallSteps(finishOnly), answers);
    }
    std::vector<std::string> Walk(std::vector<setup::SETUPSTEP> steps, const std::vector<Answer>& answers) {
        aut::ClearScriptedAnswers();
        aut::AddScriptedAnswer(
            {aut::Match::Text(kCaption), {aut::Action::ClickOn({aut::Match::Id(IDNO)})}, true});
        setup::SETUPDIALOGBOX wizard(kCaption, "Leave?", -1);
        std::vector<std::string> seen;
        std::atomic<bool> stop{false}, done{false};
        std::thread driver([&] {
            unsigned last = 0;
            for (const Answer& answer : answers) {
                while (!stop && (wizard.PageSerial() == last || !wizard.Page() || !wizard.InPageLoop()))
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (stop) break;
                last = wizard.PageSerial();
                HWND frame = wizard.Frame(), page = wizard.Page();
                seen.push_back(Describe(wizard.CurrentStep(), frame, page));
                if (answer.accept) aut::SetCheck(GetDlgItem(page, IDC_CHECK), BST_CHECKED);
                // The folder field, or the removal's note.
                const int field = wizard.CurrentStep() == 11 ? IDC_TEXT2 : IDC_EDIT;
                if (!answer.text.empty()) aut::TypeText(GetDlgItem(page, field), answer.text);
                if (answer.print) aut::Click(GetDlgItem(page, IDC_BUTTON));
                aut::Click(GetDlgItem(frame, answer.button));
            }
            done = true;
        });
        const int result = wizard.Run(steps.data(), 7);
        stop = true;
        // The last click waits until this thread took its input.
        setup::ServeUntilWorkerDone(wizard.Frame(), done);
        driver.join();
        EXPECT_EQ(result, 1);
        return seen;
    }

    HINSTANCE library_ = nullptr;
};

TEST_F(WizardPagesTest, WhatIsInstalledDecidesModeLicenceAndFolder) {
    const std::string recorded = Path("apps/Note");
    const std::string typed = Path("a-folder-name-well-beyond-sixty-four-characters/for-the-product/Note");
    struct Case {
        const char* what;
        const char* version;  // recorded, or null
        std::vector<Answer> answers;
        std::vector<std::string> seen;
        int mode;
        std::string folder;
    } cases[] = {
        {"nothing installed: only a new installation, any folder of any length",
         nullptr,
         {{kNext}, {kNext, true, "", true}, {kNext, false, typed}},
         {"welcome 221+* 222- 223-", "licence open next-", "folder++ " + Path("default/Note")},
         setup::kModeNew,
         typed},
        {"the same version: repair, no licence either way, the folder fixed",
         "1.0",
         {{kNext}, {kBack}, {kNext}, {kNext}},
         {"welcome 221+ 222+* 223-", "folder-- " + recorded, "welcome 221+ 222+* 223-",
          "folder-- " + recorded},
         setup::kModeSame,
         recorded},
        {"an older version: update, the folder fixed",
         "0.9",
         {{kNext}, {kNext, true}, {kNext}},
         {"welcome 221+ 222- 223+*", "licence open next-", "folder-- " + recorded},
         setup::kModeUpdate,
         recorded},
        {"a newer version: everything offered, a new installation chosen",
         "2.0",
         {{kNext}, {kNext, true}, {kNext}},
         {"welcome 221+* 222+ 223+", "licence open next-", "folder++ " + recorded},
         setup::kModeNew,
         recorded},
        {"Cancel answered No: the page again as it was left",
         nullptr,
         {{kNext}, {kCancel, true}, {kNext}, {kCancel, false, typed}, {kBack}, {kNext}, {kNext}},
         {"welcome 221+* 222- 223-", "licence open next-", "licence accepted next+",
          "folder++ " + Path("default/Note"), "folder++ " + typed, "licence accepted next+",
          "folder++ " + typed},
         setup::kModeNew,
         typed},
    };
    int run = 0;
    for (const Case& c : cases) {
        // A key of its own for each case: what an earlier case recorded stays out.
        const std::string key = "Note" + std::to_string(++run);
        if (c.version) Record(key, c.version, recorded);
        setup::InstallState state;
        state.description["AppName"] = STRING("Note");
        state.description["AppVersion"] = STRING("1.0");
        state.description["IniKey"] = STRING(key.c_str());
        state.title = "Note 1.0";
        state.targetFolder = c.version ? recorded : Path("default/Note");
        EXPECT_EQ(Walk(state, c.answers), c.seen) << c.what;
        EXPECT_EQ(state.installMode, c.mode) << c.what;
        EXPECT_EQ(state.targetFolder, c.folder) << c.what;
        // The print button prints the licence as shown, and only when pressed; the page stays.
        const bool print = c.answers.size() > 1 && c.answers[1].print;
        EXPECT_EQ(printed.find("Note 1.0\r\n") != std::string::npos, print) << c.what << ": " << printed;
        printed.clear();
    }
}

TEST_F(WizardPagesTest, FinishPictureTakesTheButtonFace) {
    setup::InstallState state;
    state.description["AppName"] = STRING("Note");
    EXPECT_EQ(Walk(state, {{kCancel}}, true), std::vector<std::string>{"finish, red as button face"});
}

TEST_F(WizardPagesTest, FeedbackNoteEnablesSendAndSurvivesCancel) {
    setup::RemovalRun run;
    run.record.key = "Note";
    run.record.productName = "Note";
    setup::SetRemovalPagesState(&run);
    setup::SETUPSTEP removal[setup::kRemovalSteps];
    setup::BuildRemovalSteps(removal);
    const std::vector<std::string> seen =
        Walk({removal[0], kEndsAtOnce, removal[3]}, {{kCancel, false, "Thanks"}, {kNext}});
    EXPECT_EQ(seen, (std::vector<std::string>{"feedback send- ", "feedback send+ Thanks"}));
    EXPECT_EQ(std::string(run.feedbackText.CStr()), "Thanks");
    EXPECT_EQ(std::string(run.feedbackSent.CStr()), "") << "nothing was sent";
}

}  // namespace
