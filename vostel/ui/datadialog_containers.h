// Containers of data-bound pages. DATADIALOGBOX embeds pages in a box of its own; DATADIALOGBASE
// is the common ground of the page containers whose pages share one rule list: DATADIALOGTREE
// (pages chosen in a tree view), DATADIALOGBOOK (tabs) and DATADIALOGPROP (a sheet of tabs with
// OK, Cancel, Apply and Help made by the library itself).
#pragma once

#include <vector>

#include "vostel/ui/datadialog.h"
#include "vostel/ui/tabcontrol.h"
#include "vostel/ui/treeview.h"

// A box with embedded pages; Cancel writes nothing back, any other way out writes every value.
class DATADIALOGBOX : public DATADIALOG {
public:
    static constexpr int MaxPages = 16;

    DATADIALOGBOX(int templateId, HWND parent, HINSTANCE module = nullptr);
    ~DATADIALOGBOX() override;

    INT_PTR DlgProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A page from the template, a child of the box on the box's rule list; null when full.
    DATADIALOG* AddPage(int templateId);
    // The page made from the template, null when there is none.
    DATADIALOG* Page(int templateId) const;
    int NumPages() const { return Howmany_; }
    int Process(int showNot = 0) override;
    void NoSave() override;

private:
    struct PAGE {
        DATADIALOG* Dialog = nullptr;
        int TemplateId = 0;
    };
    PAGE Pages[MaxPages];
    int Howmany_ = 0;
};

class DATADIALOGBASE : public DATADIALOG {
public:
    static constexpr int MaxPages = 32;

    DATADIALOGBASE(int templateId, HWND parent);
    ~DATADIALOGBASE() override;

    INT_PTR DlgProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The container owns the page; the index of the new page, -1 when full (the page is deleted).
    virtual int AddPage(DATADIALOG* page, const char* title);
    // A page from the template on the container's shared rule list; null when full.
    virtual DATADIALOG* AddPage(int templateId, const char* title);
    virtual DATADIALOG* Page(int index) const;
    // Whether closing the window saves (1) or is taken as Cancel (0, the default).
    virtual void SaveWhenClosing(int save) { SaveClosing = save; }
    virtual void TurnToPage(int index) = 0;
    virtual int GetCurrentPageIdx() = 0;
    int NumPages() const { return Howmany_; }

    // Values in, the start page turned to, the loop, values out; the loop's result.
    int Process(int startPage = 0) override;
    void NoSave() override;

    // The shared rule list of every page.
    DDLG_DISABLELIST* SharedRules() { return &Rules; }
    int& SharedRuleCount() { return RuleCount; }

protected:
    DATADIALOGBASE(int templateId, const platform::DialogTemplate& frame, HWND parent);
    // Made as a child without a border, whatever its template says.
    void MakeChildPage(DATADIALOG* page);
    // The help topic of the current page (the container's own without one); 1 when shown.
    int ShowHelp();

    struct PAGE {
        DATADIALOG* Dialog = nullptr;
        STRING Title;
        int Index = 0;
    };
    PAGE Pages[MaxPages];
    int Howmany_ = 0;
    DDLG_DISABLELIST Rules;
    int RuleCount = 0;
    int SaveClosing = 0;
};

// Pages chosen in a tree view; they appear in the place of a frame control, which is hidden.
class DATADIALOGTREE : public DATADIALOGBASE {
public:
    static constexpr int TitleId = 281;  // the current page's title

    DATADIALOGTREE(int templateId, HWND parent, int treeId, int frameId);
    INT_PTR DlgProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    using DATADIALOGBASE::AddPage;
    int AddPage(DATADIALOG* page, const char* title) override;
    void TurnToPage(int index) override;
    int GetCurrentPageIdx() override { return Current; }

private:
    TREEVIEW Tree;
    RECT Frame;
    int Current = -1;
};

// Pages on the tabs of a tab control.
class DATADIALOGBOOK : public DATADIALOGBASE {
public:
    DATADIALOGBOOK(int templateId, HWND parent, int tabId);
    INT_PTR DlgProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    using DATADIALOGBASE::AddPage;
    int AddPage(DATADIALOG* page, const char* title) override;
    void TurnToPage(int index) override;
    int GetCurrentPageIdx() override;

protected:
    DATADIALOGBOOK(const platform::DialogTemplate& frame, HWND parent, int tabId);
    int PreProcessMessage(MSG* msg) override;
    // Places the pages over the tab's display area.
    virtual void Layout();

    TABCONTROL Tabs;
};

// A sheet of pages: tabs with OK, Cancel, Apply and Help, captioned "Options" ("Optionen" in
// German). Apply writes every page's values at once.
class DATADIALOGPROP : public DATADIALOGBOOK {
public:
    static constexpr int TabId = 0x3020;
    static constexpr int ApplyId = 0x3021;

    explicit DATADIALOGPROP(HWND parent);
    ~DATADIALOGPROP() override;
    INT_PTR DlgProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    using DATADIALOGBOOK::AddPage;
    int AddPage(DATADIALOG* page, const char* title) override;

protected:
    void Layout() override;

private:
    // The pages' heading controls shown in bold: their own font comes back with the sheet's end.
    struct BOLDFONT {
        HWND Control = nullptr;
        HFONT Original = nullptr;
        HFONT Bold = nullptr;
    };
    std::vector<BOLDFONT> BoldFonts;
};

namespace halvo::ui {

// Makes the page a child of the container without border or caption, its controls reachable by
// the container's keyboard handling.
void EmbedPage(DATADIALOG* page, HWND container);
// The control's rectangle in its dialog's client coordinates (empty for no control).
RECT ClientRectOf(HWND dialog, HWND control);

}  // namespace halvo::ui
