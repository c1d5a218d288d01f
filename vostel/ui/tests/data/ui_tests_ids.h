// Numbers of the windowing tests' own resources.
#pragma once

// The tip texts start here, above the class library's own 10000 range.
#define IDS_TIP_FIRST 20000

// IDD_SMALL is the template of both tab pages in the controls test, and WindowFromPageid looks for
// this id.
#define IDD_CONTROLS 200
#define IDD_SMALL 201

// The control ids only need to be unique within their own dialog, so they may repeat numbers used
// in other templates.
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

// Data-bound dialogs: the sample settings dialog, its sub-dialog, the containers and their pages.
#define IDD_SETTINGS 210
#define IDD_MORE 211
#define IDD_TREE 212
#define IDD_BOOK 213
#define IDD_BOX 214
#define IDD_PAGE1 220
#define IDD_PAGE2 221
#define IDD_PAGE3 222

#define IDC_NAME 301
#define IDC_COUNT 302
#define IDC_ENABLED 303
#define IDC_FLAG_A 304
#define IDC_FLAG_B 305
#define IDC_MODE0 306
#define IDC_MODE1 307
#define IDC_MODE2 308
#define IDC_LEVEL 309
#define IDC_COLOUR_NAME 310
#define IDC_SERVERS 311
#define IDC_FOLDER 312
#define IDC_BROWSE 313
#define IDC_MORE 314
#define IDC_DEPENDENT 315
#define IDC_PICK 316
#define IDC_FONT 317
#define IDC_SOUND 318
#define IDC_PLAY 319
#define IDC_MORE_TEXT 320
#define IDC_MORE_CHECK 321
#define IDC_PAGETREE 330
#define IDC_PAGEFRAME 331
#define IDC_PAGETABS 332
#define IDC_BOX_CHECK 333
#define IDC_P1_CHECK 340
#define IDC_P1_TEXT 341
#define IDC_P2_TEXT 342
#define IDC_P2_RADIO_A 343
#define IDC_P2_RADIO_B 344
#define IDC_P3_LIST 345
// The tree container shows the current page's title here, as the tree's turn step checks.
#define IDC_PAGETITLE 281
// The heading on a page, which a property sheet gives a bold font of its own.
#define IDC_HEADING 260
