#pragma once

#include "core/proofread/Checker.h"

#include <QList>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Owns the analyser and the checker on a thread of its own, so that neither opening the
// dictionary nor a check ever holds up the window. Jobs run in the order given; a check
// that a newer one has overtaken is skipped.
class ProofreadWorker {
public:
    using Findings = QList<Proofread::Finding>;

    ProofreadWorker();
    // Waits for the job that runs; those still queued are dropped.
    ~ProofreadWorker();
    ProofreadWorker(const ProofreadWorker&) = delete;
    ProofreadWorker& operator=(const ProofreadWorker&) = delete;

    // Opens the analyser on the worker's thread; `opened` runs there afterwards. Until
    // then, checks wait behind it.
    void start(std::function<void()> opened = {});
    bool isStarted() const { return thread.isRunning(); }
    // Known once `opened` has run.
    bool hasAnalyser() const;
    QString analyserProblem() const;

    // Rules, markup and encoding for the checks from now on; the analyser and the dictionary
    // are the worker's.
    void setContext(Proofread::CheckContext context);
    // The writer's dictionary, read on the worker's thread when it opens the analyser and
    // again by the first check after reloadDictionary(); a file that cannot be read gives
    // no dictionary.
    void setDictionaryPath(const QString& path);
    void reloadDictionary();

    // Checks on the worker's thread and hands the findings to `done` there, unless a check
    // of a later revision was asked for in the meantime.
    void post(quint64 revision, QStringList lines, std::function<void(quint64, Findings)> done);
    // Checks on the caller's thread, opening the analyser first when no one has.
    Findings checkNow(const QStringList& lines);
    int linesCheckedLast() const;

private:
    void openAnalyser();
    // Under the mutex.
    void readDictionary();

    QThread thread;
    QObject* home = nullptr; // lives on `thread`; jobs are queued to it
    mutable std::mutex mutex;
    bool opened = false;
    std::unique_ptr<Proofread::Analyser> analyser;
    QString problem;
    QString dictionaryPath;
    std::shared_ptr<const Proofread::Dictionary> dictionary;
    bool dictionaryStale = false;
    Proofread::Checker checker;
    std::atomic<quint64> latest{0};
};
