/*
 * Holds the editor's markup formats, phrase words, font and window preferences, and drives every
 * use of them from one walk over the fields. eachSetting pairs each field with its section, key
 * and static default, in the order the settings file is written; the constructor copies those
 * defaults in, load reads each value over them, save writes a copy carrying the pane's current
 * font, and settings() collects the same walk into a list. Transparency is snapped to a multiple
 * of ten between 10 and 90 after every load. insertedForm strips the backslashes that stored
 * format texts carry before any of them is inserted.
 */
#include "core/format/FormatTable.h"

#include "core/res/Strings.h"
#include "core/settings/ProfileStore.h"
#include "core/settings/SettingsKeys.h"
#include "core/settings/SettingsSession.h"

namespace {
// Word i here is the default for the key Keys::word(i), so the order must match the words array.
constexpr const char16_t* defaultWords[FormatTable::WordCount] = {
    u"(*^^*)", u"(o^^o)", u"(*_*)",  u"(-_-;)", u"(T_T)",
    u"(@_@)",  u"(^^ゞ",  u"(^_^)v", u"(^_^)d", u"(^^)/~ bye",
};

// Base formats 1..15: bold, italic, bold italic, underline, strike-through, text colour,
// background colour, size, left, centre, right, image, link, heading, quote.
struct BaseDefault {
    const char16_t* begin;
    const char16_t* end;
};
// Indexed by base format number minus one; a pair with both texts empty leaves that format
// inactive for isBaseActive. Each backslash before a quote disappears when insertedForm prepares
// the text for insertion.
constexpr BaseDefault defaultBase[FormatTable::BaseCount] = {
    {u"<B>", u"</B>"},
    {u"<I>", u"</I>"},
    {u"<B><I>", u"</I></B>"},
    {u"<U>", u"</U>"},
    {u"<S>", u"</S>"},
    {u"<FONT COLOR=\\\"red\\\">", u"</FONT>"},
    {u"", u""},
    {u"<FONT SIZE=\\\"4\\\">", u"</FONT>"},
    {u"<P LEFT>", u"</P>"},
    {u"<P CENTER>", u"</P>"},
    {u"<P RIGHT>", u"</P>"},
    {u"<img src=\\\"", u"\\\">"},
    {u"<a href=\\\"", u"\\\">こちら</a>"},
    {u"", u""},
    {u"", u""},
};

struct UserDefault {
    const char16_t* name;
    const char16_t* begin;
    const char16_t* end;
};
constexpr UserDefault defaultUser[FormatTable::UserCount] = {
    {u"太字", u"\\'\\'\\'", u"\\'\\'\\'"},
    {u"斜体", u"\\'\\'", u"\\'\\'"},
    {u"太字斜体", u"\\'\\'\\'\\'\\'", u"\\'\\'\\'\\'\\'"},
    {u"見出し１", u"= \\", u"\\ ="},
    {u"見出し２", u"== \\", u"\\ =="},
    {u"見出し３", u"=== \\", u"\\ ==="},
    {u"見出し４", u"==== \\", u"\\ ===="},
    {u"引用１", u"{{{", u"}}}"},
    {u"リンク", u"[http://", u"]"},
    {u"イメージ", u"[[img(http://", u")]]"},
};

// A text setting leaves `number` null, and that null is how every visitor chooses between the text
// and the number branch.
FormatTable::Setting text(int section, const QString& key, QString& field, const char16_t* byDefault)
{
    // The defaults are static data: a table's fields share them until they change.
    return {section, key, &field, nullptr, staticText(byDefault), 0};
}

// The number counterpart: `text` stays null, so visitors take their number branch and read
// `numberDefault`.
FormatTable::Setting number(int section, const QString& key, int& field, int byDefault)
{
    return {section, key, nullptr, &field, QString(), byDefault};
}

// Hands each setting of `t` to `visit`, in the order of the file. Tables are made and
// loaded often (every dialog, every start), so this builds no list.
template <typename Visit> void eachSetting(FormatTable& t, Visit&& visit)
{
    visit(number(Str::SectionOption, Keys::Transparency, t.transparency, FormatTable::DefaultTransparency));
    visit(text(Str::SectionOption, Keys::WebPage, t.webPage, u""));
    visit(text(Str::SectionFont, Keys::Face, t.face, u"ＭＳ ゴシック"));
    visit(number(Str::SectionFont, Keys::Size, t.size, 14));
    for (int i = 0; i < FormatTable::WordCount; ++i)
        visit(text(Str::SectionUserWord, Keys::word(i), t.words[i], defaultWords[i]));
    // Each base format has two keys, begin and end, told apart by the flag; each user format below
    // has three, told apart by the letter.
    for (int n = 1; n <= FormatTable::BaseCount; ++n) {
        FormatTable::Pair& b = t.base[n - 1];
        visit(text(Str::SectionFormat, Keys::base(n, false), b.begin, defaultBase[n - 1].begin));
        visit(text(Str::SectionFormat, Keys::base(n, true), b.end, defaultBase[n - 1].end));
    }
    for (int n = 1; n <= FormatTable::UserCount; ++n) {
        FormatTable::UserFormat& u = t.user[n - 1];
        const UserDefault& d = defaultUser[n - 1];
        visit(text(Str::SectionFormat, Keys::user(n, u'n'), u.name, d.name));
        visit(text(Str::SectionFormat, Keys::user(n, u'b'), u.begin, d.begin));
        visit(text(Str::SectionFormat, Keys::user(n, u'e'), u.end, d.end));
    }
}
} // namespace

std::vector<FormatTable::Setting> FormatTable::settings()
{
    std::vector<Setting> rows;
    // The count matches eachSetting exactly: four single settings (transparency, web page, face,
    // size), one per word, two per base format and three per user format, so the vector never
    // reallocates.
    rows.reserve(4 + WordCount + 2 * BaseCount + 3 * UserCount);
    eachSetting(*this, [&](Setting s) { rows.push_back(std::move(s)); });
    return rows;
}

FormatTable::FormatTable()
{
    // Exactly one of `text` or `number` is set on each setting, so this branch always picks the
    // field's own type.
    eachSetting(*this, [](const Setting& s) {
        if (s.text)
            *s.text = s.textDefault;
        else
            *s.number = s.numberDefault;
    });
}

int FormatTable::normaliseTransparency(int value)
{
    if (value < 10)
        value = 10;
    if (value > 90)
        value = 90;
    // Integer division rounds down to a multiple of ten after clamping: 47 gives 40, 95 is clamped
    // to 90, and 5 is raised to 10.
    return value / 10 * 10;
}

void FormatTable::load(SettingsSession& settings)
{
    // Settings arrive grouped by section in eachSetting's order, so the section name is looked up
    // again only when the ID changes.
    int sectionId = -1;
    QString section;
    eachSetting(*this, [&](const Setting& s) {
        if (s.section != sectionId)
            section = Keys::section(sectionId = s.section);
        if (s.text)
            *s.text = settings.readString(section, s.key, s.textDefault);
        else
            *s.number = settings.readInt(section, s.key, s.numberDefault);
    });
    // A value edited in the file by hand, such as 47 or 120, becomes 40 or 90 here.
    transparency = normaliseTransparency(transparency);
}

void FormatTable::save(SettingsSession& settings, const QString& currentFace, int currentSize) const
{
    // Writes a copy so this function stays const and the table keeps its own face and size; only
    // the pane's current font goes to the file.
    FormatTable written = *this;
    written.face = currentFace;
    written.size = currentSize;
    // The batch lives until the function returns, spanning every write below.
    ProfileStore::Batch batch(settings.store());
    eachSetting(written, [&](const Setting& s) {
        const QString section = Keys::section(s.section);
        if (s.text)
            settings.writeString(section, s.key, *s.text);
        else
            settings.writeInt(section, s.key, *s.number);
    });
}

bool FormatTable::isBaseActive(int number) const
{
    const Pair& p = baseFormat(number);
    // Either text alone is enough; a format with both texts empty would insert nothing.
    return !p.begin.isEmpty() || !p.end.isEmpty();
}

bool FormatTable::isUserActive(int number) const
{
    const UserFormat& u = userFormat(number);
    return !u.begin.isEmpty() || !u.end.isEmpty();
}

QString insertedForm(QString stored)
{
    // A stored `<FONT COLOR=\"red\">` becomes `<FONT COLOR="red">` and `\'\'\'` becomes `'''`;
    // since every backslash goes, a format text cannot insert one.
    stored.remove(u'\\');
    return stored;
}
