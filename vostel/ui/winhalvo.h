// WINHALVO: the standard ways every program of the system talks to the user: plain message
// boxes, boxes with a "don't show this again" check box whose state lives in a HASH, and the tip
// of the day with its schedule in the registry. Titles may be null: the application's name
// (string 10001) is used then.
#pragma once

#include "platform/winsys/win_defs.h"
#include "vostel/core/string.h"
#include "vostel/core/stringarray.h"
#include "vostel/stores/hash.h"

class WINHALVO {
public:
    static void InfoMsgBox(HWND owner, const char* title, const char* text);
    static void WarningMsgBox(HWND owner, const char* title, const char* text);
    static void ErrorMsgBox(HWND owner, const char* title, const char* text);
    // 1 for Yes, 0 otherwise.
    static int YesNoMsgBox(HWND owner, const char* title, const char* text);
    // 1 Yes, 0 No, -1 Cancel.
    static int YesNoCancelMsgBox(HWND owner, const char* title, const char* text);

    // The same with a "don't show again" check box; its state is kept under key in state.
    static void InfoMsgBox(HWND owner, const char* title, const char* text, HASH& state, const char* key);
    static void WarningMsgBox(HWND owner, const char* title, const char* text, HASH& state, const char* key);
    static void ErrorMsgBox(HWND owner, const char* title, const char* text, HASH& state, const char* key);
    static int YesNoMsgBox(HWND owner, const char* title, const char* text, HASH& state, const char* key);
    // style: MB_ICON* bits with MB_OK (0) or MB_YESNO (4). 1 for OK or Yes (closing counts as
    // 1), 0 for No, -1 when not shown because the state under key says so.
    static int DontShowAgainMessage(int style, HWND owner, const char* title, const char* text, HASH& state,
                                    const char* key);

    // The tip of the day, when its schedule under "Software\Halvo\<appKey>" says so or when forced.
    static void TipOfTheDay(HWND owner, const STRINGARRAY& tips, const STRING& appKey, int forceFlag);
    // Tips from a text file (sections under "[TIP]" lines, or one tip per line).
    static void TipOfTheDay(HWND owner, const STRING& tipFile, const STRING& appKey, int forceFlag);
    static void TipOfTheDay(HWND owner, const char* tipFile, const STRING& appKey, int forceFlag) {
        TipOfTheDay(owner, STRING(tipFile), appKey, forceFlag);
    }
    // Tips from string resources idFrom to idTo of the application's resource module.
    static void TipOfTheDay(HWND owner, int idFrom, int idTo, const STRING& appKey, int forceFlag);

    // The title to show: title, or string 10001 of the application's resource module.
    static STRING Title(const char* title);
};
