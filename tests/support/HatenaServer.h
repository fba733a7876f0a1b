#pragma once

#include "shell/publish/NetworkTransport.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

namespace TestSupport {
// tests/support/hatena_server.py on 127.0.0.1, started once by a test program and stopped
// when it ends; steered and read through its /_control address.
class HatenaServer {
public:
    ~HatenaServer() { stop(); }

    // Empty when it listens; else why not.
    QString start(const QString& python, const QString& script, const QStringList& arguments)
    {
        process.setProgram(python);
        // --until-stdin-closes ties the server's life to this process's write channel, which stop
        // relies on.
        process.setArguments(QStringList{script} + arguments + QStringList{"--until-stdin-closes"});
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForStarted(20000))
            return process.errorString();
        QByteArray line;
        QDeadlineTimer deadline(30000);
        // Reads until a whole line has arrived, the 30 second deadline passes or the process
        // exits; on an early exit the match below sees whatever was read.
        while (!line.contains('\n') && !deadline.hasExpired() && process.state() == QProcess::Running)
            if (process.waitForReadyRead(int(deadline.remainingTime())))
                line += process.readAll();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^listening (http://127\\.0\\.0\\.1:\\d+)"))
                .match(QString::fromUtf8(line));
        if (!m.hasMatch())
            return QStringLiteral("the stand-in server did not start: ") + QString::fromUtf8(line);
        base = m.captured(1);
        return {};
    }

    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        // The server ends when its input closes; a stuck one is killed.
        process.closeWriteChannel();
        if (!process.waitForFinished(20000))
            process.kill();
        process.waitForFinished(5000);
    }

    // "http://127.0.0.1:PORT"
    const QString& address() const { return base; }

    void control(const QJsonObject& order) const
    {
        NetworkTransport t;
        HttpRequest r;
        r.method = "POST";
        r.url = QUrl(base + "/_control");
        r.body = QJsonDocument(order).toJson();
        const HttpResponse answer = t.send(r);
        // Any answer other than 200 aborts the whole test program, not only the current test.
        if (answer.status != 200)
            qFatal("control refused: %d %s", answer.status, answer.body.constData());
    }

    QJsonObject state() const
    {
        NetworkTransport t;
        HttpRequest r;
        r.url = QUrl(base + "/_control/state");
        return QJsonDocument::fromJson(t.send(r).body).object();
    }

    QJsonArray entries() const { return state().value("entries").toArray(); }

private:
    QProcess process;
    QString base;
};
} // namespace TestSupport
