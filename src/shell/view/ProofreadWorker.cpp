#include "shell/view/ProofreadWorker.h"

ProofreadWorker::ProofreadWorker() : home(new QObject)
{
    home->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, home, &QObject::deleteLater);
}

ProofreadWorker::~ProofreadWorker()
{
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
    analyser = Proofread::openAnalyser(&problem);
    Proofread::CheckContext context = checker.context();
    context.analyser = analyser.get();
    checker.setContext(std::move(context));
    opened = true;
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
    context.analyser = analyser.get();
    checker.setContext(std::move(context));
}

void ProofreadWorker::post(quint64 revision, QStringList lines, std::function<void(quint64, Findings)> done)
{
    latest = revision;
    QMetaObject::invokeMethod(
        home,
        [this, revision, lines = std::move(lines), done = std::move(done)] {
            if (revision != latest)
                return;
            Findings found;
            {
                std::lock_guard lock(mutex);
                found = checker.check(lines);
            }
            if (revision == latest)
                done(revision, std::move(found));
        },
        Qt::QueuedConnection);
}

ProofreadWorker::Findings ProofreadWorker::checkNow(const QStringList& lines)
{
    openAnalyser();
    std::lock_guard lock(mutex);
    return checker.check(lines);
}

int ProofreadWorker::linesCheckedLast() const
{
    std::lock_guard lock(mutex);
    return checker.linesChecked();
}
