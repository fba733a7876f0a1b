#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QUrl>

namespace TestSupport {

// The HTTP server of scripted_server.py on 127.0.0.1, for protocol faults that a real server
// does not show: started once for a test program, it answers each request with the bytes of
// the first rule that matches, and keeps what it received. It stops with this object, or at
// its own deadline.
class ScriptedServer {
public:
    struct Rule {
        Rule(QString target, QByteArray reply, bool close = false, QByteArray method = {},
             QString contains = {}, double delaySeconds = 0)
            : target(std::move(target)), reply(std::move(reply)), close(close), method(std::move(method)),
              contains(std::move(contains)), delaySeconds(delaySeconds)
        {}
        QString target;    // a prefix of the request target ("/wp-json/", or a whole address
                           // when the server stands in as a proxy)
        QByteArray reply;  // the bytes to write; none for silence
        bool close;        // the connection closes after them
        QByteArray method; // any when empty
        QString contains;  // a text the body must hold, when not empty
        double delaySeconds;
    };
    struct Request {
        QByteArray method;
        QString target;
        qint64 length = 0; // of the body
        QByteArray body;   // its first 4096 bytes
        int connection = 0;
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    ScriptedServer() = default;
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // Starts the server; empty, or why it could not start.
    QString start(int deadlineSeconds = 600);
    quint16 port() const { return m_port; }
    QUrl url(const QString& path = QStringLiteral("/")) const;

    // Replaces the rules and forgets the requests received so far.
    void script(const QList<Rule>& rules);
    QList<Request> requests();
    // The requests received whose method is `method` and whose target starts with `target`.
    QList<Request> requests(QByteArrayView method, const QString& target);

    // A whole answer: status line, `headers` (each ending in CR LF), Content-Length and body.
    static QByteArray answer(int status, const QByteArray& body, const QByteArray& headers = {});

private:
    QByteArray command(const QByteArray& line);

    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace TestSupport
