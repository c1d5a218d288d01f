// Numbers of the strings and dialog templates of setup's language libraries and the control ids
// the pages rely on. Shared by the resource scripts and the setup engine.
#pragma once

// Titles and messages.
#define IDS_TITLE 2900                 // standard message title; "Halvo" is replaced by the product name
#define IDS_REMOVE_TITLE 2901          // removal title; "Halvo" is replaced by the product name
#define IDS_FOLDER_TITLE 2902          // folder page title, also heads the folder browser
#define IDS_FOLDER_SUBTITLE 2903
#define IDS_LICENSE_TITLE 2904
#define IDS_LICENSE_SUBTITLE 2905
#define IDS_COPY_TITLE 2906
#define IDS_COPY_SUBTITLE 2907
#define IDS_COPY_RUNNING 2909
#define IDS_COPY_COMPLETE 2911
#define IDS_WELCOME_TITLE 2912         // followed directly by the product title
#define IDS_WELCOME_SUBTITLE 2913
#define IDS_ADVERTISE_TITLE 2914       // $PROG
#define IDS_ADVERTISE_SUBTITLE 2915    // $PROG
#define IDS_SHORTCUTS_TITLE 2916
#define IDS_SHORTCUTS_SUBTITLE 2917
#define IDS_FINISH_TITLE 2918
#define IDS_FINISH_SUBTITLE 2919       // $PROG
#define IDS_CONFIGFOLDER_TITLE 2920
#define IDS_CONFIGFOLDER_SUBTITLE 2921
#define IDS_DEFAULTCONFIG_TITLE 2922
#define IDS_DEFAULTCONFIG_SUBTITLE 2923
#define IDS_FEEDBACK_TITLE 2932
#define IDS_FEEDBACK_SUBTITLE 2933
#define IDS_CHOICE_TITLE 2934
#define IDS_CHOICE_SUBTITLE 2935
#define IDS_REMOVING_TITLE 2936
#define IDS_REMOVING_SUBTITLE 2937
#define IDS_REMOVED_TITLE 2938
#define IDS_REMOVED_ALL_TEXT 2939
#define IDS_MIGRATE_QUESTION 2950      // one %s: the old data folder
#define IDS_DEFAULTCONFIG_LIST 2951    // entries separated by "|"
#define IDS_LANGUAGE_SUFFIX 2980       // suffix of language-specific description keys
#define IDS_NO_DEVICE_MANAGER 2983
#define IDS_LICENSE_LANGUAGE 2984      // 49 German, 12 French, anything else English
#define IDS_NO_SETUP_CFG 2985
#define IDS_NO_PREREQUISITE 2986
#define IDS_BAD_INSTALL_PATH 2990   // InstallPath leads outside the program files folder
#define IDS_CANCEL_INSTALL 2987
#define IDS_EXTRACT_FAILED 2988        // $FILE, $PROGRAM
#define IDS_REMOVE_QUESTION 2989       // $PROGRAM
#define IDS_OVERWRITE_QUESTION 2992
#define IDS_OVERWRITE_TITLE 2993
#define IDS_FINAL_MESSAGE 2994         // $PROGRAM
#define IDS_FEEDBACK_MAIL_TITLE 2995   // first "|" field
#define IDS_CANCEL_REMOVE 2997
#define IDS_UNINSTALL_SHORTCUT 2998    // $PROGRAM
#define IDS_FINISH_BUTTON 3000
#define IDS_REMOVE_ALL_WARNING1 3008   // $PROGRAM, $DIR; followed by 3009
#define IDS_REMOVE_ALL_WARNING2 3009
#define IDS_DELETE_DATA_QUESTION1 3010 // $PROGRAM, $DIR; followed by 3011
#define IDS_DELETE_DATA_QUESTION2 3011
#define IDS_OLD_DATA_HINT 3013
#define IDS_PRINTER_ADDED 3300
#define IDS_PRINTER_REMOVED 3301
#define IDS_REGISTRY_FAILED 3302
#define IDS_REGISTRY_DONE 3303

// Dialog templates.
#define IDD_WIZARD 10702
#define IDD_WELCOME 2001
#define IDD_FOLDER 2002
#define IDD_LICENSE 2003
#define IDD_COPY 2004
#define IDD_SHORTCUTS 2005
#define IDD_ADVERTISE 2006
#define IDD_FINISH 2009
#define IDD_CONFIGFOLDER 2010
#define IDD_DEFAULTCONFIG 2011
#define IDD_FEEDBACK 2013
#define IDD_REMOVE_CHOICE 2014
#define IDD_REMOVING 2015
#define IDD_MAIL 2090

// Controls of the wizard frame.
#define IDC_BACK 10780
#define IDC_NEXT 10781
#define IDC_PAGE_AREA 10791
#define IDC_HEADER_AREA 10792
#define IDC_HEADER_ICON 10793
#define IDC_PAGE_TITLE 10782
#define IDC_PAGE_SUBTITLE 10783
#define IDC_PLACEHOLDER 901

// Controls of the pages.
#define IDC_BUTTON 101           // print, browse, open address
#define IDC_SEND 110
#define IDC_EDIT 201             // folder, licence text, status text
#define IDC_TEXT2 202            // hint, feedback text, second status text
#define IDC_RADIO1 221
#define IDC_RADIO2 222
#define IDC_RADIO3 223
#define IDC_RADIO4 224
#define IDC_RADIO5 225
#define IDC_CHECK 241
#define IDC_TEASER1 280
#define IDC_TEASER2 281          // also the finish text
#define IDC_LIST 401
#define IDC_FINISH_BITMAP 2070

// Controls of the mail send dialog.
#define IDC_MAIL_TO 1001
#define IDC_MAIL_FROM 1002
#define IDC_MAIL_SUBJECT 1003
#define IDC_MAIL_TEXT 1004
#define IDC_MAIL_STATUS 1005
#define IDC_MAIL_SEND 1009
