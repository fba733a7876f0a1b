/*
 * Remembers what each read returned, keyed by case-folded section and key, and compares each later
 * write with it so that only values changed in this run reach the store; a successful write
 * becomes the remembered value.
 */
#include "core/settings/SettingsSession.h"

#include "core/settings/ProfileStore.h"

QString SettingsSession::nameOf(const QString& section, const QString& key)
{
    // No name read from a line holds a line break.
    return section.trimmed().toCaseFolded() + u'\n' + key.trimmed().toCaseFolded();
}

QString SettingsSession::readString(const QString& section, const QString& key, const QString& defaultValue)
{
    QString value = profile.readString(section, key, defaultValue);
    // try_emplace keeps the first value read under a name, so a later read of the same key leaves
    // the value compared against unchanged.
    readValues.try_emplace(nameOf(section, key), value);
    return value;
}

int SettingsSession::readInt(const QString& section, const QString& key, int defaultValue)
{
    const int value = profile.readInt(section, key, defaultValue);
    readValues.try_emplace(nameOf(section, key), QString::number(value));
    return value;
}

bool SettingsSession::writeString(const QString& section, const QString& key, const QString& value,
                                  IfMissing ifMissing)
{
    const auto read = readValues.find(nameOf(section, key));
    const bool changed = read == readValues.end() || read->second != value;
    // The file is asked only for an unchanged value under IfMissing::Write, where a missing key
    // still gets written.
    if (!changed && (ifMissing == IfMissing::Leave || profile.contains(section, key)))
        return true;
    const bool written = profile.writeString(section, key, value);
    if (written) {
        if (read == readValues.end())
            readValues.emplace(nameOf(section, key), value);
        else
            read->second = value;
    }
    return written;
}

bool SettingsSession::writeInt(const QString& section, const QString& key, int value, IfMissing ifMissing)
{
    return writeString(section, key, QString::number(value), ifMissing);
}
