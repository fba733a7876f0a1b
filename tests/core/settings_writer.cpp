// A copy of the program saving its settings, for the tests of two copies saving at once.
//   settings_writer PATH PREFIX COUNT   writes the keys PREFIX0 … PREFIX<COUNT-1> of the
//                                       section Keys, one batch each
//   settings_writer PATH --die-in-batch starts a batch and ends without finishing it, as a
//                                       copy killed while it saves
#include "core/settings/ProfileStore.h"

#include <QCoreApplication>
#include <QString>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[2] == QStringLiteral("--die-in-batch")) {
        ProfileStore store(args[1]);
        ProfileStore::Batch batch(store);
        store.writeInt(QStringLiteral("Keys"), QStringLiteral("never"), 1);
        std::_Exit(3);
    }
    bool ok = false;
    const int count = args.size() == 4 ? args[3].toInt(&ok) : 0;
    if (!ok)
        return 2;
    ProfileStore store(args[1]);
    for (int i = 0; i < count; ++i) {
        ProfileStore::Batch batch(store);
        store.writeInt(QStringLiteral("Keys"), args[2] + QString::number(i), i);
    }
    return 0;
}
