// Ids of the test language library, shared with the tests that read it.
#pragma once

#define IDS_HELLO      100
#define IDS_UMLAUTS    101
#define IDS_ESCAPES    102
#define IDS_EMPTY      103
#define IDS_LONG       104
#define IDS_TITLE      2900

#define IDD_ALL        200
#define IDD_PLAIN      201

#define IDC_BASE       1000
#define IDC_LTEXT      1001
#define IDC_RTEXT      1002
#define IDC_CTEXT      1003
#define IDC_PUSH       1004
#define IDC_EDIT       1005
#define IDC_AUTOCHECK  1006
#define IDC_CHECK      1007
#define IDC_AUTORADIO  1008
#define IDC_RADIO      1009
#define IDC_LIST       1010
#define IDC_COMBO      1011
#define IDC_ICON       1012
#define IDC_TREE       1013
#define IDC_PROGRESS   1014
#define IDC_CHECK2     (IDC_BASE + 15)

#define IDI_APP        300
#define IDB_BANNER     301
#define IDR_NOTES      302

#ifndef RC_INVOKED
// C++ only: the resource compiler reads nothing but the directives of a header.
inline constexpr int kTestIdsForCpp = 1;
#endif
