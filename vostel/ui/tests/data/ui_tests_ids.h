// Numbers of the windowing tests' own resources.
#pragma once

#define IDS_TIP_FIRST 20000

#define IDD_CONTROLS 200
#define IDD_SMALL 201

#define IDC_EDIT 101
#define IDC_CHECK 102
#define IDC_RADIO1 103
#define IDC_RADIO2 104
#define IDC_LIST_SINGLE 110
#define IDC_LIST_MULTI 111
#define IDC_LIST_EXT 112
#define IDC_COMBO 113
#define IDC_LISTVIEW 120
#define IDC_SPIN 121
#define IDC_PROGRESS 122
#define IDC_TABS 123
#define IDC_TREE 124
#define IDC_OTHER 1234
