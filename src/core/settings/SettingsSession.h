#pragma once

#include <QString>
#include <map>

class ProfileStore;

// The settings one part of the program reads at start and writes back later, usually at
// exit. Several running copies share one settings file, and it may be edited by hand while
// they run: a key is written only when this run changed its value since it read it, so
// that an exit never undoes what another copy or a hand edit wrote in the meantime.
//
// Read every key through the session before writing it: a key written without having been
// read counts as changed. A value compares as read, after the store's reading rules, with
// the default standing for a missing key; after a write, the written value is what was read.
class SettingsSession {
public:
    // What a write does with an unchanged value whose key the file lacks.
    enum class IfMissing {
        // Write it: the program's own settings, which every file holds after the first exit.
        Write,
        // Leave the file without it: the settings of sections a file holds only once they
        // were set, so that files of those who never set them stay as they are.
        Leave,
    };

    explicit SettingsSession(ProfileStore& store) : profile(store) {}
    ProfileStore& store() const { return profile; }

    QString readString(const QString& section, const QString& key, const QString& defaultValue);
    int readInt(const QString& section, const QString& key, int defaultValue);

    // Writes `value` when it differs from what this session read under the key, or when
    // the file lacks the key and `ifMissing` says so. False only when a write failed.
    bool writeString(const QString& section, const QString& key, const QString& value,
                     IfMissing ifMissing = IfMissing::Write);
    bool writeInt(const QString& section, const QString& key, int value,
                  IfMissing ifMissing = IfMissing::Write);

private:
    static QString nameOf(const QString& section, const QString& key);

    ProfileStore& profile;
    // By section and key as the store matches them: trimmed and case-folded.
    std::map<QString, QString> readValues;
};
