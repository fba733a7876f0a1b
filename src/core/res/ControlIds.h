#pragma once

#include <array>

// Control IDs of the dialogs, each written here once; templates, dialogs and tests use
// these names. The numbers are per dialog: the user-format dialog reuses some of the
// base-format dialog's numbers for other rows.
namespace ControlIds {
// About box
inline constexpr int AboutTitle = 1000;
inline constexpr int AboutVersion = 1001;
inline constexpr int AboutLink = 1002;

// Registered words 0..9
inline constexpr std::array<int, 10> WordEdits = {1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022};

// Options
inline constexpr int TransparencyList = 1015;
inline constexpr int WebPageEdit = 1065;

// Begin and end edit of base formats 1..15
struct BaseFormatRow {
    int begin, end;
};
inline constexpr std::array<BaseFormatRow, 15> BaseFormatEdits = {{
    {1016, 1017}, // bold
    {1018, 1019}, // italic
    {1020, 1021}, // bold italic
    {1040, 1041}, // underline
    {1022, 1023}, // strike-through
    {1024, 1025}, // text colour
    {1026, 1027}, // background colour
    {1028, 1029}, // size
    {1030, 1031}, // left
    {1032, 1033}, // centre
    {1034, 1035}, // right
    {1036, 1037}, // image
    {1038, 1039}, // link
    {1042, 1043}, // heading
    {1044, 1045}, // quote
}};

// Name, begin and end edit of user formats 1..10
struct UserFormatRow {
    int name, begin, end;
};
inline constexpr std::array<UserFormatRow, 10> UserFormatEdits = {{
    {1046, 1034, 1045},
    {1047, 1035, 1056},
    {1048, 1036, 1057},
    {1049, 1037, 1058},
    {1050, 1038, 1059},
    {1051, 1039, 1060},
    {1052, 1040, 1061},
    {1053, 1042, 1062},
    {1054, 1043, 1063},
    {1055, 1044, 1064},
}};

// Publish
inline constexpr int PublishAccount = 1100;
inline constexpr int PublishTitle = 1101;
inline constexpr int PublishDropFirstLine = 1102;
inline constexpr int PublishCategories = 1103;
inline constexpr int PublishCategoryStatus = 1104;
inline constexpr int PublishTags = 1105;
inline constexpr int PublishDraft = 1106;
inline constexpr int PublishPublic = 1107;
inline constexpr int PublishNote = 1108;
inline constexpr int PublishAsNew = 1109;
// Publish: status, date, address part, excerpt, featured picture, new categories
inline constexpr int PublishPrivate = 1110;
inline constexpr int PublishPending = 1111;
inline constexpr int PublishDateSet = 1112;
inline constexpr int PublishDate = 1113;
inline constexpr int PublishSlug = 1114;
inline constexpr int PublishExcerpt = 1115;
inline constexpr int PublishFeatured = 1116;
inline constexpr int PublishFeaturedFile = 1117;
inline constexpr int PublishNewCategory = 1118;
inline constexpr int PublishAddCategory = 1119;
// Publish: Hatena Blog's editing mode, a draft's share link, the custom URL's label
inline constexpr int PublishSyntax = 1180;
inline constexpr int PublishShare = 1181;
inline constexpr int PublishPreviewLink = 1182;
inline constexpr int PublishSlugLabel = 1183;

// Blog accounts: the list, and one account
inline constexpr int AccountList = 1120;
inline constexpr int AccountAdd = 1121;
inline constexpr int AccountEdit = 1122;
inline constexpr int AccountRemove = 1123;
inline constexpr int AccountName = 1130;
inline constexpr int AccountKind = 1131;
inline constexpr int AccountSite = 1132;
inline constexpr int AccountUser = 1133;
inline constexpr int AccountPassword = 1134;
inline constexpr int AccountNote = 1135;
inline constexpr int AccountTest = 1136;
inline constexpr int AccountTestResult = 1137;
// Blog accounts: Hatena Blog's sign-in, and the labels that name its fields
inline constexpr int AccountSiteLabel = 1170;
inline constexpr int AccountUserLabel = 1171;
inline constexpr int AccountPasswordLabel = 1172;
inline constexpr int AccountOwnerLabel = 1173;
inline constexpr int AccountOwner = 1174;
inline constexpr int AccountAuthLabel = 1175;
inline constexpr int AccountAuth = 1176;

// Recent posts
inline constexpr int RecentAccount = 1140;
inline constexpr int RecentList = 1141;
inline constexpr int RecentStatus = 1142;
// Recent posts: paging and search
inline constexpr int RecentSearch = 1143;
inline constexpr int RecentFind = 1144;
inline constexpr int RecentMore = 1145;

// Proofreading settings
inline constexpr int ProofreadRuleList = 1150;
inline constexpr int ProofreadThresholds = 1151; // where the dialog lists the rules' thresholds
inline constexpr int ProofreadAnalyserNote = 1154;
// The writer's dictionary
inline constexpr int ProofreadDictionary = 1155;
inline constexpr int ProofreadAddEntry = 1156;
inline constexpr int ProofreadRemoveEntry = 1157;
inline constexpr int ProofreadImport = 1158;
} // namespace ControlIds
