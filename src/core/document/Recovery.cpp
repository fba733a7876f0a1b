/*
 * Keeps a recovery copy of the unsaved document on disk and offers copies left behind by earlier
 * runs. RecoveryCopy turns a copy into a versioned header of percent-encoded fields, a body length
 * and a SHA-256 of the UTF-8 body, and parses it back with a status. RecoveryStore gives each
 * running instance its own slot file, guarded by a lock file held for the program's lifetime, and
 * examines slots whose owners are gone. RecoverySchedule decides when a burst of edits is due;
 * RecoveryWriter writes or removes the copy on one background thread, keeping only the latest job
 * waiting and reporting write results by ticket. DocumentRecovery ties these to FileCommands and
 * the pane: changed feeds the schedule, tick collects results and submits a copy, settled and
 * finish remove it, and restore puts a copy back.
 */
#include "core/document/Recovery.h"
#include "core/base/TextCut.h"

#include "core/base/EditPane.h"
#include "core/base/Prompts.h"
#include "core/document/FileCommands.h"
#include "core/document/TextCodec.h"
#include "core/res/Strings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace {
const QByteArray Magic = QByteArrayLiteral("Kumorial recovery ");
// When no blank line appears within this many bytes, the file is no longer taken for a header that
// was cut short.
constexpr qsizetype MaxHeaderSize = 64 * 1024;

QByteArray field(const char* key, const QString& value)
{
    // toPercentEncoding escapes everything except letters, digits and -._~, so a value never
    // contains a raw '\n' or '=' and each field stays on one line that decode can split at its
    // first '='.
    return QByteArray(key) + '=' + value.toUtf8().toPercentEncoding() + '\n';
}

QString timeText(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    // Converting to a fixed offset makes ISODate write that offset, so the text names the same
    // instant wherever it is read; an invalid time becomes an empty value, which decode accepts.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}
} // namespace

QByteArray RecoveryCopy::encode() const
{
    const QByteArray body = text.toUtf8();
    QByteArray out = Magic + QByteArray::number(FormatVersion) + '\n';
    out += field("name", name);
    out += field("encoding", encoding);
    out += field("time", timeText(time));
    // "post" and "ignored" are written only when non-empty; decode reads a missing field as empty.
    if (!post.isEmpty())
        out += field("post", post);
    if (!ignoredPlaces.isEmpty())
        out += field("ignored", ignoredPlaces.join(u'\n'));
    // The length counts UTF-8 bytes, so a body of the single character あ gives length=3.
    out += "length=" + QByteArray::number(body.size()) + '\n';
    out += "sha256=" + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n';
    // The blank line ends the header; decode finds it as the first "\n\n", which percent-encoding
    // keeps out of the field values.
    out += '\n';
    out += body;
    return out;
}

ParsedRecoveryCopy RecoveryCopy::decode(QByteArrayView bytes)
{
    ParsedRecoveryCopy result;
    const qsizetype firstBreak = bytes.indexOf('\n');
    if (firstBreak < 0) {
        // A file cut inside its first line still shows how it began.
        const bool cut = Magic.startsWith(bytes) || bytes.startsWith(Magic);
        result.status = cut ? Status::Truncated : Status::Junk;
        return result;
    }
    const QByteArrayView first = bytes.first(firstBreak);
    // Every early return like this one leaves the result without a copy.
    if (!first.startsWith(Magic))
        return result;
    bool ok = false;
    // The rest of the first line after the magic text must parse as an integer of at least 1.
    const int version = first.sliced(Magic.size()).toInt(&ok);
    if (!ok || version < 1)
        return result;
    // A newer format gets its own status rather than being treated as damaged.
    if (version > FormatVersion) {
        result.status = Status::NewerFormat;
        return result;
    }

    const qsizetype headerEnd = bytes.indexOf("\n\n");
    if (headerEnd < 0) {
        // Without the blank line, a short file may be a header that was cut off; past
        // MaxHeaderSize it is treated as junk.
        result.status = bytes.size() > MaxHeaderSize ? Status::Junk : Status::Truncated;
        return result;
    }
    QHash<QByteArray, QByteArray> fields;
    for (const QByteArray& line :
         bytes.sliced(firstBreak + 1, headerEnd - firstBreak - 1).toByteArray().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // A line without '=' or with an empty key rejects the whole copy; a repeated key keeps its
        // last value, because insert replaces it.
        if (eq <= 0)
            return result;
        fields.insert(line.left(eq), QByteArray::fromPercentEncoding(line.mid(eq + 1)));
    }
    const QByteArray hash = fields.value("sha256");
    const qint64 length = fields.value("length").toLongLong(&ok);
    // "name" may be missing, but "encoding" and "time" must be present (time may be empty), and
    // sha256 must be exactly 64 hex characters.
    if (!ok || length < 0 || hash.size() != 64 || !fields.contains("encoding") || !fields.contains("time"))
        return result;

    const QByteArrayView body = bytes.sliced(headerEnd + 2);
    // A body shorter than its stated length is a cut copy; one that is longer, or whose lowercase
    // hex hash differs from the stored one, is rejected.
    if (body.size() < length) {
        result.status = Status::Truncated;
        return result;
    }
    if (body.size() > length || QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() != hash)
        return result;

    RecoveryCopy copy;
    copy.text = QString::fromUtf8(body);
    copy.name = QString::fromUtf8(fields.value("name"));
    copy.encoding = QString::fromUtf8(fields.value("encoding"));
    copy.post = QString::fromUtf8(fields.value("post"));
    copy.ignoredPlaces = QString::fromUtf8(fields.value("ignored")).split(u'\n', Qt::SkipEmptyParts);
    const QByteArray time = fields.value("time");
    if (!time.isEmpty()) {
        copy.time = QDateTime::fromString(QString::fromLatin1(time), Qt::ISODate);
        // A time that is non-empty but does not parse rejects the copy; an empty one leaves
        // copy.time invalid.
        if (!copy.time.isValid())
            return result;
    }
    result.status = Status::Read;
    result.copy = std::move(copy);
    return result;
}

RecoveryStore::RecoveryStore(QString f) : folder(std::move(f)) {}

RecoveryStore::~RecoveryStore() = default;

QString RecoveryStore::slotFile(int index, const QString& suffix) const
{
    QString name = QStringLiteral("Kumorial.recovery");
    // Index 0 gives Kumorial.recovery, and index 2 with ".lock" gives Kumorial.recovery.2.lock.
    if (index > 0)
        name += u'.' + QString::number(index);
    return QDir(folder).filePath(name + suffix);
}

namespace {
bool isThere(const QString& path)
{
    const QFileInfo info(path);
    // exists follows symbolic links, so isSymLink is needed to count a link whose target is gone.
    return info.exists() || info.isSymLink();
}

// Unsaved text is for its owner's eyes only, also in a file an older run left readable.
void makeOwnerOnly(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // lstat does not follow links, so only a regular file at the path itself is changed, and only
    // when its permission bits are not already owner read/write.
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != 0600)
        ::chmod(name.constData(), 0600);
}

// Unlike QFile::rename, replaces a file already at `to`.
bool moveOver(const QString& from, const QString& to)
{
    // POSIX rename replaces an existing target in a single step.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}
} // namespace

std::unique_ptr<QLockFile> RecoveryStore::slotLock(int index) const
{
    auto lockFile = std::make_unique<QLockFile>(slotFile(index, QStringLiteral(".lock")));
    // The lock lives as long as the program: only a dead owner makes it stale.
    lockFile->setStaleLockTime(0);
    return lockFile;
}

std::unique_ptr<QLockFile> RecoveryStore::lockSlot(int index) const
{
    std::unique_ptr<QLockFile> attempt = slotLock(index);
    // tryLock(0) does not wait: the result is null when another living process holds the slot.
    return attempt->tryLock(0) ? std::move(attempt) : nullptr;
}

bool RecoveryStore::open()
{
    if (isOpen())
        return true;
    // Slots are tried from 0 upward; the first free one becomes this run's, and its lock stays in
    // `lock`, so a second instance takes the next slot.
    for (int candidate = 0; candidate < SlotCount; ++candidate) {
        std::unique_ptr<QLockFile> attempt = slotLock(candidate);
        if (attempt->tryLock(0)) {
            slot = candidate;
            lock = std::move(attempt);
            return true;
        }
        // A folder we cannot write gives the same answer for every slot.
        if (attempt->error() != QLockFile::LockFailedError)
            break;
    }
    return false;
}

void RecoveryStore::setAside(int index, Prompts& prompts)
{
    const QString copy = slotFile(index, QString());
    const QString bad = slotFile(index, QStringLiteral(".bad"));
    // An older .bad file is removed first so the rename can succeed; only one set-aside copy per
    // slot is kept.
    QFile::remove(bad);
    const bool moved = QFile::rename(copy, bad);
    if (moved)
        makeOwnerOnly(bad);
    // The message names the .bad file, or the original path when the move failed.
    prompts.messageBox(resString(Str::RecoverySetAside).arg(QDir::toNativeSeparators(moved ? bad : copy)),
                       Prompts::Buttons::Ok);
}

std::optional<RecoveryCopy> RecoveryStore::offerCopy(int index, Prompts& prompts)
{
    const QString path = slotFile(index, QString());
    const QFileInfo info(path);
    if (!isThere(path))
        return {};

    ParsedRecoveryCopy parsed;
    // Only a regular file is read, so that a FIFO or a device put there cannot hang us.
    QFile file(path);
    // Only a file that passes all three checks is parsed.
    if (TextCodec::FileCanBeRead(path) && info.size() <= MaxFileSize && file.open(QIODevice::ReadOnly))
        parsed = RecoveryCopy::decode(file.read(MaxFileSize + 1));
    file.close();
    // Every status other than Read, including Truncated and NewerFormat, moves the file aside, so
    // it is not offered again.
    if (parsed.status != RecoveryCopy::Status::Read) {
        setAside(index, prompts);
        return {};
    }

    const RecoveryCopy& copy = *parsed.copy;
    const QString time = copy.time.isValid()
                             ? copy.time.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"))
                             : QString();
    const QFileInfo named(copy.name);
    // An older run kept a name as typed; its folder is not known.
    const QString question =
        copy.name.isEmpty() ? resString(Str::RecoveryQuestion).arg(resString(Str::Untitled), time)
        : named.isRelative()
            ? resString(Str::RecoveryQuestion).arg(FileCommands::displayName(copy.name), time)
            : resString(Str::RecoveryNamed)
                  .arg(FileCommands::displayName(copy.name), time,
                       QDir::toNativeSeparators(named.absolutePath()));
    // On Yes the file stays where it is, so takeLeftCopy can adopt it.
    if (prompts.messageBox(question, Prompts::Buttons::YesNo) == Prompts::Answer::Yes)
        return parsed.copy;
    // Kept aside rather than deleted, so that a wrong answer loses nothing.
    const QString backup = slotFile(index, QStringLiteral(".bak"));
    // A previous .bak of this slot is replaced.
    QFile::remove(backup);
    if (QFile::rename(path, backup))
        makeOwnerOnly(backup);
    return {};
}

std::optional<RecoveryCopy> RecoveryStore::takeLeftCopy(Prompts& prompts)
{
    if (!isOpen())
        return {};
    for (int index = 0; index < SlotCount; ++index) {
        // Held while its files are looked at, so that a copy starting now cannot take it.
        std::unique_ptr<QLockFile> held;
        // This run's own slot is already locked by it; any other slot is examined only when its
        // file exists and its lock can be taken, meaning its owner is no longer running.
        if (index != slot) {
            if (!isThere(slotFile(index, QString())) || !(held = lockSlot(index)))
                continue;
        }
        std::optional<RecoveryCopy> copy = offerCopy(index, prompts);
        if (!copy)
            continue;
        // Ours from now on, so that the copies of its edits replace it and a normal end
        // removes it. Where it cannot be moved it stays to be offered again.
        if (index != slot)
            moveOver(slotFile(index, QString()), copyPath());
        // Applies to whatever file now sits at copyPath, whether it was moved here or already
        // ours.
        makeOwnerOnly(copyPath());
        return copy;
    }
    return {};
}

bool RecoveryStore::hasLeftCopies() const
{
    if (!isOpen())
        return false;
    for (int index = 0; index < SlotCount; ++index)
        if (index != slot && isThere(slotFile(index, QString())) && lockSlot(index))
            return true;
    return false;
}

bool RecoveryStore::write(const RecoveryCopy& copy)
{
    return isOpen() && TextCodec::writeFileAtomically(copyPath(), copy.encode(), true);
}

void RecoveryStore::remove()
{
    if (isOpen())
        QFile::remove(copyPath());
}

void RecoverySchedule::changed(qint64 now)
{
    // firstChange marks the start of a burst only when no change is already pending.
    if (!pending)
        firstChange = now;
    pending = true;
    lastChange = now;
}

bool RecoverySchedule::isDue(qint64 now) const
{
    if (!pending || inFlight || now < retryAt)
        return false;
    // Due after `pause` without edits or `interval` since the burst began, whichever comes first;
    // with pause 2000 and interval 30000, edits every second from 0 become due at 30000.
    return now - lastChange >= timing.pause || now - firstChange >= timing.interval;
}

void RecoverySchedule::submitted()
{
    inFlight = true;
    pending = false;
    // The submitted burst's bounds are kept so that failed can put them back.
    submittedFirst = firstChange;
    submittedLast = lastChange;
}

void RecoverySchedule::written()
{
    inFlight = false;
    retryAt = 0;
}

void RecoverySchedule::failed(qint64 now)
{
    inFlight = false;
    retryAt = now + timing.retry;
    // If no edit came after the submission, the burst's last change is restored; a newer edit
    // keeps its own later time.
    if (!pending)
        lastChange = submittedLast;
    // The interval runs from the oldest change that is still in no copy.
    firstChange = submittedFirst;
    pending = true;
}

void RecoverySchedule::clear()
{
    pending = false;
    inFlight = false;
    retryAt = 0;
}

struct RecoveryWriter::State {
    enum class Job { None, Write, Remove };

    QString path;
    std::function<void()> ready;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    // A new write or remove overwrites the job that is waiting, so at most one job waits and only
    // the latest copy is written.
    Job waiting = Job::None;
    RecoveryCopy copy;
    quint64 ticket = 0;
    quint64 lastTicket = 0;
    // busy is true while a job runs outside the lock; waitIdle needs both no waiting job and not
    // busy.
    bool busy = false;
    bool stopping = false;
    std::vector<Result> results;
    std::thread thread;
};

RecoveryWriter::RecoveryWriter(QString path, std::function<void()> ready) : state(std::make_shared<State>())
{
    state->path = std::move(path);
    state->ready = std::move(ready);
    // The thread holds the state, not the writer, so that it may outlive an exit that
    // could not wait for it.
    state->thread = std::thread([s = state] {
        std::unique_lock lock(s->mutex);
        for (;;) {
            s->wake.wait(lock, [&] { return s->waiting != State::Job::None || s->stopping; });
            // When stopping, a job that is still waiting runs first; the thread exits only when
            // nothing is waiting.
            if (s->waiting == State::Job::None)
                return;
            const State::Job job = std::exchange(s->waiting, State::Job::None);
            RecoveryCopy copy = std::move(s->copy);
            const quint64 ticket = s->ticket;
            s->busy = true;
            // The file work runs without the lock, so write, remove and takeResults never wait for
            // the disk.
            lock.unlock();
            bool written = false;
            if (job == State::Job::Write)
                written = TextCodec::writeFileAtomically(s->path, copy.encode(), true);
            else
                QFile::remove(s->path);
            // The copy is dropped before relocking, so its text is released outside the lock.
            copy = {};
            lock.lock();
            s->busy = false;
            if (job == State::Job::Write) {
                // Only writes report a result; removes report nothing.
                s->results.push_back({ticket, written});
                // Under the lock, so that the owner cannot go while it is told.
                if (s->ready)
                    s->ready();
            }
            // idle is signalled only when no new job arrived during the work.
            if (s->waiting == State::Job::None)
                s->idle.notify_all();
        }
    });
}

RecoveryWriter::~RecoveryWriter()
{
    // Waits up to ExitWaitMs; clearing `ready` under the lock means a thread that lives on never
    // calls back into an owner that is gone.
    const bool done = waitIdle(ExitWaitMs);
    {
        std::lock_guard lock(state->mutex);
        state->stopping = true;
        state->ready = nullptr;
    }
    state->wake.notify_one();
    if (done)
        state->thread.join();
    else
        state->thread.detach();
}

quint64 RecoveryWriter::write(RecoveryCopy copy)
{
    std::lock_guard lock(state->mutex);
    state->waiting = State::Job::Write;
    state->copy = std::move(copy);
    // Each write gets the next ticket from 1 upward; a waiting write replaced by this one never
    // gets a result for its ticket.
    state->ticket = ++state->lastTicket;
    state->wake.notify_one();
    return state->ticket;
}

bool RecoveryWriter::remove(int waitMs)
{
    {
        std::lock_guard lock(state->mutex);
        // A remove replaces a waiting write, so a copy not yet started is never written; a write
        // already running finishes first, and then the file is removed.
        state->waiting = State::Job::Remove;
        state->copy = {};
        state->wake.notify_one();
    }
    return waitIdle(waitMs);
}

std::vector<RecoveryWriter::Result> RecoveryWriter::takeResults()
{
    std::lock_guard lock(state->mutex);
    return std::exchange(state->results, {});
}

bool RecoveryWriter::waitIdle(int waitMs)
{
    std::unique_lock lock(state->mutex);
    // True as soon as the thread is idle, false when waitMs passes first.
    return state->idle.wait_for(lock, std::chrono::milliseconds(waitMs),
                                [this] { return !state->busy && state->waiting == State::Job::None; });
}

DocumentRecovery::DocumentRecovery(RecoveryStore& s, FileCommands& f, EditPane& p, Clock c,
                                   RecoverySchedule::Timing timing, std::function<void()> ready)
    : store(s), files(f), pane(p), clock(std::move(c)), schedule(timing), resultsReady(std::move(ready))
{}

DocumentRecovery::~DocumentRecovery() = default;

void DocumentRecovery::changed()
{
    // Edits made while the store holds no slot are not scheduled.
    if (store.isOpen())
        schedule.changed(clock.elapsed());
}

void DocumentRecovery::tick()
{
    // Collecting first lets a failed write set its retry time before the due check.
    collect();
    if (!schedule.isDue(clock.elapsed()))
        return;
    if (!writer)
        writer = std::make_unique<RecoveryWriter>(store.copyPath(), resultsReady);
    // The text is shared, not copied: the writer's thread encodes it.
    RecoveryCopy copy;
    copy.text = pane.text();
    copy.name = files.filePath;
    copy.encoding = files.encoding.toString();
    if (ignoredPlaces)
        copy.ignoredPlaces = ignoredPlaces();
    const QDateTime time = clock.wallTime();
    // The offset is fixed here, so that the writer's thread needs no time-zone look-up.
    copy.time = time.isValid() ? time.toOffsetFromUtc(time.offsetFromUtc()) : time;
    if (files.filePath.isEmpty())
        copy.post = files.companionState();
    // Marked in flight before the write, so no second copy is submitted until this ticket's result
    // is collected.
    schedule.submitted();
    awaited = writer->write(std::move(copy));
}

void DocumentRecovery::collect()
{
    if (!writer)
        return;
    for (const RecoveryWriter::Result& result : writer->takeResults()) {
        // Results for other tickets are ignored; after settled or finish awaited is 0, so a late
        // result changes nothing.
        if (result.ticket != awaited)
            continue;
        awaited = 0;
        if (result.written)
            schedule.written();
        else
            schedule.failed(clock.elapsed());
    }
}

bool DocumentRecovery::waitForWriter(int waitMs)
{
    const bool idle = !writer || writer->waitIdle(waitMs);
    collect();
    return idle;
}

void DocumentRecovery::settled()
{
    schedule.clear();
    awaited = 0;
    // The removal goes through the writer when there is one, so it runs after any write in
    // progress instead of being undone by it.
    if (writer)
        writer->remove(RemoveWaitMs);
    else
        store.remove();
}

void DocumentRecovery::restore(const RecoveryCopy& copy)
{
    // The restored text passes through fitToRoom with the pane's textLimit before it fills the
    // pane.
    pane.setText(fitToRoom(copy.text, pane.textLimit()).toString());
    // A name kept as typed by an older run means another file from another working folder:
    // the text comes back untitled rather than be saved over that one.
    files.filePath = QFileInfo(copy.name).isAbsolute() ? copy.name : QString();
    // A copy from a newer program may name an encoding this one lacks: the document's stays.
    if (const std::optional<DocumentEncoding> encoding = DocumentEncoding::fromString(copy.encoding))
        files.encoding = *encoding;
    files.fileTitle = files.filePath.isEmpty() ? QString() : FileCommands::displayName(files.filePath);
    files.SetDocumentTitle(files.fileTitle.isEmpty() ? resString(Str::Untitled) : files.fileTitle);
    // The restored text counts as unsaved, so the save question asks before it is let go.
    files.modified = 1;
    // A named document's post is found by its path; only an untitled one needs the copy's.
    if (files.filePath.isEmpty())
        files.restoreCompanionState(copy.post);
}

namespace {
bool samePath(const QString& a, const QString& b)
{
    // An empty path is never the same as another.
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo first(a), second(b);
    // When both files exist, canonical paths resolve links; otherwise cleaned absolute paths are
    // compared.
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}
} // namespace

void DocumentRecovery::restore(const RecoveryCopy& copy, const QString& namedFile, Prompts& prompts)
{
    restore(copy);
    // A file named at start that differs from the copy's file stays unopened, and the user is told
    // it was skipped.
    if (!namedFile.isEmpty() && !samePath(namedFile, copy.name))
        prompts.messageBox(resString(Str::RecoverySkipFile).arg(QDir::toNativeSeparators(namedFile)),
                           Prompts::Buttons::Ok);
}

void DocumentRecovery::finish()
{
    schedule.clear();
    awaited = 0;
    // At exit the removal waits up to ExitWaitMs, the same limit the writer's destructor uses.
    if (writer)
        writer->remove(RecoveryWriter::ExitWaitMs);
    else
        store.remove();
}
