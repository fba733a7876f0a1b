/*
 * Wraps scripted_server.py, a child process that serves HTTP on a local port and takes line
 * commands on its input. start reads its "PORT n" line, script sends the rules after SCRIPT as
 * compact JSON, and requests turns the JSON from LOG back into Request values. Each command waits
 * for one answer line, and a silent server stops the program through qFatal.
 */
#include "support/ScriptedServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace TestSupport {
namespace {
// Milliseconds allowed for the process to start, to print its port and to answer each command.
constexpr int CommandMs = 10000;
}

ScriptedServer::~ScriptedServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The server stops when its input ends.
    m_process.closeWriteChannel();
    // Gives the process five seconds to exit once its input closes, then kills it and waits again.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString ScriptedServer::start(int deadlineSeconds)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return QStringLiteral("python3 is not installed");
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(python, {QStringLiteral(KUMORIAL_SUPPORT_DIR "/scripted_server.py"),
                             QStringLiteral("--deadline"), QString::number(deadlineSeconds)});
    if (!m_process.waitForStarted(CommandMs))
        return QStringLiteral("scripted_server.py did not start: ") + m_process.errorString();
    QByteArray line;
    // Collects bytes until a newline, since readLine can return part of a line when output arrives
    // in pieces.
    while (!line.endsWith('\n')) {
        if (!m_process.waitForReadyRead(CommandMs))
            return QStringLiteral("scripted_server.py gave no port");
        line += m_process.readLine();
    }
    if (!line.startsWith("PORT "))
        return QStringLiteral("scripted_server.py said: ") + QString::fromUtf8(line);
    // Parses after the five-byte "PORT " prefix: "PORT 8123\n" gives 8123, while text that is not
    // a number gives 0 and start reports no port.
    m_port = quint16(line.mid(5).trimmed().toUInt());
    return m_port ? QString() : QStringLiteral("scripted_server.py gave no port");
}

QUrl ScriptedServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

QByteArray ScriptedServer::command(const QByteArray& line)
{
    m_process.write(line + '\n');
    QByteArray answer;
    while (!answer.endsWith('\n')) {
        // A line already buffered is taken first, because waitForReadyRead waits only for new data
        // and would time out.
        if (m_process.canReadLine()) {
            answer += m_process.readLine();
            continue;
        }
        if (!m_process.waitForReadyRead(CommandMs))
            qFatal("scripted_server.py did not answer %s", line.left(40).constData());
    }
    return answer.trimmed();
}

void ScriptedServer::script(const QList<Rule>& rules)
{
    QJsonArray list;
    for (const Rule& r : rules) {
        QJsonObject o{{QStringLiteral("target"), r.target},
                      {QStringLiteral("reply"), QString::fromUtf8(r.reply)},
                      {QStringLiteral("close"), r.close}};
        // Optional fields are left out rather than sent empty, so the script sees method, contains
        // or delay only when they are set.
        if (!r.method.isEmpty())
            o.insert(QStringLiteral("method"), QString::fromLatin1(r.method));
        if (!r.contains.isEmpty())
            o.insert(QStringLiteral("contains"), r.contains);
        if (r.delaySeconds > 0)
            o.insert(QStringLiteral("delay"), r.delaySeconds);
        list.append(o);
    }
    if (command("SCRIPT " + QJsonDocument(list).toJson(QJsonDocument::Compact)) != "OK")
        qFatal("scripted_server.py refused the rules");
}

QList<ScriptedServer::Request> ScriptedServer::requests()
{
    QList<Request> all;
    // A LOG answer that is not a JSON array yields no requests.
    for (const QJsonValue v : QJsonDocument::fromJson(command("LOG")).array()) {
        const QJsonObject o = v.toObject();
        Request r;
        r.method = o.value(u"method").toString().toLatin1();
        r.target = o.value(u"target").toString();
        r.length = o.value(u"length").toInteger();
        r.body = o.value(u"body").toString().toUtf8();
        r.connection = o.value(u"connection").toInt();
        for (const QJsonValue h : o.value(u"headers").toArray())
            r.headers.append({h[0].toString().toLatin1(), h[1].toString().toLatin1()});
        all.append(r);
    }
    return all;
}

QList<ScriptedServer::Request> ScriptedServer::requests(QByteArrayView method, const QString& target)
{
    QList<Request> matching;
    for (const Request& r : requests())
        if (r.method == method && r.target.startsWith(target))
            matching.append(r);
    return matching;
}

QByteArray ScriptedServer::answer(int status, const QByteArray& body, const QByteArray& headers)
{
    // Content-Length is always computed from body: answer(200, "ok") gives "HTTP/1.1 200
    // Scripted\r\nContent-Length: 2\r\n\r\nok", and a Content-Length in headers would be sent
    // twice.
    return "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n" + headers +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace TestSupport
