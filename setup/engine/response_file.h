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
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "setup/engine/setup_dialog_box.h"
#include "vostel/stores/hash.h"

namespace setup {

// Before a question that the response file may answer under key (Yes or No): a one-shot answer
// for the box titled title, while an unattended run goes on and its file holds the key.
// Without one the question stays unanswered and ends the run, as every other does.
void ScriptAnswerFor(const char* key, const std::string& title);

class ResponseDriver {
public:
    // False (why says it) when the file can't be read.
    bool Load(const std::string& path, std::string& why);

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

private:
    friend void ScriptAnswerFor(const char* key, const std::string& title);
    void Drive(SETUPDIALOGBOX& wizard);
    void AnswerPage(SETUPDIALOGBOX& wizard, int step, HWND page);
    void SendFeedback(HWND page);
    std::string Value(const char* key);
    [[noreturn]] void Unanswered(const std::string& what);

    HASH answers_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    bool cancelled_ = false;
    bool copyMovesOn_ = false;
};

}  // namespace setup
