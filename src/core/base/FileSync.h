#pragma once

#include <QString>

// Makes the last rename into `path`'s folder survive a power cut: a rename lives in the
// folder, which the file's own fsync does not reach. False only when the disk reported an
// error; a file system that cannot sync folders counts as done.
bool syncFolderOf(const QString& path);
