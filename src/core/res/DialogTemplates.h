#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

// Dialog templates: every dialog's caption, size, font and controls, in dialog units.
// Controls stand in creation order, which is also the tab order of those with TabStop.
namespace DialogTemplates {
inline constexpr int About = 100;
inline constexpr int SymbolPicker = 130;
inline constexpr int Words = 132;
inline constexpr int BaseFormats = 137;
inline constexpr int UserFormats = 138;
inline constexpr int Options = 141;
inline constexpr int Publish = 300;
inline constexpr int BlogAccounts = 301;
inline constexpr int BlogAccount = 302;
inline constexpr int RecentPosts = 303;
inline constexpr int ProofreadSettings = 304;

inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;
inline constexpr int NoId = -1; // a control nobody addresses (labels, the About icon)
} // namespace DialogTemplates

enum class ControlKind {
    PushButton,
    Static, // a label
    Icon,
    Edit, // single line
    DropDownList,
    CheckBox,
    RadioButton, // the radio buttons of one dialog form one group
    ListBox,
    Table,    // rows of editable cells under headings, the text's tab-separated parts
    DateTime, // a date and a time of day
};

namespace ControlStyle {
inline constexpr std::uint32_t Visible = 1u << 0;
inline constexpr std::uint32_t TabStop = 1u << 1;
inline constexpr std::uint32_t DefaultButton = 1u << 2;
inline constexpr std::uint32_t Border = 1u << 3;
inline constexpr std::uint32_t AutoHScroll = 1u << 4;
inline constexpr std::uint32_t Center = 1u << 5;
inline constexpr std::uint32_t Sunken = 1u << 6;
inline constexpr std::uint32_t VScroll = 1u << 7;
inline constexpr std::uint32_t Password = 1u << 8;    // an edit that shows no characters
inline constexpr std::uint32_t MultiSelect = 1u << 9; // a list box where several can be chosen
} // namespace ControlStyle

struct DialogControl {
    int id;
    ControlKind kind;
    QRect rect; // dialog units
    std::uint32_t style;
    QString text;
    int stringId = 0; // when set, the text comes from the string table instead

    bool has(std::uint32_t flag) const { return (style & flag) != 0; }
};

struct DialogTemplate {
    int id = 0;
    QString caption;
    int width = 0, height = 0; // dialog units
    QString fontFace;
    int fontPointSize = 9;
    std::vector<DialogControl> controls;
    int initialFocus = DialogTemplates::NoId;
};

// The template with this resource ID; nullptr for an unknown one.
const DialogTemplate* dialogTemplate(int id);

// Dialog units to pixels for a font whose average character is baseX wide and whose
// height is baseY, rounded as the platform's MulDiv does.
QRect dialogUnitsToPixels(const QRect& units, int baseX, int baseY);

// What a single-line edit keeps of a text put into it: what stands before the first line
// break (CR LF, LF, a lone CR, or a Unicode line or paragraph separator), as the platform's
// single-line edit keeps of a pasted text.
QString singleLineText(const QString& text);
