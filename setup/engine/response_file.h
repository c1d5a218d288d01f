// Unattended installation: a response file (key=value lines, the description's text form) answers
// every wizard page and question. A driver thread watches the wizard and gives each page its
// answers through the automation layer, as a person's clicks and typing; the message boxes get
// scripted answers. A page or question the file doesn't answer ends the run with a message naming
// it and exit code 3, never a wait.
//
// Keys: InstallMode (new, same, update), AcceptLicence (1), TargetFolder, StartMenu (user, all,
// none), Desktop (0, 1), CancelAt (a step number: Cancel is pressed there once), CancelAnswer
// (Yes, No), RetryExtract (No: give up; Yes: retry once); for a removal RemoveAll (0, 1) and
// Feedback (a note sent from the feedback page through the mail dialog).
// The terminal product's pages and questions: DefaultConfig (1-5), Examples (0-2), ConfigFolder
// (1-5), ConfigFolderPath (the folder of choice 5), Migrate (Yes, No), DeleteData (Yes, No).
//
// The order form (order_response.cpp) takes the keys of "order.cfg" for its fields (Amt0 to Amt5,
// UserLicense, UserName ... UserEmail, UserPayMethod, UserPayCreditcard, UserPayExp,
// UserPayAccount, UserPayBank, UserComment), Distributor (the entry shown in the list, or its
// number), RuleAnswer (Yes and No in the order the rules ask, e.g. "Yes|No"), Deliver (mail, save
// and print in the order they are tried, e.g. "save|mail"), SaveAs (the file the save question
// gets), CancelAt and CancelAnswer.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "setup/engine/setup_dialog_box.h"
#include "vostel/stores/hash.h"

namespace setup {

// Before a question that the response file may answer under key (Yes or No): a one-shot answer
// for the box titled title, while an unattended run goes on and its file holds the key.
// Without one the question stays unanswered and ends the run, as every other does.
void ScriptAnswerFor(const char* key, const std::string& title);

class ResponseDriver {
public:
    // The response file; a relative name is taken from the folder setup was started in. False
    // (why says it) when the file can't be read.
    bool Load(std::string path, std::string& why);

    // Scripted answers for the boxes: titleFinal (information boxes), the frame caption (the cancel
    // question) and titleQuestion (the extraction question).
    void ScriptBoxes(const std::string& caption, const std::string& titleQuestion,
                     const std::string& titleInfo);

    // Whether the file chooses remove-all (RemoveAll=1), which also answers its question.
    bool RemoveAllAnswered();

    // Drives wizard on a thread of its own until Stop.
    void Start(SETUPDIALOGBOX& wizard);
    void Stop();
    // The copy page moves on by itself (NoCopyComplete): no Next is clicked there.
    void SetCopyMovesOn(bool movesOn) { copyMovesOn_ = movesOn; }
    // The wizard is the order form: its pages, and every box, file question and send dialog it
    // shows, are answered from the file; cancelQuestion tells the cancel question from the rules'.
    void AnswerOrderForm(const std::string& cancelQuestion);
    // After Stop: the boxes titled so that close the order form get OK (answered on the window's
    // own thread, which no longer runs a wizard for the driver to wait on).
    void AnswerClosingBoxes(const std::string& title);

private:
    friend void ScriptAnswerFor(const char* key, const std::string& title);
    void Drive(SETUPDIALOGBOX& wizard);
    void AnswerPage(SETUPDIALOGBOX& wizard, int step, HWND page);
    void AnswerOrderPage(SETUPDIALOGBOX& wizard, int step, HWND page);
    // Answers one box, file question or send dialog of the order form; false when none is up.
    bool AnswerOrderWindow(HWND frame);
    void AnswerOrderBox(HWND box);
    void DeliverOrder(SETUPDIALOGBOX& wizard, HWND page);
    void TypeSetting(HWND page, int id, const char* key);
    void SendFeedback(HWND page);
    std::string Value(const char* key);
    [[noreturn]] void Unanswered(const std::string& what);

    HASH answers_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> driving_{false};
    bool cancelled_ = false;
    bool copyMovesOn_ = false;
    // The order form.
    bool order_ = false;
    std::string cancelQuestion_;
    std::vector<std::string> ruleAnswers_;
    HWND answered_ = nullptr;  // the last window answered, until it is gone
    HWND mailSent_ = nullptr;  // the send dialog whose Send was clicked
    std::shared_ptr<void> session_;
};

}  // namespace setup
