// Modal dialogs: the owner is disabled, the dialog shown, and a loop of the dialog's own runs the
// thread's messages through IsDialogMessage until EndDialog. Loops nest: a modal dialog opened
// from inside another runs its own loop and gives the outer one back when it ends. With nobody
// to answer, the default button answers.

#include "platform/winsys/common_questions.h"
#include "platform/winsys/controls.h"
#include "platform/winsys/dialog_internal.h"
#include "platform/winsys/report.h"
#include "platform/winsys/thread_queue.h"

namespace winsys {
namespace {

bool Ended(HWND dialog) {
    bool ended = true;
    WithDialogState(dialog, [&](DialogState& s) { ended = s.ended; });
    return ended;
}

void RunOne(HWND dialog, MSG& msg) {
    if (!IsDialogMessage(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// Presses the default button for nobody and runs what that caused.
void AnswerForNobody(HWND dialog) {
    std::string title = GetWindowTextString(dialog);
    int id = DefaultButtonId(dialog);
    if (!id) id = IDOK;
    HWND button = GetDlgItem(dialog, id);
    std::string answer = button ? GetWindowTextString(button) : "";
    NobodyToAnswer("dialog", title, "", (answer.empty() ? "" : answer + ", ") + "id " + std::to_string(id));
    PostMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                reinterpret_cast<LPARAM>(button));
    MSG msg;
    while (IsWindow(dialog) && !Ended(dialog) && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        RunOne(dialog, msg);
    }
    if (IsWindow(dialog) && !Ended(dialog)) EndDialog(dialog, id);
}

INT_PTR RunModal(HWND dialog, HWND owner) {
    if (!dialog) return -1;
    bool disable = owner && IsWindowEnabled(owner);
    WithDialogState(dialog, [&](DialogState& s) {
        s.modal = true;
        if (disable) s.disabledOwner = owner;
    });
    if (disable) EnableWindow(owner, FALSE);
    bool someone = SomeoneToAnswer(GetWindowTextString(dialog));  // before showing takes a scripted answer
    if (!Ended(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);
    // Ends after the dialog is gone and its owner enabled: automation's waits for the input that
    // ended the loop end no earlier.
    ModalLoopScope inLoop;
    Driver().ModalLoopStarted(dialog);
    if (!Ended(dialog) && !someone) AnswerForNobody(dialog);
    MSG msg;
    while (IsWindow(dialog) && !Ended(dialog)) {
        BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // the outer loop sees it too
            break;
        }
        if (got < 0) break;
        RunOne(dialog, msg);
    }
    Driver().ModalLoopEnded(dialog);
    DialogState state = DialogStateOf(dialog);
    bool alive = IsWindow(dialog);
    if (!alive)
        Report(ReportKind::Fault, "a modal dialog was destroyed without EndDialog; its loop answers 0");
    if (state.disabledOwner && IsWindow(state.disabledOwner)) EnableWindow(state.disabledOwner, TRUE);
    if (alive) DestroyWindow(dialog);
    return alive && state.ended ? state.result : 0;
}

platform::DialogTemplate Hidden(const platform::DialogTemplate& t) {
    platform::DialogTemplate copy = t;
    copy.style &= ~WS_VISIBLE;
    return copy;
}

}  // namespace
}  // namespace winsys

using namespace winsys;

OwnerDisabled::OwnerDisabled(HWND owner) : owner_(owner && IsWindowEnabled(owner) ? owner : nullptr) {
    if (owner_) EnableWindow(owner_, FALSE);
}

OwnerDisabled::~OwnerDisabled() {
    if (owner_ && IsWindow(owner_)) EnableWindow(owner_, TRUE);
}

ModalLoopScope::ModalLoopScope() {
    EnterModalLoop();
}

ModalLoopScope::~ModalLoopScope() {
    LeaveModalLoop();
}

INT_PTR DialogBoxIndirectParam(HINSTANCE module, const platform::DialogTemplate* dialogTemplate, HWND parent,
                               DLGPROC proc, LPARAM initParam) {
    if (!dialogTemplate) {
        Report(ReportKind::Fault, "DialogBoxIndirectParam: no template");
        return -1;
    }
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    platform::DialogTemplate hidden = Hidden(*dialogTemplate);
    HWND dialog = CreateDialogIndirectParam(module, &hidden, owner, proc, initParam);
    return dialog ? RunModal(dialog, owner) : -1;
}

INT_PTR DialogBoxParam(HINSTANCE module, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam) {
    std::optional<platform::DialogTemplate> loaded =
        IS_INTRESOURCE(templateName)
            ? platform::LoadDialogResource(
                  module,
                  platform::ResourceName(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(templateName))))
            : platform::LoadDialogResource(module, platform::ResourceName(templateName));
    if (!loaded) {
        Report(ReportKind::Fault, "DialogBoxParam: no such dialog template in the module's resources");
        return -1;
    }
    return DialogBoxIndirectParam(module, &*loaded, parent, proc, initParam);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    bool found = false;
    HWND owner = nullptr;
    WithDialogState(dialog, [&](DialogState& s) {
        found = true;
        s.ended = true;
        s.result = result;
        owner = s.disabledOwner;
        s.disabledOwner = nullptr;
    });
    if (!found) {
        Report(ReportKind::Fault, "EndDialog: " + HandleText(dialog) + " is no dialog");
        return FALSE;
    }
    if (owner && IsWindow(owner)) EnableWindow(owner, TRUE);
    ShowWindow(dialog, SW_HIDE);
    PostMessage(dialog, WM_NULL, 0, 0);  // wakes the loop
    return TRUE;
}
