/*
 * Builds dialogs from templates and keeps single-line edits free of line breaks. TemplateDialog's
 * constructor turns each template control into a widget with createControl, sizes it from dialog
 * units using base units measured from the dialog font, and records it by id. Bound text fields
 * are written into the controls on first show and read back in accept. The dialog filters the
 * events of itself and of every control, routing each key press once to preTranslateKey and left
 * clicks on link labels to their callbacks. keepOnOneLine watches an edit's textChanged and cuts
 * any insertion at its line break while keeping the text around it.
 */
#include "shell/dialogs/DialogBuilder.h"

#include "core/res/Strings.h"
#include "shell/framework/Fonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

namespace {
// An unknown id yields a static empty template, so the dialog is built with no controls; being
// static, it outlives the reference that TemplateDialog keeps in data.
const DialogTemplate& templateOrEmpty(int id)
{
    static const DialogTemplate empty;
    const DialogTemplate* t = dialogTemplate(id);
    return t ? *t : empty;
}

QFont templateFont(const DialogTemplate& t)
{
    QFont font(installedFamily(t.fontFace));
    font.setPointSize(t.fontPointSize);
    return font;
}

// The platform's base units: the font's height, and the average width of the Latin
// letters rounded to the nearest pixel.
QSize baseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Example: 52 letters 390 pixels wide give 390/26 = 15, twice the average of 7.5, and (15+1)/2
    // = 8 rounds that to the nearest pixel.
    return QSize((letters / 26 + 1) / 2, metrics.height());
}

QWidget* createControl(const DialogControl& c, QWidget* parent)
{
    // A nonzero string id takes the text from the resources; otherwise the template's literal text
    // is used.
    const QString text = c.stringId ? resString(c.stringId) : c.text;
    switch (c.kind) {
    case ControlKind::PushButton: {
        auto* b = new QPushButton(text, parent);
        b->setDefault(c.has(ControlStyle::DefaultButton));
        return b;
    }
    case ControlKind::Static: {
        auto* l = new QLabel(text, parent);
        // Plain text, so markup in a resource string shows exactly as written.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignTop | (c.has(ControlStyle::Center) ? Qt::AlignHCenter : Qt::AlignLeft));
        if (c.has(ControlStyle::Sunken))
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return l;
    }
    case ControlKind::Icon: {
        auto* l = new QLabel(parent);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    }
    case ControlKind::Edit: {
        auto* e = new QLineEdit(text, parent);
        e->setFrame(c.has(ControlStyle::Border));
        if (c.has(ControlStyle::Password))
            e->setEchoMode(QLineEdit::Password);
        // The edit never takes a line break, however text arrives.
        keepOnOneLine(e);
        return e;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(text, parent);
    case ControlKind::RadioButton:
        return new QRadioButton(text, parent);
    case ControlKind::ListBox: {
        auto* list = new QListWidget(parent);
        list->setSelectionMode(c.has(ControlStyle::MultiSelect) ? QAbstractItemView::MultiSelection
                                                                : QAbstractItemView::SingleSelection);
        if (!c.has(ControlStyle::Border))
            list->setFrameShape(QFrame::NoFrame);
        return list;
    }
    case ControlKind::DropDownList: {
        auto* box = new QComboBox(parent);
        box->setEditable(false);
        return box;
    }
    case ControlKind::DateTime: {
        auto* edit = new QDateTimeEdit(parent);
        edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd HH:mm"));
        edit->setCalendarPopup(true);
        return edit;
    }
    }
    return nullptr;
}
} // namespace

void keepOnOneLine(QLineEdit* edit)
{
    // The text before the change, which never holds a line break.
    auto before = std::make_shared<QString>(singleLineText(edit->text()));
    // Text already in the edit is cut to a single line at once.
    if (*before != edit->text())
        edit->setText(*before);
    // before is shared across the handler's calls and holds the last accepted text.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, before](const QString& text) {
        // Equal sizes mean singleLineText removed nothing, so the text is accepted as it is.
        if (singleLineText(text).size() == text.size()) {
            *before = text;
            return;
        }
        // The insertion ends at the cursor; what follows it is the old text's end, and what
        // precedes the insertion is the part both texts begin with.
        const qsizetype end = edit->cursorPosition();
        // tail counts the characters after the cursor, which are the old text's end.
        const qsizetype tail = text.size() - end;
        // The common start may not reach past the cursor or into that tail; when before is shorter
        // than tail, the limit is clamped at 0.
        const qsizetype limit = std::max<qsizetype>(0, std::min(end, before->size() - tail));
        qsizetype start = 0;
        while (start < limit && text[start] == before->at(start))
            ++start;
        const QString kept = singleLineText(text.mid(start, end - start));
        // Example: with before "abcd" and the cursor after "ab", pasting "X\nY" gives text
        // "abX\nYcd", end 5, tail 2, limit 2, start 2, kept "X" and line "abXcd".
        const QString line = singleLineText(text.first(start) + kept + text.last(tail));
        *before = line;
        // setText fires textChanged again; the new line has no break, so that call only stores it.
        edit->setText(line);
        // The cursor goes right after what was kept, 3 in the example above, bounded by the line's
        // length.
        edit->setCursorPosition(int(std::min(start + kept.size(), line.size())));
    });
}

TemplateDialog::TemplateDialog(int templateId, QWidget* parent, const QFont* font)
    : QDialog(parent), data(templateOrEmpty(templateId))
{
    // A given font replaces the template's; the base units, and so every size, follow it.
    const QFont dialogFont = font ? *font : templateFont(data);
    setFont(dialogFont);
    base = baseUnitsOf(dialogFont);
    setWindowTitle(data.caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The dialog cannot be resized; its size is the template's size in dialog units.
    setFixedSize(
        dialogUnitsToPixels(QRect(0, 0, data.width, data.height), base.width(), base.height()).size());

    QWidget* previousStop = nullptr;
    for (const DialogControl& c : data.controls) {
        QWidget* w = createControl(c, this);
        QRect r = dialogUnitsToPixels(c.rect, base.width(), base.height());
        // A drop-down list's height is its dropped-down height; closed, it is as high as
        // its font needs.
        if (c.kind == ControlKind::DropDownList)
            r.setHeight(w->sizeHint().height());
        w->setGeometry(r);
        // Controls without the Visible style are created hidden, so code can show them later.
        w->setVisible(c.has(ControlStyle::Visible));
        // Tab stops are chained in template order; a push button that is not a tab stop can still
        // take focus by click.
        if (c.has(ControlStyle::TabStop)) {
            w->setFocusPolicy(Qt::StrongFocus);
            if (previousStop)
                QWidget::setTabOrder(previousStop, w);
            previousStop = w;
        } else if (c.kind == ControlKind::PushButton) {
            w->setFocusPolicy(Qt::ClickFocus);
        }
        // Only the first icon control receives setIcon's picture.
        if (c.kind == ControlKind::Icon && !iconControl)
            iconControl = w;
        // OK and Cancel close through accept and reject, so a subclass's accept override runs on
        // OK.
        if (c.kind == ControlKind::PushButton &&
            (c.id == DialogTemplates::IdOk || c.id == DialogTemplates::IdCancel)) {
            auto* b = static_cast<QPushButton*>(w);
            if (c.id == DialogTemplates::IdOk)
                connect(b, &QPushButton::clicked, this, &TemplateDialog::accept);
            else
                connect(b, &QPushButton::clicked, this, &TemplateDialog::reject);
        }
        // emplace keeps the first widget when two controls share an id.
        if (c.id != DialogTemplates::NoId)
            byId.emplace(c.id, w);
        // Filtering every control as well as the dialog sends all key presses and link clicks
        // through eventFilter.
        w->installEventFilter(this);
    }
    installEventFilter(this);
}

QWidget* TemplateDialog::control(int id) const
{
    // An unknown id yields nullptr; setControlText then does nothing and controlText returns
    // empty.
    const auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
}

void TemplateDialog::setControlText(int id, const QString& text)
{
    QWidget* w = control(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
        // A text put into an edit shows from its beginning.
        e->setCursorPosition(0);
    } else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* b = qobject_cast<QPushButton*>(w))
        b->setText(text);
}

QString TemplateDialog::controlText(int id) const
{
    QWidget* w = control(id);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QPushButton*>(w))
        return b->text();
    return {};
}

void TemplateDialog::makeLink(int id, std::function<void()> onClick, const QFont* font)
{
    // A control that is not a label is left unchanged.
    auto* l = controlAs<QLabel>(id);
    if (!l)
        return;
    QFont linkFont = font ? *font : l->font();
    linkFont.setUnderline(true);
    l->setFont(linkFont);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    l->setPalette(palette);
    l->setCursor(Qt::PointingHandCursor);
    // Calling again for the same label replaces its callback.
    links[l] = std::move(onClick);
}

void TemplateDialog::setIcon(const QIcon& icon)
{
    // With no icon control, or one that is not a label, nothing is shown.
    if (auto* l = qobject_cast<QLabel*>(iconControl))
        l->setPixmap(icon.pixmap(32, 32));
}

void TemplateDialog::bindText(int id, QString& field)
{
    // Otherwise OK would quietly write "" into the field.
    QWidget* w = control(id);
    if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QLabel*>(w) && !qobject_cast<QPushButton*>(w))
        qFatal("dialog %d has no text control %d to bind a field to", data.id, id);
    // The field is kept by address, so it must outlive the dialog; binding the same id again
    // replaces the earlier field.
    textFields[id] = &field;
}

void TemplateDialog::writeFields()
{
    for (const auto& [id, field] : textFields)
        setControlText(id, *field);
}

void TemplateDialog::readFields()
{
    for (const auto& [id, field] : textFields)
        *field = controlText(id);
}

void TemplateDialog::accept()
{
    // Fields are read before the dialog closes, so they hold the edited text when exec returns.
    readFields();
    QDialog::accept();
}

bool TemplateDialog::preTranslateKey(QKeyEvent*)
{
    return false;
}

void TemplateDialog::showEvent(QShowEvent* event)
{
    // Only the first show writes the fields and runs initDialog; later shows keep what the
    // controls already hold.
    if (!initialised) {
        initialised = true;
        writeFields();
        initDialog();
        // When the template names an initial focus control that exists, it gets focus after
        // initDialog.
        if (QWidget* w = control(data.initialFocus))
            w->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}

bool TemplateDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // A key a control ignores travels on to the dialog: look at each key once.
        auto* key = static_cast<QKeyEvent*>(event);
        const KeySeen seen{key, key->timestamp(), key->key()};
        // The same event reaching the dialog after a control ignored it matches lastKey and is
        // skipped once, then lastKey is cleared.
        if (watched == this && seen == lastKey) {
            lastKey = {};
        } else {
            // A key seen at a control is remembered; a key arriving directly at the dialog leaves
            // nothing remembered.
            lastKey = watched == this ? KeySeen{} : seen;
            if (preTranslateKey(key))
                return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A left-button release on a link label runs its callback, and the event still goes on to
        // the dialog's own handling.
        const auto it = links.find(static_cast<QWidget*>(watched));
        if (it != links.end() && it->second)
            it->second();
    }
    return QDialog::eventFilter(watched, event);
}
