#pragma once

#include <QString>

// The string table: every text the user reads, by its resource ID.
namespace Str {
inline constexpr int NotFound = 101;     // "が見つかりません"
inline constexpr int SaveQuestion = 102; // "への変更を保存しますか？"
inline constexpr int CannotSave = 103;
inline constexpr int CannotLoad = 104;
inline constexpr int SaveTooLarge = 105;
inline constexpr int LoadTooLarge = 106;
inline constexpr int TemplateExists = 108;
inline constexpr int CopiedAll = 109;
inline constexpr int DocumentString = 128;

inline constexpr int SectionSettings = 1000;
inline constexpr int SectionUserWord = 1001;
inline constexpr int SectionFont = 1002;
inline constexpr int SectionOption = 1003;
inline constexpr int SectionToolBar = 1004;
inline constexpr int SectionFormat = 1005;
inline constexpr int SectionRecovery = 1006;
inline constexpr int SectionPreview = 1014;

inline constexpr int AppTitle = 57344;
inline constexpr int Ready = 57345;
inline constexpr int IndicatorCaps = 59137;
inline constexpr int IndicatorNum = 59138;
inline constexpr int IndicatorScroll = 59139;
inline constexpr int IndicatorKana = 59142;

// Texts of our own that the Windows platform used to supply.
inline constexpr int Untitled = 20002;           // "無題"
inline constexpr int FileFilter = 20003;         // the open/save filter string
inline constexpr int CreatePrompt = 20007;       // the Open dialog's question for a new name
inline constexpr int ProposedNamePrefix = 20004; // "ブログ"
inline constexpr int AboutCaption = 20005;       // "バージョン情報"
inline constexpr int Version = 20006;            // "version 1.10"
inline constexpr int FindCaption = 20010;
inline constexpr int ReplaceCaption = 20011;
inline constexpr int FindWhatLabel = 20012;
inline constexpr int ReplaceWithLabel = 20013;
inline constexpr int MatchCaseLabel = 20014;
inline constexpr int DirectionLabel = 20015;
inline constexpr int DirectionUp = 20016;
inline constexpr int DirectionDown = 20017;
inline constexpr int FindNextButton = 20018;
inline constexpr int ReplaceButton = 20019;
inline constexpr int ReplaceAllButton = 20020;
inline constexpr int CancelButton = 20021;
inline constexpr int MainToolBarTitle = 20040;   // "標準"
inline constexpr int FormatToolBarTitle = 20041; // "書式"
inline constexpr int UserToolBarTitle = 20042;   // "ユーザー書式"
inline constexpr int AboutNotice1 = 20043;
inline constexpr int AboutNotice2 = 20044;
inline constexpr int CloseToolBar = 20045;     // close button of a floating toolbar
inline constexpr int RecoveryQuestion = 20050; // %1 the document's name, %2 the time of the copy
inline constexpr int RecoverySetAside = 20051; // %1 where the unreadable copy now lies
inline constexpr int RecoverySkipFile = 20052; // %1 the file named on the command line, not opened
inline constexpr int RecoveryNamed = 20053;    // RecoveryQuestion with %3 the document's folder
inline constexpr int CountsWhole = 20140;      // characters, visible characters, bytes of the limit
inline constexpr int CountsSelection = 20141;  // the selection's counts before the whole text's
inline constexpr int PreviewTitle = 20142;     // "プレビュー"
inline constexpr int PreviewImage = 20143;     // placeholder of an image not shown
inline constexpr int PreviewExcerpt = 20144;   // note over a preview of part of the text
inline constexpr int LinkNotWeb = 20160;       // %1 a preview link that is not a web or mail address
inline constexpr int LinkRelative = 20161;     // %1 a relative preview link with no blog page to place it on
inline constexpr int LossIntro = 20060;        // the character-loss question, %1 the encoding
inline constexpr int LossLine = 20061;         // one listed character
inline constexpr int LossMore = 20062;         // the number of characters not listed
inline constexpr int LossSaveUtf8 = 20063;
inline constexpr int LossSaveQuestionMarks = 20064;
inline constexpr int CopiedAllLost = 20065;   // after 109: how many characters became "?"
inline constexpr int SectionEncoding = 20066; // the settings section of the encodings
inline constexpr int EncodingPaneTip = 20067;
inline constexpr int LineBreakPaneTip = 20068;
inline constexpr int LoadLossIntro = 20070;    // what a load could not keep, then one line each:
inline constexpr int LoadLossZeroByte = 20071; // %1 line, %2 column
inline constexpr int LoadLossEndMark = 20072;  // %1 line, %2 column
inline constexpr int LoadLossInvalid = 20073;  // %1 encoding, %2 count, %3 replacement, %4 line, %5 column
inline constexpr int LoadLossNote = 20074;
inline constexpr int SaveOverLoss = 20075; // before the first save over such a file, %1 its name
inline constexpr int PublishWrongPassword = 20300;
inline constexpr int PublishLoginRefused = 20301;
inline constexpr int PublishApiOff = 20302;
inline constexpr int PublishHostNotFound = 20303;
inline constexpr int PublishServerDown = 20304;
inline constexpr int PublishPostNotFound = 20305;
inline constexpr int PublishNoCategory = 20306; // %1 the category's name
inline constexpr int PublishCertificate = 20307;
inline constexpr int PublishTimeout = 20308;
inline constexpr int PublishTooLarge = 20309;
inline constexpr int PublishRedirect = 20310;
inline constexpr int PublishPlainHttp = 20311;
inline constexpr int PublishServerError = 20312;
inline constexpr int PublishBadResponse = 20313;
inline constexpr int PublishNetwork = 20314;
inline constexpr int PublishCanceled = 20315;
inline constexpr int PublishHttpStatus = 20316;   // after an error's text: %1 the HTTP status
inline constexpr int PublishServerSaid = 20317;   // %1 what the server or the network said
inline constexpr int SectionBlogAccounts = 20330; // the settings section of the blog accounts
// Proofreading: the settings section, the findings' messages, the check command's texts
// and each rule's name.
inline constexpr int SectionProofread = 20400;
inline constexpr int ProofHalfwidthKana = 20401;      // %1 the kana
inline constexpr int ProofDecomposedKana = 20402;     // %1 the kana and its mark
inline constexpr int ProofInvisibleSpace = 20403;     // %1 "U+200B"
inline constexpr int ProofControlCharacter = 20404;   // %1 "U+001A"
inline constexpr int ProofKangxiRadical = 20405;      // %1 the character, %2 "U+2F08"
inline constexpr int ProofMixedDigits = 20406;        // %1 the number
inline constexpr int ProofFullWidthDigits = 20407;    // %1 the number
inline constexpr int ProofUnmatchedBracket = 20408;   // %1 the bracket
inline constexpr int ProofStrayLatin = 20409;         // %1 the letters
inline constexpr int ProofExclamation = 20410;        // %1 the marks
inline constexpr int ProofKanjiRun = 20411;           // %1 length, %2 the most allowed
inline constexpr int ProofLongSentence = 20412;       // %1 length, %2 the most allowed
inline constexpr int ProofMisuse = 20413;             // %1 found, %2 instead
inline constexpr int ProofRedundant = 20414;          // %1 found, %2 instead
inline constexpr int ProofUnencodable = 20415;        // %1 character, %2 "U+2665", %3 encoding
inline constexpr int ProofDoubledConjunction = 20416; // %1 the conjunction
inline constexpr int ProofRaNuki = 20417;             // %1 the correct form
inline constexpr int ProofRepeatedWord = 20418;       // %1 the word
inline constexpr int ProofDoubleNegative = 20470;     // %1 the phrase
inline constexpr int ProofDoubledGa = 20471;
inline constexpr int ProofWeakPhrase = 20472;      // %1 the phrase
inline constexpr int ProofTooManyCommas = 20473;   // %1 count, %2 the most allowed
inline constexpr int ProofDoubledParticle = 20474; // %1 the particle
inline constexpr int ProofMixedStylePolite = 20475;
inline constexpr int ProofMixedStylePlain = 20476;
inline constexpr int CheckUsage = 20420;
inline constexpr int CheckUnknownRule = 20421;          // %1 the ID
inline constexpr int CheckNeedsAnalyser = 20422;        // %1 the rule IDs
inline constexpr int CheckCannotRead = 20423;           // %1 the file
inline constexpr int CheckUnknownOption = 20424;        // %1 the option
inline constexpr int CheckCutAtLimit = 20425;           // %1 the file
inline constexpr int CheckAnalyserRulesLeftOut = 20426; // %1 the rule IDs
inline constexpr int RuleNameRaNuki = 20440;
inline constexpr int RuleNameDoubledParticle = 20441;
inline constexpr int RuleNameMixedStyle = 20442;
inline constexpr int RuleNameLongSentence = 20443;
inline constexpr int RuleNameTooManyCommas = 20444;
inline constexpr int RuleNameHalfwidthKana = 20445;
inline constexpr int RuleNameDoubleNegative = 20446;
inline constexpr int RuleNameRepeatedWord = 20447;
inline constexpr int RuleNameMixedWidthDigits = 20448;
inline constexpr int RuleNameExclamation = 20449;
inline constexpr int RuleNameDoubledConjunction = 20450;
inline constexpr int RuleNameDoubledGa = 20451;
inline constexpr int RuleNameKanjiRun = 20452;
inline constexpr int RuleNameDecomposedKana = 20453;
inline constexpr int RuleNameInvisibleSpace = 20454;
inline constexpr int RuleNameControlCharacter = 20455;
inline constexpr int RuleNameKangxiRadical = 20456;
inline constexpr int RuleNameMisuse = 20457;
inline constexpr int RuleNameRedundant = 20458;
inline constexpr int RuleNameUnmatchedBracket = 20459;
inline constexpr int RuleNameStrayLatin = 20460;
inline constexpr int RuleNameWeakPhrase = 20461;
inline constexpr int RuleNameUnencodable = 20462;
// Proofreading in the window.
inline constexpr int FindingIgnore = 20500;
inline constexpr int FindingDisableRule = 20501;
inline constexpr int FindingReplace = 20502; // %1 the suggestion
inline constexpr int FindingRemove = 20503;  // %1 the text the suggestion removes
inline constexpr int FindingsTitle = 20504;
inline constexpr int FindingsCount = 20505; // %1 how many
inline constexpr int FindingsLine = 20506;
inline constexpr int FindingsMessage = 20507;
inline constexpr int FindingsContext = 20508;
inline constexpr int SectionPostLinks = 20340; // the section of the documents' posts
inline constexpr int PublishNoAccount = 20341;
inline constexpr int PublishSending = 20342;    // %1 the account's name
inline constexpr int PublishDone = 20343;       // %1 the post's address
inline constexpr int PublishDraftDone = 20344;  // %1 the post's address
inline constexpr int PublishFailed = 20345;     // before the error's text
inline constexpr int PublishUpdateNote = 20346; // %1 the post's ID, %2 the account's name
inline constexpr int PublishNewNote = 20347;
inline constexpr int PublishChangedOnBlog = 20348; // %1 when the blog changed it, %2 when we last sent it
inline constexpr int PublishAskPassword = 20349;   // %1 the account's name
inline constexpr int PublishBusy = 20350;
inline constexpr int PublishLoadingCategories = 20351;
inline constexpr int PublishCategoriesFailed = 20352;
inline constexpr int PublishOpenPost = 20353;
inline constexpr int AccountTestOk = 20354; // %1 the blog's name
inline constexpr int AccountTesting = 20355;
inline constexpr int AccountWordPressNote = 20356;
inline constexpr int AccountXmlRpcNote = 20357;
inline constexpr int AccountPasswordForRun = 20358;
inline constexpr int AccountRemoveQuestion = 20359; // %1 the account's name
inline constexpr int AccountIncomplete = 20360;
inline constexpr int PublishNoTitle = 20361;
inline constexpr int RecentLoading = 20362;
inline constexpr int RecentDraft = 20363;
inline constexpr int RecentPublished = 20364;
inline constexpr int RecentFailed = 20365;
inline constexpr int RecentOpening = 20366;            // %1 the post's title
inline constexpr int PublishImageUnreadable = 20370;   // %1 the picture's path
inline constexpr int PublishUploading = 20371;         // %1 the account's name, %2 how many pictures
inline constexpr int AccountPlainHttpQuestion = 20372; // %1 the site's host
inline constexpr int ProofreadNoAnalyser = 20540;      // %1 what is missing
inline constexpr int ProofreadRuleItem = 20541;        // %1 the rule's name, %2 its ID
inline constexpr int ProofreadRuleUnavailable = 20542; // %1 the rule's name, %2 its ID
// Proofreading: the labels of the rules' thresholds in the settings.
inline constexpr int ThresholdLongSentence = 20550;
inline constexpr int ThresholdTooManyCommas = 20551;
inline constexpr int ThresholdKanjiRun = 20552;
// Proofreading: the rules added later, their names and messages.
inline constexpr int RuleNameKotoGaDekiru = 20553;
inline constexpr int ProofWordy = 20554; // %1 found, %2 instead
inline constexpr int RuleNameSpellingVariant = 20555;
inline constexpr int ProofSpellingVariant = 20556;    // %1 this form, %2 the usual one, %3 and %4 how often
inline constexpr int ProofSpellingVariantTie = 20557; // %1 this form, %2 the other, %3 how often each
// Proofreading: the writer's dictionary.
inline constexpr int RuleNameDictionary = 20900;
inline constexpr int ProofDictionary = 20901;         // %1 found, %2 instead
inline constexpr int ProofDictionaryNote = 20902;     // %1 found, %2 instead, %3 the writer's note
inline constexpr int ProofDictionaryTimedOut = 20903; // %1 the expression
inline constexpr int DictionaryErrorAt = 20904;       // %1 file, %2 line, %3 column, %4 what is wrong
inline constexpr int DictionaryError = 20905;         // %1 file, %2 what is wrong
inline constexpr int DictionaryYamlSyntax = 20906;    // %1 the YAML reader's words
inline constexpr int DictionaryNoRules = 20907;
inline constexpr int DictionaryRuleNotMap = 20908;
inline constexpr int DictionaryNoExpected = 20909;
inline constexpr int DictionaryNotText = 20910;    // %1 the key
inline constexpr int DictionaryBadPattern = 20911; // %1 the expression, %2 the reason
inline constexpr int DictionaryExampleIncomplete = 20912;
inline constexpr int DictionaryExampleFails = 20913; // %1 from, %2 to, %3 what came out
inline constexpr int DictionaryCannotRead = 20914;   // %1 the file
inline constexpr int DictionaryImportLoop = 20915;   // %1 the file
inline constexpr int DictionaryEmptyPattern = 20916;
inline constexpr int DictionaryImported = 20917;     // %1 entries taken, %2 the file
inline constexpr int DictionaryNeedsRight = 20918;   // %1 the wrong form
inline constexpr int DictionaryFileFilter = 20919;   // the import dialog's filters
inline constexpr int DictionaryStoredFaulty = 20920; // %1 what is wrong with the stored file
inline constexpr int DictionaryCannotSave = 20921;   // %1 the file
inline constexpr int DictionaryImportCaption = 20922;
// Publishing, continued.
inline constexpr int PublishOutcomeUnknown = 20600;
inline constexpr int PublishRedirectLoop = 20601;
inline constexpr int PublishMoved = 20602; // %1 the address the server named
inline constexpr int AccountSiteHasUserInfo = 20603;
inline constexpr int AccountHttpsFailed = 20604; // %1 the host, %2 why https failed
inline constexpr int AccountChecking = 20605;
inline constexpr int AccountApiPlainHttpQuestion = 20606; // %1 the API's host, %2 the site's host
// Publishing: the post bound to its blog, unknown outcomes, statuses, pictures.
inline constexpr int PublishOtherBlogNote = 20650;     // %1 the post's ID, %2 the blog it is on
inline constexpr int PublishOtherBlogQuestion = 20651; // %1 the post's ID, %2 the blog it is on
inline constexpr int PublishUnsettledQuestion =
    20652; // %1 when it went, %2 the title, %3 the post's date, %4 its ID
inline constexpr int PublishUnknownOutcome = 20653; // before the error's text
inline constexpr int PublishUnknownNext = 20654;
inline constexpr int PublishUnknownStatus = 20655;
inline constexpr int PublishCloseQuestion = 20656;
inline constexpr int PublishImageTooLarge = 20657; // %1 the picture, %2 its size in MB, %3 the most in MB
inline constexpr int PublishNewCategoriesQuestion = 20658; // %1 the categories, one a line
inline constexpr int PublishNotReadBack = 20659;
inline constexpr int PublishWaitingForKeyring = 20660;
inline constexpr int StatusPrivate = 20661;
inline constexpr int StatusPending = 20662;
inline constexpr int StatusScheduled = 20663;
inline constexpr int PublishScheduledDone = 20664; // %1 the post's address, %2 its date
inline constexpr int PublishPrivateDone = 20665;   // %1 the post's address
inline constexpr int PublishPendingDone = 20666;   // %1 the post's address
inline constexpr int PublishChangedOnBlogText = 20667;
inline constexpr int PublishDocumentGone = 20668; // %1 the post's address
inline constexpr int PublishFeaturedNone = 20669;
inline constexpr int PublishFeaturedOnBlog = 20670; // %1 the media ID
inline constexpr int PublishCategoryNew = 20671;    // %1 the category's name
inline constexpr int PublishCheckingUnsettled = 20672;
inline constexpr int PublishUploadUnknown = 20673; // %1 the picture
inline constexpr int RecentNoMore = 20674;
inline constexpr int PublishUploadingOne = 20675; // %1 the account's name, %2 which picture, %3 how many
inline constexpr int PublishFeaturedDialog = 20676;
inline constexpr int PublishImageFilter = 20677;
// Modules loaded on first use: what the writer knows each as, and why one cannot be used.
inline constexpr int ModulePublishing = 20750;
inline constexpr int ModulePrinting = 20751;
inline constexpr int ModuleAnalyser = 20752;
inline constexpr int ModuleNotFound = 20753;   // %1 the part, %2 the module's file, %3 the package
inline constexpr int ModuleCannotLoad = 20754; // %1 the part, %2 the loader's reason, %3 the packages
inline constexpr int ModuleMismatch = 20755;   // %1 the part, %2 the module's path
// Hatena Blog and Fotolife: what each refusal asks the writer to check.
inline constexpr int HatenaBadRequest = 20800;       // 400
inline constexpr int HatenaUnauthorized = 20801;     // 401
inline constexpr int HatenaEntryNotFound = 20802;    // 404 on an entry
inline constexpr int HatenaBlogNotFound = 20803;     // 404 on the blog
inline constexpr int HatenaMethodNotAllowed = 20804; // 405
inline constexpr int HatenaServerError = 20805;      // 500
inline constexpr int HatenaDiskFull = 20806;
inline constexpr int HatenaPictureRefused = 20807; // 400 from Fotolife
inline constexpr int HatenaFotolifeError = 20808;  // any other failure of Fotolife's
// Hatena Blog accounts and the publish dialog for them
inline constexpr int AccountHatenaNote = 20809;
inline constexpr int AccountHatenaEndpoint = 20810; // the labels of the account's fields
inline constexpr int AccountHatenaId = 20811;
inline constexpr int AccountHatenaKey = 20812;
inline constexpr int AccountHatenaBadEndpoint = 20813;
inline constexpr int AccountHatenaPlainHttp = 20814;
inline constexpr int AccountAuthWsse = 20815;
inline constexpr int AccountAuthBasic = 20816;
inline constexpr int PublishCustomUrl = 20817;
inline constexpr int PublishPreviewLink = 20818; // %1 a draft's share address
inline constexpr int PublishSyntaxReading = 20819;
inline constexpr int PublishSyntaxQuestion = 20820; // after the syntax warning
inline constexpr int PublishSyntaxShown = 20821;    // %1 the blog's editing mode
inline constexpr int AccountKindHatena = 20822;     // the kind's name in the account dialog
// A blog's editing mode, and markup that does not fit it.
inline constexpr int SyntaxHatena = 20850;
inline constexpr int SyntaxMarkdown = 20851;
inline constexpr int SyntaxHtml = 20852;
inline constexpr int SyntaxUnknown = 20853;
inline constexpr int SyntaxMismatch = 20854;     // %1 the blog's mode
inline constexpr int SyntaxMismatchAt = 20855;   // %1 the line, %2 what is there, %3 the text
inline constexpr int SyntaxMismatchMore = 20856; // %1 how many more
inline constexpr int SyntaxHtmlTag = 20857;
inline constexpr int SyntaxMarkdownHeading = 20858;
inline constexpr int SyntaxMarkdownCode = 20859;
inline constexpr int SyntaxMarkdownLink = 20860;
inline constexpr int SyntaxMarkdownImage = 20861;
inline constexpr int SyntaxMarkdownStrong = 20862;
inline constexpr int SyntaxMarkdownTable = 20863;
inline constexpr int SyntaxHatenaSuperPre = 20864;
inline constexpr int SyntaxHatenaPre = 20865;
inline constexpr int SyntaxHatenaQuote = 20866;
inline constexpr int PreviewHatenaNote = 20880;      // over a preview of はてな記法 text
inline constexpr int PreviewMarkdownMissing = 20881; // %1 the Debian package of the Markdown library
} // namespace Str

// The text of string resource `id`; empty when there is none.
QString resString(int id);

// A string over `text`, a literal that lives as long as the program: nothing is copied
// until the string is changed.
QString staticText(const char16_t* text);

// The status-bar prompt and the tooltip of a command's string (the parts before and after "\n").
QString promptOf(int id);
QString tooltipOf(int id);
