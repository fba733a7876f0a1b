#pragma once

#include <QDockWidget>

class Proofreader;
class QTreeWidget;

// The list of findings: line, message and the text around each. Choosing one selects it
// in the pane.
class FindingsDock : public QDockWidget {
    Q_OBJECT
public:
    FindingsDock(Proofreader& proofreader, QWidget* parent = nullptr);

    QTreeWidget* list() const { return rows; }
    // The rows as the list shows them, the chosen one marked with "> ".
    QStringList rowTexts() const;

private:
    void refill();
    void choose(int row);
    void dump() const;

    Proofreader& proofreader;
    QTreeWidget* rows;
    // Where the rows are written each time they change, for the end-to-end tests; empty
    // when nobody asked.
    QString dumpPath;
};
