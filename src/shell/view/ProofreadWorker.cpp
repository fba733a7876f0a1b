/*
 * Runs proofreading jobs on a low-priority thread through a QObject that lives there. start()
 * queues the analyser's opening, post() queues checks that drop themselves once a newer revision
 * has been posted, and checkNow() checks on the caller's own thread. The mutex guards the
 * analyser, the dictionary state and the checker, because both threads reach them. latest is
 * atomic and is read outside the mutex.
 */
#include "shell/view/ProofreadWorker.h"

#include "core/proofread/Dictionary.h"

#include <QFileInfo>

ProofreadWorker::ProofreadWorker() : home(new QObject)
{
    home->moveToThread(&thread);
    // Once the thread has run, home goes through this connection; the destructor deletes it
    // directly only when the thread never started.
    QObject::connect(&thread, &QThread::finished, home, &QObject::deleteLater);
}

ProofreadWorker::~ProofreadWorker()
{
    // With latest at its highest value, no queued revision can match it, so a check that still
    // runs returns without checking and without calling done.
    latest = ~quint64(0);
    if (thread.isRunning()) {
        thread.quit();
        thread.wait();
    } else {
        delete home;
    }
}

void ProofreadWorker::start(std::function<void()> done)
{
    if (thread.isRunning())
        return;
    thread.start(QThread::LowPriority);
    QMetaObject::invokeMethod(
        home,
        [this, done = std::move(done)] {
            openAnalyser();
            if (done)
                done();
        },
        Qt::QueuedConnection);
}

void ProofreadWorker::openAnalyser()
{
    std::lock_guard lock(mutex);
    if (opened)
        return;
    // Opened once under the lock; hasAnalyser() and analyserProblem() report the outcome. The
    // dictionary is read straight after, so the first check already has it.
    analyser = Proofread::openAnalyser(&problem);
    opened = true;
    readDictionary();
}

void ProofreadWorker::readDictionary()
{
    dictionaryStale = false;
    // Reset first, so an empty path, a missing file or a file without entries leaves no dictionary
    // rather than the previous one.
    dictionary.reset();
    if (!dictionaryPath.isEmpty() && QFileInfo::exists(dictionaryPath))
        if (const Proofread::DictionaryFile file = Proofread::readDictionaryFile(dictionaryPath);
            !file.entries.isEmpty())
            dictionary = Proofread::Dictionary::build(file.entries);
    // Only the analyser and the dictionary are swapped into the checker's current context; its
    // rules, markup and encoding stay as they were.
    Proofread::CheckContext context = checker.context();
    context.analyser = analyser.get();
    context.dictionary = dictionary;
    checker.setContext(std::move(context));
}

void ProofreadWorker::setDictionaryPath(const QString& path)
{
    std::lock_guard lock(mutex);
    dictionaryPath = path;
}

void ProofreadWorker::reloadDictionary()
{
    // Read by the next check, where the checks run, so that a large file never holds up the
    // window.
    std::lock_guard lock(mutex);
    dictionaryStale = true;
}

bool ProofreadWorker::hasAnalyser() const
{
    std::lock_guard lock(mutex);
    return analyser != nullptr;
}

QString ProofreadWorker::analyserProblem() const
{
    std::lock_guard lock(mutex);
    return problem;
}

void ProofreadWorker::setContext(Proofread::CheckContext context)
{
    std::lock_guard lock(mutex);
    // Whatever analyser and dictionary the caller passed are replaced with the worker's own.
    context.analyser = analyser.get();
    context.dictionary = dictionary;
    checker.setContext(std::move(context));
}

void ProofreadWorker::post(quint64 revision, QStringList lines, std::function<void(quint64, Findings)> done)
{
    // Set before queueing, so an older check still in the queue sees the newer revision and skips
    // itself.
    latest = revision;
    QMetaObject::invokeMethod(
        home,
        [this, revision, lines = std::move(lines), done = std::move(done)] {
            if (revision != latest)
                return;
            Findings found;
            {
                std::lock_guard lock(mutex);
                // Before the analyser is opened the stale dictionary is left alone, because
                // openAnalyser() reads it anyway.
                if (dictionaryStale && opened)
                    readDictionary();
                found = checker.check(lines);
            }
            // Tested again because a newer post may have arrived while this check ran; done is
            // then not called.
            if (revision == latest)
                done(revision, std::move(found));
        },
        Qt::QueuedConnection);
}

ProofreadWorker::Findings ProofreadWorker::checkNow(const QStringList& lines)
{
    // Called before taking the lock, since openAnalyser() takes the same non-recursive mutex; it
    // does nothing once the analyser is open.
    openAnalyser();
    std::lock_guard lock(mutex);
    if (dictionaryStale)
        readDictionary();
    return checker.check(lines);
}

int ProofreadWorker::linesCheckedLast() const
{
    std::lock_guard lock(mutex);
    return checker.linesChecked();
}
