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
#define IDD_ORDER_WELCOME 2041
#define IDD_ORDER_DISTRIBUTOR 2042
#define IDD_ORDER_ONLINE 2043
#define IDD_ORDER_PRODUCTS 2044
#define IDD_ORDER_LICENSE 2045
#define IDD_ORDER_ADDRESS 2046
#define IDD_ORDER_PAYMENT 2047
#define IDD_ORDER_REMARK 2048
#define IDD_ORDER_TEXT 2049
#define IDD_ORDER_DELIVERY 2050
#define IDD_ORDER_END 2051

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

// Controls of the order form's pages (the list of distributors is IDC_LIST, the online button
// IDC_BUTTON).
#define IDC_ORDER_FIELD 200          // distributor address, remark, order text
#define IDC_ORDER_AMOUNT0 200        // + product number: the amount fields with their up-down
#define IDC_ORDER_ENTRY1 201         // first entry of the licence, address and payment pages
#define IDC_ORDER_NAME 201
#define IDC_ORDER_ADDRESS1 202
#define IDC_ORDER_ADDRESS2 203
#define IDC_ORDER_CITY 204
#define IDC_ORDER_COUNTRY 205
#define IDC_ORDER_PHONE 206
#define IDC_ORDER_FAX 207
#define IDC_ORDER_EMAIL 208
#define IDC_ORDER_CARD 201
#define IDC_ORDER_EXPIRY 202
#define IDC_ORDER_ACCOUNT 203
#define IDC_ORDER_BANK 204
#define IDC_ORDER_PAY0 220           // + payment method: the radio buttons
#define IDC_ORDER_PRICES_IN 270      // "All prices in (EUR)"
#define IDC_ORDER_RUNNING_TOTAL 271  // the total while amounts are typed
#define IDC_ORDER_PRODUCT0 280       // + product number: names
#define IDC_ORDER_PRICE0 290         // + product number: unit prices
#define IDC_ORDER_WELCOME_PRODUCT 280
#define IDC_ORDER_WELCOME_TEXT 201
#define IDC_ORDER_SUBTOTAL 280
#define IDC_ORDER_SHIPPING 281
#define IDC_ORDER_TOTAL 282
#define IDC_ORDER_BANK_DETAILS 280
#define IDC_ORDER_ACCOUNT_LABEL 283
#define IDC_ORDER_BANK_LABEL 284
#define IDC_ORDER_TRANSFER_NOTE 285
#define IDC_ORDER_MAIL 106
#define IDC_ORDER_SAVE 107
#define IDC_ORDER_PRINT 108
#define IDC_ORDER_EXPIRED 201        // delivery page: the expired price list's note
#define IDC_ORDER_CHOOSE 202         // delivery page: "choose a way", hidden once one worked

// Controls of the mail send dialog.
#define IDC_MAIL_TO 1001
#define IDC_MAIL_FROM 1002
#define IDC_MAIL_SUBJECT 1003
#define IDC_MAIL_TEXT 1004
#define IDC_MAIL_STATUS 1005
#define IDC_MAIL_SEND 1009

// The order form's texts.
#define IDS_ORDER_CAPTION 3100
#define IDS_ORDER_ADDRESS_TITLE 3101
#define IDS_ORDER_ADDRESS_TEXT 3102
#define IDS_ORDER_PRODUCTS_TITLE 3103
#define IDS_ORDER_PRODUCTS_TEXT 3104
#define IDS_ORDER_LICENSE_TITLE 3105
#define IDS_ORDER_LICENSE_TEXT 3106
#define IDS_ORDER_PAYMENT_TITLE 3107
#define IDS_ORDER_PAYMENT_TEXT 3108
#define IDS_ORDER_DISTRIBUTOR_TITLE 3109
#define IDS_ORDER_DISTRIBUTOR_TEXT 3110
#define IDS_ORDER_ONLINE_TITLE 3111
#define IDS_ORDER_ONLINE_TEXT 3112
#define IDS_ORDER_DELIVERY_TITLE 3113
#define IDS_ORDER_DELIVERY_TEXT 3114
#define IDS_ORDER_TEXT_TITLE 3115
#define IDS_ORDER_TEXT_TEXT 3116
#define IDS_ORDER_END_TITLE 3117
#define IDS_ORDER_END_TEXT 3118
#define IDS_ORDER_WELCOME_TITLE 3119
#define IDS_ORDER_WELCOME_TEXT 3120
#define IDS_ORDER_REMARK_TITLE 3121
#define IDS_ORDER_REMARK_TEXT 3122
#define IDS_ORDER_RULE_EXCLUDES 3130
#define IDS_ORDER_RULE_INCLUDES 3131
#define IDS_ORDER_RULE_DEPENDS 3132
#define IDS_ORDER_RULE_QUESTION 3133
#define IDS_ORDER_RULE_DATE 3134
#define IDS_ORDER_RULE_ALWAYS 3135
#define IDS_ORDER_RULE_ONCE 3136
#define IDS_ORDER_CIPHER_KEY 3178
#define IDS_ORDER_MAIL_PAYMENT 3179
#define IDS_ORDER_CANCEL 3180          // the order wizard's cancel question
#define IDS_ORDER_DELIVERED 3181
#define IDS_ORDER_FILE_NAME 3182
#define IDS_ORDER_TRANSFER_NOTE 3183
#define IDS_ORDER_NOT_DELIVERED 3184
#define IDS_ORDER_EXPIRED1 3185
#define IDS_ORDER_EXPIRED2 3186
#define IDS_ORDER_CARD_IN_CLEAR 3187
#define IDS_ORDER_NOT_SAVED 3188       // $FILE: "order.cfg" could not be written, the old one is kept
#define IDS_ORDER_PROBLEMS 3189        // heads the list of what was wrong in the order's files
#define IDS_ORDER_SUMS 3190
#define IDS_ORDER_OPERATIONS 3191
#define IDS_ORDER_DONE 3192
#define IDS_ORDER_FAILED 3193
#define IDS_ORDER_SAVE_TITLE 3194
#define IDS_ORDER_PAY_METHODS 3195
#define IDS_ORDER_SECTIONS 3196
#define IDS_ORDER_PRICES_IN 3197
#define IDS_ORDER_SUBTITLE 3198
#define IDS_ORDER_MAIL 3199
