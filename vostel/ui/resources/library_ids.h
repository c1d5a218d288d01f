// Numbers of the class library's own resources: the dialogs and texts that the standard message
// boxes use when the application's resource module does not bring its own.
#pragma once

#define IDS_APP_TITLE 10001
#define IDS_TIP_STYLES 10111

#define IDD_TIPOFTHEDAY 10700
#define IDD_DONTSHOWAGAIN 10701

#define IDC_TIP_HEADING 10001
#define IDC_TIP_TEXT 10002
#define IDC_TIP_STYLE 10003
#define IDC_TIP_STYLE_LABEL 10004
#define IDC_TIP_BAND 10794

#define IDC_DSA_TEXT 10001
#define IDC_DSA_ICON 10002
#define IDC_DSA_CHECK 10003
