// SETUPDIALOGBOX: the wizard frame of setup (template 10702 of the language library), a
// data-bound box with its white header (title, subtitle, icon), the page area, the two 3-D lines
// (HLINE3D) and the Back/Next/Cancel buttons, and the walk through a table of steps. Each step's
// page is a data-bound dialog over the page area: its page function binds the page's controls to
// values (items and AutoDisable rules), runs the page loop and returns the button that ended it.
#pragma once

#include <atomic>
#include <string>

#include "platform/winsys/winsys.h"
#include "setup/engine/hook_library.h"
#include "vostel/ui/datadialog_containers.h"

namespace setup {

inline constexpr UINT WM_SETUP_FOCUS = WM_USER + 9;          // 1033: wParam the control to focus
inline constexpr UINT WM_SETUP_ENDPAGE = WM_DIALOG_DISMISS;  // 1089: wParam the button that ended the page
inline constexpr int kResultSkip = -1;
inline constexpr int kResultCancel = 0;

class SETUPDIALOGBOX;
// Binds the page's controls, runs wizard.PageLoop(page) and returns its button (or kResultSkip).
using PAGEFN = int (*)(SETUPDIALOGBOX& wizard, DATADIALOG& page);

struct SETUPSTEP {
    int idstep;
    int title;
    int subtitle;
    int templateId;
    int pageOption;
    PAGEFN page;
    int userData;
};

inline constexpr int kStepEnd = 9;
inline constexpr int kInstallSteps = 7 + 7 + 1;  // the steps, room for seven more, the end marker

// The installation's table: welcome, licence, folder, copy, shortcuts, advertise, finish, seven
// free entries and the end marker.
void BuildInstallSteps(SETUPSTEP (&steps)[kInstallSteps]);

// The class "HalvoWinClassHline3D": a two-unit line in the button shadow and highlight colours.
void RegisterHline3D();

// For a page whose work runs on a worker thread (the copy, the removal): its placeholder control
// becomes a progress bar from 0 to 100 at the same place, and Back, Next and Cancel are disabled
// with the focus on Cancel until the worker enables them. Returns the progress bar.
HWND StartWorkerPage(HWND frame, HWND page);

// After a page whose worker thread sends to the page's windows has ended: serves the thread's
// messages until it sets finished, or the two would wait for each other. The page's own ending
// messages are dropped.
void ServeUntilWorkerDone(HWND frame, const std::atomic<bool>& finished);

class SETUPDIALOGBOX : public DATADIALOGBOX {
public:
    SETUPDIALOGBOX(const char* caption, const char* cancelQuestion, int subtitleFontSize);
    ~SETUPDIALOGBOX() override;
    SETUPDIALOGBOX(const SETUPDIALOGBOX&) = delete;
    SETUPDIALOGBOX& operator=(const SETUPDIALOGBOX&) = delete;

    void SetHook(NEWSETUPHOOKFN hook) { hook_ = hook; }
    // Walks steps up to the step numbered lastStep: 1 when it was left, 0 when cancelled.
    int Run(SETUPSTEP* steps, int lastStep);

    INT_PTR DlgProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Shows the frame, moves the page's values into its controls, puts the focus on its first
    // control, runs messages until a button ends the page and takes the values back; returns the
    // button.
    int PageLoop(DATADIALOG& page);
    // Ends the page loop with the button (posted).
    void EndPage(int button);

    HWND Frame() const { return hWnd; }
    // The current page's window (readable from any thread), null between pages.
    HWND Page() const { return page_.load(); }
    int CurrentStep() const { return currentStep_.load(); }
    // Counts pages shown, so a watcher sees a step shown again.
    unsigned PageSerial() const { return pageSerial_.load(); }
    // The page loop runs (set while messages are being taken for the current page).
    bool InPageLoop() const { return inPageLoop_.load(); }
    const std::string& Caption() const { return caption_; }

    void SetTitle(const std::string& text);
    void SetSubtitle(const std::string& text);

    // Whether nobody drives the wizard when no person sees it: the unattended driver says so.
    static void SetDriven(bool driven);

private:
    DATADIALOG* CreatePage(const SETUPSTEP& step);
    void PlaceLines();

    std::atomic<HWND> page_{nullptr};
    HWND line1_ = nullptr;
    HWND line2_ = nullptr;
    HFONT titleFont_ = nullptr;
    HFONT subtitleFont_ = nullptr;
    HBRUSH whiteBrush_ = nullptr;
    int subtitleFontSize_ = -1;
    std::string caption_;
    std::string cancelQuestion_;
    NEWSETUPHOOKFN hook_ = nullptr;
    std::atomic<int> currentStep_{0};
    std::atomic<unsigned> pageSerial_{0};
    std::atomic<bool> inPageLoop_{false};
    int ended_ = -2;  // the button that ended the page loop, -2 while it runs
};

}  // namespace setup
