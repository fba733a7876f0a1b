/*
 * Shows the about dialog. The constructor binds three template controls to the text members, and
 * initDialog fills them with the program title, the version and the maker's address, the latter
 * turned into a link. A click on that link passes the full stored address to the callback given at
 * construction.
 */
#include "shell/app/CAboutDlg.h"

#include "core/res/ControlIds.h"
#include "core/res/Strings.h"
#include "shell/framework/Fonts.h"

#include <QFileInfo>
#include <QIcon>
#include <QLabel>

CAboutDlg::CAboutDlg(const QString& makerAddress, std::function<void(const QString&)> openPage,
                     QWidget* parent)
    : TemplateDialog(DialogTemplates::About, parent), address(makerAddress), open(std::move(openPage))
{
    bindText(ControlIds::AboutLink, linkText);
    bindText(ControlIds::AboutVersion, versionText);
    bindText(ControlIds::AboutTitle, titleText);
    setIcon(QIcon(QStringLiteral(":/icons/kumorial.svg")));
}

void CAboutDlg::initDialog()
{
    linkFont = QFont(installedFamily(QStringLiteral("ＭＳ Ｐゴシック")));
    linkFont.setPixelSize(12);
    makeLink(
        ControlIds::AboutLink, [this] { OpenMakerPage(); }, &linkFont);
    // A local page is shown by its file name: the full path does not fit the box.
    linkText = QFileInfo(address).isAbsolute() ? QFileInfo(address).fileName() : address;
    setControlText(ControlIds::AboutLink, linkText);
    // The tooltip keeps the full address that the shortened link text hides.
    linkControl()->setToolTip(address);
    titleText = resString(Str::AppTitle);
    setControlText(ControlIds::AboutTitle, titleText);
    versionText = resString(Str::Version);
    setControlText(ControlIds::AboutVersion, versionText);
    setWindowTitle(resString(Str::AboutCaption));
}

QLabel* CAboutDlg::linkControl() const
{
    return controlAs<QLabel>(ControlIds::AboutLink);
}

void CAboutDlg::OpenMakerPage()
{
    // With no callback a click does nothing.
    if (open)
        open(address);
}
