/*
 * Runs the eleven pages of the order wizard over one OrderSession that SetOrderSession installs.
 * BuildOrderSteps copies a table that gives each step number its title, text, dialog and page
 * function, and a kStepEnd entry closes it. Each page function fills its controls from the
 * ORDERFORM settings or from the chosen distributor's file. It then binds STRING values to
 * controls, runs wizard.PageLoop and writes the values back into the form for later pages and the
 * order text. The distributor page loads the file that the products, totals and payment pages
 * read, and the order-text page builds the text that the delivery page mails, saves or prints.
 * Next on the delivery page stays disabled until one of those ways succeeds.
 */
#include "setup/engine/order_pages.h"

#include <deque>
#include <utility>

#include "platform/winsys/winsys.h"
#include "setup/engine/description.h"
#include "setup/engine/language_library.h"
#include "setup/engine/message_boxes.h"
#include "setup/resources/setup_ids.h"
#include "vostel/core/stringarray.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"
#include "vostel/os/printer.h"
#include "vostel/ui/askfilename.h"
#include "vostel/ui/datadialog_items.h"
#include "vostel/ui/datadialog_push.h"

namespace setup {

namespace {

// Set by SetOrderSession; the page functions and push handlers reach it only through Session().
OrderSession* orderSession = nullptr;

// Dereferences without a check, so a session must be installed before any page or handler runs.
OrderSession& Session() {
    return *orderSession;
}

// A null STRING becomes an empty string; otherwise exactly Length() bytes are copied, so the copy
// does not stop at a zero byte.
std::string Std(const STRING& s) {
    return s.IsNull() ? std::string() : std::string(s.Buffer, static_cast<std::size_t>(s.Length()));
}

std::string Text(unsigned id) {
    return Std(Session().form.Text(id));
}

// The next search starts at at + to.size(), past the inserted text, so a replacement that contains
// from is not scanned again; replacing "\n" with "\r\n" therefore ends.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// CheckKey is asked first, so a key missing from the distributor's file gives an empty string.
std::string DistributorValue(const char* key) {
    const HASH& d = Session().form.Distributor;
    return d.CheckKey(key) ? Std(d[key]) : std::string();
}

// "12.50" for an amount in cents, without the padding of the order text.
std::string Amount(long long cents) {
    // Width 0 drops the padding: 1250 cents gives "12.50", where the order text's width 6 gives "
    // 12.50".
    return CentsText(cents, 0);
}

// Line breaks as an edit field shows them (CR LF) and as the settings keep them (LF).
std::string WithCrLf(const std::string& text) {
    // Turning CR LF into LF first keeps existing pairs from becoming CR CR LF: "a\r\nb\nc" comes
    // out as "a\r\nb\r\nc".
    return ReplaceAll(ReplaceAll(text, "\r\n", "\n"), "\n", "\r\n");
}
std::string WithLf(const std::string& text) {
    return ReplaceAll(text, "\r\n", "\n");
}

void Show(HWND page, int id, bool shown) {
    ShowWindow(GetDlgItem(page, id), shown ? SW_SHOW : SW_HIDE);
}

void SetText(HWND page, int id, const std::string& text) {
    SetWindowText(GetDlgItem(page, id), text.c_str());
}

// Next belongs to the wizard frame, not to the page dialog.
HWND NextButton(SETUPDIALOGBOX& wizard) {
    return GetDlgItem(wizard.Frame(), IDC_NEXT);
}

// A font of its own on a control while the page runs; the control gets its old font back before
// this one is deleted.
class ControlFont {
public:
    ControlFont() = default;
    ControlFont(const ControlFont&) = delete;
    ControlFont& operator=(const ControlFont&) = delete;
    // Does nothing when Set never ran; FALSE restores the old font without a redraw.
    ~ControlFont() {
        if (!font_) return;
        SendMessage(control_, WM_SETFONT, reinterpret_cast<WPARAM>(old_), FALSE);
        DeleteObject(font_);
    }
    void Set(HWND control, const char* face, int pointSize, LONG weight) {
        control_ = control;
        // The old font is fetched before the new one is set so that the destructor can put it
        // back.
        old_ = reinterpret_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0));
        font_ = CreatePointFont(face, pointSize, weight, FALSE);
        // TRUE redraws the control at once in the new font.
        SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    }

private:
    HWND control_ = nullptr;
    HFONT old_ = nullptr;
    HFONT font_ = nullptr;
};

// Copies of settings bound to a page's controls; they go back into the settings once the page
// has taken its values back (a cancelled page leaves them as they were).
class SettingCopies {
public:
    // Each call appends a new copy, seeded from the setting's current value, and returns a
    // reference for a dialog item to bind to. A key asked for twice gets two copies, and Store
    // writes them in order, so the later one wins.
    STRING& operator()(const char* key) {
        copies_.emplace_back(key, STRING(Session().form.Value(key).c_str()));
        return copies_.back().second;
    }
    // The pages call this after PageLoop returns, whatever the result, and it writes each copy
    // back in the order it was made.
    void Store() {
        for (auto& [key, value] : copies_) Session().form.Settings[key.c_str()] = value;
    }

private:
    std::deque<std::pair<std::string, STRING>> copies_;  // a deque keeps bound STRINGs in place
};

// ---- 1 Welcome: the product, its welcome text and its icon.
int WelcomePage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    OrderSession& s = Session();
    HWND window = page.GetHandle();
    // The product line joins AppName and AppVersion with one space.
    SetText(window, IDC_ORDER_WELCOME_PRODUCT, s.form.Value("AppName") + " " + s.form.Value("AppVersion"));
    std::string welcome = s.form.Value("WelcomeMsg");
    // Only the first line of WelcomeMsg is shown; a CR or LF ends it, so "Hi\r\nmore" shows "Hi".
    const std::size_t lineEnd = welcome.find_first_of("\r\n");
    if (lineEnd != std::string::npos) welcome.resize(lineEnd);
    SetText(window, IDC_ORDER_WELCOME_TEXT, welcome);
    // A zero or non-numeric IdIcon leaves the header icon as it was. Otherwise the number goes to
    // LoadImage as a resource id with no module handle, and a failed load also leaves the icon
    // unchanged.
    if (const int icon = LeadingNumber(s.form.Value("IdIcon").c_str())) {
        HANDLE image = LoadImage(nullptr, MAKEINTRESOURCE(static_cast<unsigned>(icon)), IMAGE_ICON, 0, 0, 0);
        if (image)
            SendMessage(GetDlgItem(wizard.Frame(), IDC_HEADER_ICON), STM_SETIMAGE, IMAGE_ICON,
                        reinterpret_cast<LPARAM>(image));
    }
    return wizard.PageLoop(page);
}

// ---- 2 Distributor: skipped with fewer than two; the chosen one's file is loaded on the way on.
void ChooseDistributor(int index, bool pageSkipped) {
    OrderSession& s = Session();
    // Problems found while loading the distributor's file are shown right after the outcome is
    // logged under the name now stored in DefaultDistributor.
    const bool loaded = s.form.ChooseDistributor(index, s.folder, s.languageSuffix);
    LOGIT("SETUP::Order distributor %d %s: %s%s\n", index, s.form.Value("DefaultDistributor").c_str(),
          loaded ? "loaded" : "not loaded", pageSkipped ? " (page skipped)" : "");
    ShowOrderProblems(s);
}

int DistributorPage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    OrderSession& s = Session();
    const auto distributors = s.form.Distributors();
    // With no distributor or one, the page is skipped but the choice is still made, so a
    // distributor file is loaded before the products page.
    if (distributors.size() < 2) {
        ChooseDistributor(s.form.DefaultDistributorIndex(), true);
        return kResultSkip;
    }
    STRINGARRAY entries;
    for (const auto& [name, display] : distributors) entries.AppendItem(STRING(display.c_str()));
    // The list item's value is the chosen index as text, and it starts at the default.
    STRING chosen(s.form.DefaultDistributorIndex());
    page.AddItem(new LISTDATADIALOGITEM(IDC_LIST, chosen, entries));
    const int result = wizard.PageLoop(page);
    // Only Next loads a file; Back and the other results keep the earlier choice.
    if (result == IDC_NEXT) {
        const int index = halvo::ui::ValueAsNumber(chosen);
        // A negative value falls back to the default index.
        ChooseDistributor(index < 0 ? s.form.DefaultDistributorIndex() : index, false);
    }
    return result;
}

// ---- 3 Order online: the distributor's address and, when it has one, its web page.
int OnlinePage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    HWND window = page.GetHandle();
    // The address may have LF line ends from the file; the edit control shows CR LF.
    SetText(window, IDC_ORDER_FIELD, WithCrLf(DistributorValue("Distributor")));
    STRING url(DistributorValue("OrderUrl").c_str());
    // Without an OrderUrl the button is hidden, not bound.
    if (url.Length() > 0) {
        page.AddItem(new PUSHDATADIALOGITEM(IDC_BUTTON, url, PushFnctShowUrl, nullptr));
    } else {
        Show(window, IDC_BUTTON, false);
    }
    return wizard.PageLoop(page);
}

// ---- 4 Products: amounts with up-downs, the rules checked on the way on.
std::string RunningTotalOf(HWND page) {
    // Reads the amounts straight from the edit fields, so the running total follows what is typed
    // now rather than the stored settings.
    int amounts[kOrderProducts] = {};
    for (int i = 0; i < kOrderProducts; ++i)
        amounts[i] = LeadingNumber(GetWindowTextString(GetDlgItem(page, IDC_ORDER_AMOUNT0 + i)).c_str());
    return RunningTotalText(Session().form, amounts);
}

// The running total follows every amount typed or stepped.
int AmountChanged(void* data, UINT message, WPARAM wParam, LPARAM) {
    // Only EN_CHANGE from one of the six amount fields counts; data is the page window given to
    // SetNotifyFunction, and every other message gets 0.
    const int id = LOWORD(wParam);
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && id >= IDC_ORDER_AMOUNT0 &&
        id < IDC_ORDER_AMOUNT0 + kOrderProducts) {
        HWND page = static_cast<HWND>(data);
        SetText(page, IDC_ORDER_RUNNING_TOTAL, RunningTotalOf(page));
    }
    return 0;
}

void TellExpiredPriceList(OrderSession& s) {
    // Told at most once per session, however often the products page is entered.
    if (!s.expired || s.expiryShown) return;
    s.expiryShown = true;
    const std::string appName = s.form.Value("AppName");
    // The two texts are joined and "$PROG" is replaced with AppName.
    const STRING text = ReplaceVariable(STRING((Text(IDS_ORDER_EXPIRED1) + Text(IDS_ORDER_EXPIRED2)).c_str()),
                                        "$PROG", appName.c_str());
    InfoMsgBox(appName.c_str(), text.CStr());
    // The price list is opened only when the session has a URL for it.
    if (!s.priceListUrl.empty()) {
        LOGIT("SETUP::Order price list %s\n", s.priceListUrl.c_str());
        OSYS::ShellOpen(s.priceListUrl.c_str(), ".");
    }
}

int ProductsPage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    OrderSession& s = Session();
    HWND window = page.GetHandle();
    TellExpiredPriceList(s);
    SetText(window, IDC_ORDER_PRICES_IN,
            Text(IDS_ORDER_PRICES_IN) + " (" + DistributorValue("Currency") + ")");
    STRING amounts[kOrderProducts];
    for (int i = 0; i < kOrderProducts; ++i) {
        const OrderProduct& product = s.form.Products[i];
        // An empty slot hides its name, price and amount controls and binds nothing, so its amount
        // stays as the form holds it.
        if (!product.present) {
            for (int id : {IDC_ORDER_PRODUCT0, IDC_ORDER_PRICE0, IDC_ORDER_AMOUNT0})
                Show(window, id + i, false);
            continue;
        }
        SetText(window, IDC_ORDER_PRODUCT0 + i, product.name);
        SetText(window, IDC_ORDER_PRICE0 + i, Amount(product.unitCents));
        // Seeded from Amount(i), which is already clamped to 0..999, the same range the spin item
        // allows.
        amounts[i] = STRING(s.form.Amount(i));
        page.AddItem(new SPINDATADIALOGITEM(IDC_ORDER_AMOUNT0 + i, amounts[i], 0, 999));
    }
    page.SetNotifyFunction(AmountChanged, window);
    const auto ask = [](const STRING& title, const STRING& text) {
        return YesNoMsgBox(title.CStr(), text.CStr()) != 0;
    };
    // The page runs again only when a rule question is answered Yes; any result but Next, or no
    // Yes, leaves the loop.
    for (;;) {
        const int result = wizard.PageLoop(page);
        // Amounts are stored for every result, Back included, and before the rules are asked
        // about, so a rerun starts from what was just typed.
        for (int i = 0; i < kOrderProducts; ++i)
            if (s.form.Products[i].present) s.form.SetAmount(i, halvo::ui::ValueAsNumber(amounts[i]));
        if (result != IDC_NEXT) return result;
        if (!s.form.RulesSendBack(ask, STRING(s.caption.c_str()), s.today)) return result;
        LOGIT("SETUP::Order the products page stays to correct the order\n");
    }
}

// ---- 5 Licence reference and the totals.
int LicencePage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    OrderSession& s = Session();
    HWND window = page.GetHandle();
    // The copies are declared before the items that bind them, so the bound STRINGs stay in place
    // for the whole page loop.
    SettingCopies copies;
    page.AddItem(new ENTRYDATADIALOGITEM(IDC_ORDER_ENTRY1, copies("UserLicense"), 80));
    // The totals are worked out once from the stored amounts, which cannot change on this page.
    const OrderTotals totals = s.form.Totals();
    const std::string currency = " " + DistributorValue("Currency");
    SetText(window, IDC_ORDER_SUBTOTAL, Amount(totals.subtotal) + currency);
    SetText(window, IDC_ORDER_SHIPPING, Amount(totals.shipping) + currency);
    SetText(window, IDC_ORDER_TOTAL, Amount(totals.total) + currency);
    const int result = wizard.PageLoop(page);
    copies.Store();
    return result;
}

// ---- 6 Address.
int AddressPage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    static const std::pair<int, const char*> kFields[] = {
        {IDC_ORDER_NAME, "UserName"},         {IDC_ORDER_ADDRESS1, "UserAddress1"},
        {IDC_ORDER_ADDRESS2, "UserAddress2"}, {IDC_ORDER_CITY, "UserCity"},
        {IDC_ORDER_COUNTRY, "UserCountry"},   {IDC_ORDER_PHONE, "UserPhone"},
        {IDC_ORDER_FAX, "UserFax"},           {IDC_ORDER_EMAIL, "UserEmail"},
    };
    SettingCopies copies;
    // The third argument is 70 for the name, 80 for the e-mail and 60 for the other fields.
    for (const auto& [id, key] : kFields)
        page.AddItem(new ENTRYDATADIALOGITEM(id, copies(key),
                                             id == IDC_ORDER_NAME    ? 70
                                             : id == IDC_ORDER_EMAIL ? 80
                                                                     : 60));
    const int result = wizard.PageLoop(page);
    copies.Store();
    return result;
}

// ---- 7 Payment: the method, card or account, the distributor's bank for a transfer.
int PaymentPage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    OrderSession& s = Session();
    HWND window = page.GetHandle();
    // A non-zero BankEinzug offers method 4; without it the radio for 4 and the account and bank
    // fields and their labels are hidden.
    const bool directDebit = LeadingNumber(DistributorValue("BankEinzug").c_str()) != 0;
    if (!directDebit) {
        for (int id : {IDC_ORDER_PAY0 + 4, IDC_ORDER_ACCOUNT_LABEL, IDC_ORDER_ACCOUNT, IDC_ORDER_BANK_LABEL,
                       IDC_ORDER_BANK})
            Show(window, id, false);
        // A direct debit chosen at another distributor is no choice here.
        if (LeadingNumber(s.form.Value("UserPayMethod").c_str()) == 4) s.form.Settings["UserPayMethod"] = "0";
    }
    SetText(window, IDC_ORDER_BANK_DETAILS, WithCrLf(DistributorValue("DistributorBank")));
    SetText(window, IDC_ORDER_TRANSFER_NOTE, Text(IDS_ORDER_TRANSFER_NOTE));
    SettingCopies copies;
    STRING& method = copies("UserPayMethod");
    // Six radios share one STRING, and each one writes its own number, 0 to 5, into UserPayMethod.
    for (int m = 0; m < 6; ++m) page.AddItem(new RADIODATADIALOGITEM(IDC_ORDER_PAY0 + m, method, m));
    page.AddItem(new ENTRYDATADIALOGITEM(IDC_ORDER_CARD, copies("UserPayCreditcard"), 64));
    page.AddItem(new ENTRYDATADIALOGITEM(IDC_ORDER_EXPIRY, copies("UserPayExp"), 64));
    page.AddItem(new ENTRYDATADIALOGITEM(IDC_ORDER_ACCOUNT, copies("UserPayAccount"), 64));
    page.AddItem(new ENTRYDATADIALOGITEM(IDC_ORDER_BANK, copies("UserPayBank"), 64));
    // Only the fields of the chosen method take input; the transfer shows where to pay.
    for (int other = 2; other < 6; ++other) {
        // Card and expiry are disabled while any of methods 2 to 5 is set, so they take input only
        // for 0 and 1.
        page.AutoDisable(IDC_ORDER_CARD, IDC_ORDER_PAY0 + other, DATADIALOG::IfSet);
        page.AutoDisable(IDC_ORDER_EXPIRY, IDC_ORDER_PAY0 + other, DATADIALOG::IfSet);
    }
    // Account and bank take input only while method 4 is set.
    page.AutoDisable(IDC_ORDER_ACCOUNT, IDC_ORDER_PAY0 + 4, DATADIALOG::IfNotSet);
    page.AutoDisable(IDC_ORDER_BANK, IDC_ORDER_PAY0 + 4, DATADIALOG::IfNotSet);
    // HideInstead hides the transfer note and the bank details, rather than disabling them, unless
    // method 2 is set.
    page.AutoDisable(IDC_ORDER_TRANSFER_NOTE, IDC_ORDER_PAY0 + 2,
                     DATADIALOG::IfNotSet | DATADIALOG::HideInstead);
    page.AutoDisable(IDC_ORDER_BANK_DETAILS, IDC_ORDER_PAY0 + 2,
                     DATADIALOG::IfNotSet | DATADIALOG::HideInstead);
    const int result = wizard.PageLoop(page);
    copies.Store();
    return result;
}

// ---- 8 Remark: kept with LF line ends.
int RemarkPage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    OrderSession& s = Session();
    // Converted to CR LF for the edit field and back to LF after the loop, so the setting holds no
    // CR LF pairs.
    STRING comment(WithCrLf(s.form.Value("UserComment")).c_str());
    page.AddItem(new ENTRYDATADIALOGITEM(IDC_ORDER_FIELD, comment, 2048));
    const int result = wizard.PageLoop(page);
    // Written back for every result of the page loop.
    s.form.Settings["UserComment"] = WithLf(Std(comment)).c_str();
    return result;
}

// ---- 9 The order text, in a fixed-pitch face so its columns line up.
int OrderTextPage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    OrderSession& s = Session();
    HWND field = GetDlgItem(page.GetHandle(), IDC_ORDER_FIELD);
    // Rebuilt each time this page is entered, so changes made on earlier pages reach the text that
    // is delivered.
    s.orderText = s.form.OrderText(s.today);
    // The font lives until the page returns, and then the field gets its old font back.
    ControlFont font;
    font.Set(field, "Courier New", 8, FW_NORMAL);
    SetWindowText(field, s.orderText.CStr());
    return wizard.PageLoop(page);
}

// ---- 10 Delivery: mail, save or print; Next once one of them worked.
void Delivered(HWND page, const char* how) {
    OrderSession& s = Session();
    s.delivered = true;
    LOGIT("SETUP::Order %s\n", how);
    Show(page, IDC_ORDER_CHOOSE, false);
    // The page's parent is the wizard frame, which holds Next; one successful way is enough to
    // enable it.
    EnableWindow(GetDlgItem(GetParent(page), IDC_NEXT), TRUE);
}

STRING PushMail(void*, HWND page, const STRING& value) {
    OrderSession& s = Session();
    const int method = LeadingNumber(s.form.Value("UserPayMethod").c_str());
    // Payment methods 3 to 5 get a message box before the mail is composed.
    if (method >= 3 && method <= 5) InfoMsgBox(s.caption.c_str(), Text(IDS_ORDER_MAIL_PAYMENT).c_str());
    std::string why;
    std::unique_ptr<EMAIL> mail = ComposeOrderMail(s.form, s.orderText, why);
    // When no mail can be composed, the failure text for way 0 is shown with the reason, and
    // nothing counts as delivered.
    if (!mail) {
        LOGIT("SETUP::Order mail not composed: %s\n", why.c_str());
        ErrorMsgBox(s.caption.c_str(), (Std(OrderFailure(s.form, 0)) + "\r\n\r\n" + why).c_str());
        return value;
    }
    // The caption is field 0 of the "|"-separated IDS_ORDER_MAIL text.
    const STRING dialogCaption(OrderField(Text(IDS_ORDER_MAIL), 0).c_str());
    // A sender set on the session replaces the mail dialog; only a result of 1 counts as sent.
    const int sent = s.sendMail ? s.sendMail(*mail, dialogCaption)
                                : mail->Dialog(IDD_MAIL, dialogCaption.CStr(), GetParent(page));
    if (sent == 1) Delivered(page, "sent by mail");
    // Each push handler returns its value unchanged, so the button's bound STRING stays empty.
    return value;
}

STRING PushSave(void*, HWND page, const STRING& value) {
    OrderSession& s = Session();
    const char* chosen = AskSaveAsFilename(GetParent(page), Text(IDS_ORDER_SAVE_TITLE).c_str(),
                                           ProposedOrderFileName(s.form).c_str(), ".txt\nText (*.txt)|*.txt");
    // When no name is chosen the handler returns with no message.
    if (!chosen) return value;
    const std::string path = chosen;
    if (SaveOrderText(path, s.orderText)) {
        LOGIT("SETUP::Order saved in %s\n", path.c_str());
        InfoMsgBox(s.caption.c_str(), OrderConfirmation(s.form, 2).CStr());
        Delivered(page, "saved");
    } else {
        LOGIT("SETUP::Order could not be saved in %s\n", path.c_str());
        ErrorMsgBox(s.caption.c_str(), OrderFailure(s.form, 2).CStr());
    }
    return value;
}

STRING PushPrint(void*, HWND page, const STRING& value) {
    OrderSession& s = Session();
    PRINTER printer;
    // If the printer dialog returns false, nothing is printed and no message is shown.
    if (!printer.PrinterDialog(GetParent(page), nullptr, nullptr, 0, 1, 0, 0)) return value;
    printer.SetFont("Courier New", 12, 0, 0);
    printer.SetMargins(25, 25, 15, 20);
    printer.StartDoc("ORDER", 0);
    printer.NewPage();
    const int printed = printer.Print(s.orderText.CStr());
    // EndDoc is called first, so the document is ended even when Print returned 0; both must
    // succeed to count as delivered.
    if (printer.EndDoc() && printed) {
        InfoMsgBox(s.caption.c_str(), OrderConfirmation(s.form, 1).CStr());
        Delivered(page, "printed");
    } else {
        ErrorMsgBox(s.caption.c_str(), OrderFailure(s.form, 1).CStr());
    }
    return value;
}

bool ShiftOrCtrlHeld() {
    // The high bit of GetKeyState is set while the key is down.
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0 || (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

int DeliveryPage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    OrderSession& s = Session();
    HWND window = page.GetHandle();
    // Both fonts are restored when the page returns; expiredFont is set only when the expiry note
    // is shown.
    ControlFont chooseFont, expiredFont;
    chooseFont.Set(GetDlgItem(window, IDC_ORDER_CHOOSE), "MS Shell Dlg", 8, FW_BOLD);
    // Next starts disabled, and only Delivered enables it again.
    EnableWindow(NextButton(wizard), FALSE);
    // An expired price list swaps the choose prompt for the expiry note, with "$PROG" replaced by
    // AppName. Holding Shift or Ctrl as the page opens keeps the normal prompt.
    if (s.expired && !ShiftOrCtrlHeld()) {
        HWND note = GetDlgItem(window, IDC_ORDER_EXPIRED);
        const STRING text = ReplaceVariable(STRING(GetWindowTextString(note).c_str()), "$PROG",
                                            s.form.Value("AppName").c_str());
        SetWindowText(note, text.CStr());
        expiredFont.Set(note, "MS Shell Dlg", 8, FW_BOLD);
        Show(window, IDC_ORDER_EXPIRED, true);
        Show(window, IDC_ORDER_CHOOSE, false);
    }
    STRING mail(""), save(""), print("");
    page.AddItem(new PUSHDATADIALOGITEM(IDC_ORDER_MAIL, mail, PushMail, nullptr));
    page.AddItem(new PUSHDATADIALOGITEM(IDC_ORDER_SAVE, save, PushSave, nullptr));
    page.AddItem(new PUSHDATADIALOGITEM(IDC_ORDER_PRINT, print, PushPrint, nullptr));
    return wizard.PageLoop(page);
}

// ---- 11 End.
int EndPage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    return wizard.PageLoop(page);
}

}  // namespace

void SetOrderSession(OrderSession* session) {
    orderSession = session;
}

void BuildOrderSteps(SETUPSTEP (&steps)[kOrderSteps]) {
    // The step numbers are the ones ResponseDriver::AnswerOrderPage switches on: 2 distributor, 4
    // products, 10 delivery, 11 end. kStepEnd closes the table.
    const SETUPSTEP table[kOrderSteps] = {
        {1, IDS_ORDER_WELCOME_TITLE, IDS_ORDER_WELCOME_TEXT, IDD_ORDER_WELCOME, 0, WelcomePage, 0},
        {2, IDS_ORDER_DISTRIBUTOR_TITLE, IDS_ORDER_DISTRIBUTOR_TEXT, IDD_ORDER_DISTRIBUTOR, 0,
         DistributorPage, 0},
        {3, IDS_ORDER_ONLINE_TITLE, IDS_ORDER_ONLINE_TEXT, IDD_ORDER_ONLINE, 0, OnlinePage, 0},
        {4, IDS_ORDER_PRODUCTS_TITLE, IDS_ORDER_PRODUCTS_TEXT, IDD_ORDER_PRODUCTS, 0, ProductsPage, 0},
        {5, IDS_ORDER_LICENSE_TITLE, IDS_ORDER_LICENSE_TEXT, IDD_ORDER_LICENSE, 0, LicencePage, 0},
        {6, IDS_ORDER_ADDRESS_TITLE, IDS_ORDER_ADDRESS_TEXT, IDD_ORDER_ADDRESS, 0, AddressPage, 0},
        {7, IDS_ORDER_PAYMENT_TITLE, IDS_ORDER_PAYMENT_TEXT, IDD_ORDER_PAYMENT, 0, PaymentPage, 0},
        {8, IDS_ORDER_REMARK_TITLE, IDS_ORDER_REMARK_TEXT, IDD_ORDER_REMARK, 0, RemarkPage, 0},
        {9, IDS_ORDER_TEXT_TITLE, IDS_ORDER_TEXT_TEXT, IDD_ORDER_TEXT, 0, OrderTextPage, 0},
        {10, IDS_ORDER_DELIVERY_TITLE, IDS_ORDER_DELIVERY_TEXT, IDD_ORDER_DELIVERY, 0, DeliveryPage, 0},
        {11, IDS_ORDER_END_TITLE, IDS_ORDER_END_TEXT, IDD_ORDER_END, 0, EndPage, 0},
        {kStepEnd, 0, 0, 0, 0, nullptr, 0},
    };
    for (int i = 0; i < kOrderSteps; ++i) steps[i] = table[i];
}

void ShowOrderProblems(OrderSession& session) {
    const std::vector<std::string>& problems = session.form.Problems;
    // problemsShown counts what was already told, so each call shows only the problems added
    // since; when there is nothing new, no box appears.
    if (session.problemsShown >= problems.size()) return;
    std::string text = Std(session.form.Text(IDS_ORDER_PROBLEMS));
    for (std::size_t i = session.problemsShown; i < problems.size(); ++i) {
        LOGIT("SETUP::Order problem: %s\n", problems[i].c_str());
        text += "\r\n- " + problems[i];
    }
    // Advanced before the box opens.
    session.problemsShown = problems.size();
    ErrorMsgBox(session.caption.c_str(), text.c_str());
}

std::string RunningTotalText(const ORDERFORM& form, const int (&amounts)[kOrderProducts]) {
    const std::string currency =
        form.Distributor.CheckKey("Currency") ? Std(form.Distributor["Currency"]) : std::string();
    // Field 2 of the "|"-separated IDS_ORDER_SUMS text labels the total; TotalsFor counts the
    // amounts passed in, not the stored ones.
    return OrderField(Std(form.Text(IDS_ORDER_SUMS)), 2) + ": " + currency + " " +
           Amount(form.TotalsFor(amounts).total);
}

}  // namespace setup
