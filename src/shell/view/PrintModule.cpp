/*
 * Prints the pane's text from the print module's entry point. kumorial_run_print_command picks one
 * of three paths for the command: the print dialog, printing at once, or the preview dialog. All
 * three build one QPrinter on the stack and render through printPaneText, and any other command
 * does nothing.
 */
#include "shell/framework/ModuleEntries.h"

#include "shell/framework/QtEditPane.h"
#include "shell/view/ViewPrinting.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

void printPaneText(const QString& text, const QFont& font, QPrinter& printer)
{
    QString plain = text;
    // CRLF pairs are folded first, so only carriage returns standing alone reach the next step;
    // "a\r\nb\rc" becomes "a\nb", the marker, then "c".
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', QChar(PaneWidget::LoneCrMarker));
    QTextDocument document;
    document.setDefaultFont(font);
    document.setPlainText(plain);
    document.print(&printer);
}

extern "C" void kumorial_run_print_command(Cmd::Id command, const QString& text, const QFont& font,
                                           QWidget* window)
{
    QPrinter printer;
    if (command == Cmd::FilePrint) {
        QPrintDialog dialog(&printer, window);
        if (dialog.exec() == QDialog::Accepted)
            printPaneText(text, font, printer);
    } else if (command == Cmd::FilePrintDirect) {
        printPaneText(text, font, printer);
    } else if (command == Cmd::FilePrintPreview) {
        QPrintPreviewDialog dialog(&printer, window);
        // The preview asks for its pages again whenever its settings change. The lambda holds
        // references to this function's arguments, and exec() below does not return until the
        // dialog has closed.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&](QPrinter* target) { printPaneText(text, font, *target); });
        dialog.exec();
    }
}
