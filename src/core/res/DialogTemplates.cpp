/*
 * Builds the layout of each of the application's dialogs and hands it out by dialog ID. A builder
 * starts from head, which sets caption, size, font face and OK as first focus, then lists controls
 * made by the control, label, edit and button helpers; each control carries an ID, kind,
 * rectangle, style and text or string ID. Rectangles are in dialog units, a quarter of the font's
 * base width across and an eighth of its base height down, and dialogUnitsToPixels turns them into
 * pixels. dialogTemplate builds every layout once on its first call, and singleLineText cuts a
 * text at its first line break.
 */
#include "core/res/DialogTemplates.h"

#include "core/res/ControlIds.h"
#include "core/res/Strings.h"

#include <algorithm>
#include <map>

namespace {
using namespace ControlStyle;
using DialogTemplates::IdCancel;
using DialogTemplates::IdOk;
using DialogTemplates::NoId;

// A label carries no tab stop, so Tab passes over it; buttons and edits take one, and every edit
// also has a border and scrolls sideways.
constexpr std::uint32_t Label = Visible;
constexpr std::uint32_t Button = Visible | TabStop;
constexpr std::uint32_t DefButton = Visible | TabStop | DefaultButton;
constexpr std::uint32_t EditStyle = Visible | TabStop | Border | AutoHScroll;

DialogTemplate head(int id, const QString& caption, int width, int height, const QString& face)
{
    DialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.width = width;
    t.height = height;
    t.fontFace = face;
    // Focus starts on OK unless the builder names another control afterwards, as publish,
    // blogAccounts, blogAccount, recentPosts and proofreadSettings do.
    t.initialFocus = IdOk;
    return t;
}

// Every helper below ends here; both text and stringId are stored, and the About box's notices
// pass empty text with a Str ID.
DialogControl control(int id, ControlKind kind, QRect rect, std::uint32_t style, const QString& text = {},
                      int stringId = 0)
{
    return {id, kind, rect, style, text, stringId};
}

// Labels have no ID and are 8 units high unless h is given.
DialogControl label(int x, int y, int w, const QString& text, int h = 8)
{
    return control(NoId, ControlKind::Static, QRect(x, y, w, h), Label, text);
}

// Edits are 14 units high, so rows set 18 units apart leave 4 units of gap.
DialogControl edit(int id, int x, int y, int w)
{
    return control(id, ControlKind::Edit, QRect(x, y, w, 14), EditStyle);
}

// Buttons share the edits' 14-unit height, so a button beside an edit lines up with it.
DialogControl button(int id, int x, int y, int w, const QString& text, std::uint32_t style)
{
    return control(id, ControlKind::PushButton, QRect(x, y, w, 14), style, text);
}

// The version and link statics carry IDs so the dialog code can fill them at run time.
DialogTemplate about()
{
    DialogTemplate t = head(DialogTemplates::About, QStringLiteral("バージョン情報"), 195, 93,
                            QStringLiteral("ＭＳ Ｐゴシック"));
    t.controls = {
        control(NoId, ControlKind::Icon, QRect(11, 17, 20, 20), Visible, {}),
        control(ControlIds::AboutTitle, ControlKind::Static, QRect(40, 10, 60, 8), Label,
                QStringLiteral("Static")),
        control(ControlIds::AboutVersion, ControlKind::Static, QRect(102, 10, 48, 8), Label,
                QStringLiteral("version")),
        control(NoId, ControlKind::Static, QRect(40, 23, 142, 8), Label, {}, Str::AboutNotice1),
        control(NoId, ControlKind::Static, QRect(40, 37, 96, 8), Label, {}, Str::AboutNotice2),
        control(ControlIds::AboutLink, ControlKind::Static, QRect(40, 52, 96, 8), Label, {}),
        button(IdOk, 72, 68, 50, QStringLiteral("OK"), DefButton),
    };
    return t;
}

DialogTemplate picker()
{
    DialogTemplate t = head(DialogTemplates::SymbolPicker, QStringLiteral("記号選択"), 242, 151,
                            QStringLiteral("ＭＳ ゴシック"));
    t.controls = {
        button(IdOk, 92, 128, 59, QStringLiteral("閉じる"), DefButton),
        // Hidden: it exists so that Esc and the close box cancel the picker.
        button(IdCancel, 30, 130, 50, QStringLiteral("ｷｬﾝｾﾙ"), TabStop),
    };
    return t;
}

DialogTemplate words()
{
    DialogTemplate t =
        head(DialogTemplates::Words, QStringLiteral("単語登録"), 186, 141, QStringLiteral("ＭＳ Ｐゴシック"));
    t.controls = {
        button(IdOk, 96, 118, 50, QStringLiteral("登録"), DefButton),
        button(IdCancel, 38, 118, 50, QStringLiteral("キャンセル"), Button),
    };
    // Digit labels use full-width digits, one per registered word.
    static const char16_t* const digits[] = {u"０", u"１", u"２", u"３", u"４",
                                             u"５", u"６", u"７", u"８", u"９"};
    static const int rowY[] = {6, 21, 37, 53, 69};
    // Even words go in the left column and odd ones in the right, two per row. Word 3, for
    // example, gives x 110 and y rowY[1] = 21, with its digit label at (100, 24).
    for (int word = 0; word < 10; ++word) {
        const int x = word % 2 == 0 ? 16 : 110;
        const int y = rowY[word / 2];
        t.controls.push_back(label(x - 10, y + 3, 8, QString::fromUtf16(digits[word])));
        t.controls.push_back(edit(ControlIds::WordEdits[word], x, y, 66));
    }
    // The note sits below the fifth row, whose edits end at 69 + 14 = 83.
    t.controls.push_back(control(NoId, ControlKind::Static, QRect(6, 92, 172, 18), Label | Center | Sunken,
                                 QStringLiteral("[Ctrl] + [数字] で本文に単語を入力できます。")));
    return t;
}

DialogTemplate baseFormats()
{
    DialogTemplate t = head(DialogTemplates::BaseFormats, QStringLiteral("書式基本設定"), 190, 318,
                            QStringLiteral("ＭＳ ゴシック"));
    t.controls = {
        button(IdOk, 119, 291, 59, QStringLiteral("OK"), DefButton),
        button(IdCancel, 51, 291, 59, QStringLiteral("キャンセル"), Button),
        label(77, 6, 8, QStringLiteral("前")),
        label(147, 6, 8, QStringLiteral("後")),
    };
    // Row labels follow base format order 1..15, which is also the order of
    // ControlIds::BaseFormatEdits.
    static const char16_t* const labels[] = {u"太字",   u"斜体",   u"太字斜体",   u"下線",   u"取消線",
                                             u"文字色", u"背景色", u"文字サイズ", u"左寄せ", u"中央寄せ",
                                             u"右寄せ", u"画像",   u"リンク",     u"見出し", u"引用"};
    for (int k = 0; k < 15; ++k) {
        // Rows are 18 units apart from 18, so row 14 starts at 270 and ends at 284, above the
        // buttons at 291.
        const int y = 18 + 18 * k;
        // The label text is set 3 units lower than its edit to line up with the edit's text, and
        // row 13 is set 1 unit lower still.
        t.controls.push_back(label(8, y + 3 + (k == 13 ? 1 : 0), 40, QString::fromUtf16(labels[k])));
        t.controls.push_back(edit(ControlIds::BaseFormatEdits[k].begin, 52, y, 56));
        t.controls.push_back(label(111, y + 3, 8, QStringLiteral("～")));
        t.controls.push_back(edit(ControlIds::BaseFormatEdits[k].end, 122, y, 56));
    }
    return t;
}

DialogTemplate userFormats()
{
    DialogTemplate t = head(DialogTemplates::UserFormats, QStringLiteral("書式ユーザー設定"), 230, 231,
                            QStringLiteral("ＭＳ ゴシック"));
    t.controls = {
        button(IdOk, 155, 204, 59, QStringLiteral("OK"), DefButton),
        button(IdCancel, 87, 204, 59, QStringLiteral("キャンセル"), Button),
        label(39, 6, 16, QStringLiteral("名称")),
        label(114, 6, 8, QStringLiteral("前")),
        label(182, 6, 8, QStringLiteral("後")),
    };
    // Same 18-unit rows as baseFormats, with a name edit before each begin and end pair.
    for (int k = 0; k < 10; ++k) {
        const int y = 18 + 18 * k;
        // 0x2460 + k gives the circled digits ① to ⑩ for rows 0 to 9.
        t.controls.push_back(label(8, y + 3, 10, QString(QChar(0x2460 + k))));
        // The begin IDs here repeat numbers that the base-format dialog uses, which is allowed
        // because IDs only need to differ within one dialog.
        const ControlIds::UserFormatRow& ids = ControlIds::UserFormatEdits[k];
        t.controls.push_back(edit(ids.name, 20, y, 56));
        t.controls.push_back(label(78, y + 3, 8, QStringLiteral("：")));
        t.controls.push_back(edit(ids.begin, 90, y, 56));
        t.controls.push_back(label(148, y + 3, 8, QStringLiteral("～")));
        t.controls.push_back(edit(ids.end, 158, y, 56));
    }
    return t;
}

DialogTemplate options()
{
    DialogTemplate t = head(DialogTemplates::Options, QStringLiteral("オプション"), 199, 89,
                            QStringLiteral("ＭＳ Ｐゴシック"));
    t.controls = {
        button(IdOk, 141, 66, 50, QStringLiteral("OK"), DefButton),
        button(IdCancel, 79, 66, 50, QStringLiteral("キャンセル"), Button),
        label(6, 12, 22, QStringLiteral("透明度")),
        control(ControlIds::TransparencyList, ControlKind::DropDownList, QRect(50, 10, 50, 80),
                Visible | TabStop | VScroll, {}),
        label(6, 32, 39, QStringLiteral("ブログページ")),
        edit(ControlIds::WebPageEdit, 50, 29, 140),
    };
    return t;
}

DialogTemplate publish()
{
    DialogTemplate t = head(DialogTemplates::Publish, QStringLiteral("ブログに投稿"), 260, 361,
                            QStringLiteral("ＭＳ Ｐゴシック"));
    namespace C = ControlIds;
    // The four status radio buttons sit on one row at y 170, and the date picker beside the check
    // box at y 186.
    t.controls = {
        label(6, 9, 42, QStringLiteral("アカウント")),
        control(C::PublishAccount, ControlKind::DropDownList, QRect(50, 6, 204, 80),
                Visible | TabStop | VScroll),
        label(6, 27, 42, QStringLiteral("タイトル")),
        edit(C::PublishTitle, 50, 24, 204),
        control(C::PublishDropFirstLine, ControlKind::CheckBox, QRect(50, 40, 204, 10), Visible | TabStop,
                QStringLiteral("1 行目は本文に入れない(&L)")),
        label(6, 56, 42, QStringLiteral("カテゴリー")),
        control(C::PublishCategories, ControlKind::ListBox, QRect(50, 54, 204, 58),
                Visible | TabStop | Border | VScroll | MultiSelect),
        control(C::PublishCategoryStatus, ControlKind::Static, QRect(50, 114, 204, 8), Label),
        edit(C::PublishNewCategory, 50, 124, 150),
        button(C::PublishAddCategory, 204, 124, 50, QStringLiteral("追加(&C)"), Button),
        label(6, 145, 42, QStringLiteral("タグ")),
        edit(C::PublishTags, 50, 142, 204),
        label(50, 158, 204, QStringLiteral("カンマで区切ります。ない場合は作られます。")),
        label(6, 172, 42, QStringLiteral("状態")),
        control(C::PublishPublic, ControlKind::RadioButton, QRect(50, 170, 38, 10), Visible | TabStop,
                QStringLiteral("公開(&U)")),
        control(C::PublishDraft, ControlKind::RadioButton, QRect(90, 170, 45, 10), Visible | TabStop,
                QStringLiteral("下書き(&D)")),
        control(C::PublishPrivate, ControlKind::RadioButton, QRect(137, 170, 45, 10), Visible | TabStop,
                QStringLiteral("非公開(&V)")),
        control(C::PublishPending, ControlKind::RadioButton, QRect(184, 170, 70, 10), Visible | TabStop,
                QStringLiteral("レビュー待ち(&W)")),
        control(C::PublishDateSet, ControlKind::CheckBox, QRect(50, 186, 70, 10), Visible | TabStop,
                QStringLiteral("日時を指定(&T)")),
        control(C::PublishDate, ControlKind::DateTime, QRect(124, 184, 130, 14), Visible | TabStop | Border),
        label(50, 200, 204, QStringLiteral("公開で先の日時にすると予約投稿になります。")),
        control(C::PublishSlugLabel, ControlKind::Static, QRect(6, 215, 42, 8), Label,
                QStringLiteral("スラッグ")),
        edit(C::PublishSlug, 50, 212, 204),
        label(6, 231, 42, QStringLiteral("抜粋")),
        edit(C::PublishExcerpt, 50, 228, 204),
        label(6, 247, 42, QStringLiteral("アイキャッチ")),
        control(C::PublishFeatured, ControlKind::DropDownList, QRect(50, 244, 150, 80),
                Visible | TabStop | VScroll),
        button(C::PublishFeaturedFile, 204, 244, 50, QStringLiteral("ファイル(&F)..."), Button),
        control(C::PublishSyntax, ControlKind::Static, QRect(6, 262, 248, 8), Label),
        control(C::PublishShare, ControlKind::CheckBox, QRect(50, 274, 204, 10), Visible | TabStop,
                QStringLiteral("下書きのプレビュー用リンクを発行する(&K)")),
        control(C::PublishPreviewLink, ControlKind::Static, QRect(6, 287, 248, 16), Label),
        control(C::PublishNote, ControlKind::Static, QRect(6, 305, 248, 24), Label),
        control(C::PublishAsNew, ControlKind::CheckBox, QRect(6, 333, 140, 10), Visible | TabStop,
                QStringLiteral("新しい記事として投稿")),
        button(IdOk, 150, 343, 50, QStringLiteral("投稿"), DefButton),
        button(IdCancel, 204, 343, 50, QStringLiteral("キャンセル"), Button),
    };
    // Focus goes to the title edit instead of OK, so typing starts there.
    t.initialFocus = C::PublishTitle;
    return t;
}

DialogTemplate blogAccounts()
{
    DialogTemplate t = head(DialogTemplates::BlogAccounts, QStringLiteral("ブログのアカウント"), 220, 130,
                            QStringLiteral("ＭＳ Ｐゴシック"));
    namespace C = ControlIds;
    t.controls = {
        control(C::AccountList, ControlKind::ListBox, QRect(6, 6, 150, 118),
                Visible | TabStop | Border | VScroll),
        button(C::AccountAdd, 162, 6, 52, QStringLiteral("追加(&A)..."), Button),
        button(C::AccountEdit, 162, 24, 52, QStringLiteral("編集(&E)..."), Button),
        button(C::AccountRemove, 162, 42, 52, QStringLiteral("削除(&R)"), Button),
        button(IdOk, 162, 110, 52, QStringLiteral("閉じる"), DefButton),
    };
    // Focus starts on the account list.
    t.initialFocus = C::AccountList;
    return t;
}

DialogTemplate blogAccount()
{
    DialogTemplate t = head(DialogTemplates::BlogAccount, QStringLiteral("アカウント"), 250, 240,
                            QStringLiteral("ＭＳ Ｐゴシック"));
    namespace C = ControlIds;
    t.controls = {
        label(6, 9, 56, QStringLiteral("名前")),
        edit(C::AccountName, 64, 6, 180),
        label(6, 27, 56, QStringLiteral("種類")),
        control(C::AccountKind, ControlKind::DropDownList, QRect(64, 24, 180, 40), Visible | TabStop),
        control(C::AccountSiteLabel, ControlKind::Static, QRect(6, 45, 56, 8), Label,
                QStringLiteral("サイトのアドレス")),
        edit(C::AccountSite, 64, 42, 180),
        control(C::AccountUserLabel, ControlKind::Static, QRect(6, 63, 56, 8), Label,
                QStringLiteral("ユーザー名")),
        edit(C::AccountUser, 64, 60, 180),
        control(C::AccountPasswordLabel, ControlKind::Static, QRect(6, 81, 56, 8), Label,
                QStringLiteral("パスワード")),
        control(C::AccountPassword, ControlKind::Edit, QRect(64, 78, 180, 14), EditStyle | Password),
        control(C::AccountOwnerLabel, ControlKind::Static, QRect(6, 99, 56, 8), Label,
                QStringLiteral("ブログの持ち主")),
        edit(C::AccountOwner, 64, 96, 180),
        control(C::AccountAuthLabel, ControlKind::Static, QRect(6, 117, 56, 8), Label,
                QStringLiteral("認証")),
        control(C::AccountAuth, ControlKind::DropDownList, QRect(64, 114, 180, 40), Visible | TabStop),
        control(C::AccountNote, ControlKind::Static, QRect(6, 134, 238, 48), Label),
        button(C::AccountTest, 6, 186, 60, QStringLiteral("接続テスト"), Button),
        control(C::AccountTestResult, ControlKind::Static, QRect(70, 186, 174, 30), Label),
        button(IdOk, 140, 220, 50, QStringLiteral("OK"), DefButton),
        button(IdCancel, 194, 220, 50, QStringLiteral("キャンセル"), Button),
    };
    // Focus starts on the name edit.
    t.initialFocus = C::AccountName;
    return t;
}

DialogTemplate recentPosts()
{
    DialogTemplate t = head(DialogTemplates::RecentPosts, QStringLiteral("最近の記事を開く"), 280, 198,
                            QStringLiteral("ＭＳ Ｐゴシック"));
    namespace C = ControlIds;
    t.controls = {
        label(6, 9, 42, QStringLiteral("アカウント")),
        control(C::RecentAccount, ControlKind::DropDownList, QRect(50, 6, 224, 80),
                Visible | TabStop | VScroll),
        label(6, 27, 42, QStringLiteral("タイトル")),
        edit(C::RecentSearch, 50, 24, 170),
        button(C::RecentFind, 224, 24, 50, QStringLiteral("検索(&S)"), Button),
        control(C::RecentList, ControlKind::ListBox, QRect(6, 42, 268, 118),
                Visible | TabStop | Border | VScroll),
        control(C::RecentStatus, ControlKind::Static, QRect(6, 162, 268, 16), Label),
        button(C::RecentMore, 6, 180, 70, QStringLiteral("次のページ(&N)"), Button),
        button(IdOk, 170, 180, 50, QStringLiteral("開く"), DefButton),
        button(IdCancel, 224, 180, 50, QStringLiteral("キャンセル"), Button),
    };
    // Focus starts on the post list, so the arrow keys and Enter pick a post at once.
    t.initialFocus = C::RecentList;
    return t;
}

DialogTemplate proofreadSettings()
{
    DialogTemplate t = head(DialogTemplates::ProofreadSettings, QStringLiteral("校正の設定"), 300, 330,
                            QStringLiteral("ＭＳ Ｐゴシック"));
    namespace C = ControlIds;
    // The dictionary table's text holds three tab-separated fields.
    t.controls = {
        label(6, 4, 200, QStringLiteral("使う規則(&R):")),
        control(C::ProofreadRuleList, ControlKind::ListBox, QRect(6, 14, 288, 96),
                Visible | TabStop | Border | VScroll),
        // The rules' thresholds, one row each, as the rule table lists them.
        control(C::ProofreadThresholds, ControlKind::Static, QRect(6, 114, 288, 48), Label),
        control(C::ProofreadAnalyserNote, ControlKind::Static, QRect(6, 164, 288, 26), Label),
        label(6, 192, 288, QStringLiteral("用語集: 誤った表記を見つけ、正しい表記を示します(&D):")),
        control(C::ProofreadDictionary, ControlKind::Table, QRect(6, 202, 288, 86),
                Visible | TabStop | Border, QStringLiteral("誤った表記\t正しい表記\t注記")),
        button(C::ProofreadAddEntry, 6, 292, 56, QStringLiteral("行を追加(&A)"), Button),
        button(C::ProofreadRemoveEntry, 66, 292, 56, QStringLiteral("行を削除(&X)"), Button),
        button(C::ProofreadImport, 126, 292, 80, QStringLiteral("辞書を読み込む(&I)..."), Button),
        button(IdOk, 190, 312, 50, QStringLiteral("OK"), DefButton),
        button(IdCancel, 244, 312, 50, QStringLiteral("キャンセル"), Button),
    };
    // Focus starts on the rule list.
    t.initialFocus = C::ProofreadRuleList;
    return t;
}

// Returns value × numerator / denominator, rounded to the nearest integer. For example, mulDiv(1,
// 6, 4) gives 6 + 2 = 8, and 8 / 4 = 2 (1.5 rounded up), while mulDiv(-1, 6, 4) gives -6 - 2 = -8,
// and -8 / 4 = -2.
int mulDiv(int value, int numerator, int denominator)
{
    // The product is taken in long long so that a large value times a large numerator cannot
    // overflow int.
    const long long product = static_cast<long long>(value) * numerator;
    // Halves round away from zero.
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}
} // namespace

const DialogTemplate* dialogTemplate(int id)
{
    // The map is built once, on the first call, and lives for the rest of the run, so the returned
    // pointers stay valid.
    static const std::map<int, DialogTemplate> all = [] {
        std::map<int, DialogTemplate> m;
        // Each template is copied out of the initializer list, whose elements are const, so that
        // the copy can be moved into the map. If two templates share an ID, emplace keeps the
        // first.
        for (DialogTemplate t :
             {about(), picker(), words(), baseFormats(), userFormats(), options(), publish(), blogAccounts(),
              blogAccount(), recentPosts(), proofreadSettings()})
            m.emplace(t.id, std::move(t));
        return m;
    }();
    const auto it = all.find(id);
    // An unknown ID gives nullptr.
    return it == all.end() ? nullptr : &it->second;
}

// The right and bottom edges are scaled on their own instead of the width and height, so two
// controls that touch in units also touch in pixels. With baseX 7 and baseY 15, the title edit
// (50, 24, 204, 14) gives left 87.5 → 88 and right 444.5 → 445, a width of 357. It also gives top
// 45 and bottom 71.25 → 71, a height of 26.
QRect dialogUnitsToPixels(const QRect& units, int baseX, int baseY)
{
    const int left = mulDiv(units.x(), baseX, 4);
    const int top = mulDiv(units.y(), baseY, 8);
    const int right = mulDiv(units.x() + units.width(), baseX, 4);
    const int bottom = mulDiv(units.y() + units.height(), baseY, 8);
    return QRect(left, top, right - left, bottom - top);
}

// Keeps only the text before the first CR, LF, line separator or paragraph separator. Text without
// a break is returned whole, and text that starts with a break gives an empty string.
QString singleLineText(const QString& text)
{
    const auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n' || c == u'\u2028' || c == u'\u2029'; };
    // When no break is found, find_if returns cend, so the count equals the length.
    return text.first(std::find_if(text.cbegin(), text.cend(), isBreak) - text.cbegin());
}
