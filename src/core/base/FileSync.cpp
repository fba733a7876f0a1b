/*
 * Fsyncs the folder holding the path's resolved target, retrying while interrupted, and also
 * reports success when the file system refuses to sync folders.
 */
#include "core/base/FileSync.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool syncFolderOf(const QString& path)
{
    // A link's rename happened in its target's folder.
    const QFileInfo info(path);
    const QString file = info.canonicalFilePath();
    // An empty canonical path means the path does not resolve, so the folder of the path as given
    // is used.
    const QByteArray folder =
        QFile::encodeName(file.isEmpty() ? info.absolutePath() : QFileInfo(file).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int result = ::fsync(fd);
    while (result != 0 && errno == EINTR)
        result = ::fsync(fd);
    const bool unsupported = result != 0 && (errno == EINVAL || errno == ENOTSUP || errno == EROFS);
    ::close(fd);
    return result == 0 || unsupported;
}
