// DIALOG: a dialog made from a template, owned by the object, with a modal loop of its own
// (Process) that ends when Dismiss posts message 1089. DlgProc is the dialog's handling; the
// default closes on Cancel and the push buttons and turns the Help button (id 9) into WM_HELP.
#pragma once

#include "platform/resources.h"
#include "vostel/ui/window.h"

// The library's private dialog messages.
inline constexpr UINT WM_DIALOG_DISMISS = 1089;   // wParam: the result
inline constexpr UINT WM_DIALOG_INITDONE = 1090;  // posted at WM_INITDIALOG: the second initialisation
inline constexpr UINT WM_WINDOW_GETID = 1091;     // wParam: int* that receives the window's id
inline constexpr int IDW_DIALOGID = 65534;        // the hidden static whose text is "IDW#<template>"

class DIALOG : public WINDOW {
public:
    // templateId 0 makes no window (pages that are filled in later). module null: the
    // application's resource module.
    DIALOG(int templateId, HWND parent, HINSTANCE module = nullptr);
    // The same from a template record already loaded (id is the template's number).
    DIALOG(int templateId, const platform::DialogTemplate& dialogTemplate, HWND parent,
           HINSTANCE module = nullptr);
    ~DIALOG() override;
    DIALOG(const DIALOG&) = delete;
    DIALOG& operator=(const DIALOG&) = delete;

    // Runs the dialog modally: the owner is disabled meanwhile and enabled again on every way out.
    // Unless showNot, the dialog is shown first and hidden afterwards. The result is Dismiss's.
    int Process(int showNot = 0);
    // Ends Process with the result (posted, so the current message is handled first).
    void Dismiss(int result);
    // A hook sees every message before the dialog; a non-zero result ends the handling.
    void SetHook(WNDPROC hook) { SubclassProc = hook; }

    // The dialog's handling; TRUE when the message was handled.
    virtual INT_PTR DlgProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // Every message Process takes from the queue comes here first, before the dialog's keyboard
    // handling; non-zero means it was handled here and goes no further (a derived dialog's own
    // accelerator keys, a diagnostic view of the queue).
    virtual int PreProcessMessage(MSG* /*msg*/) { return 0; }

    static INT_PTR DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Finish(HWND parent, int templateId);
    bool DismissPending() const;
    // With nobody to see the dialog (no display for a person, no automation, no scripted answer)
    // its default button answers at once; false when even that did not end it.
    bool AnswerForNobody();

    bool inLoop_ = false;
};
