#pragma once

#include "core/publish/BlogTypes.h"

#include <QByteArrayView>
#include <QVariant>

// XML-RPC bodies. Values are QVariant trees: QString, qlonglong, bool, double, QDateTime
// (UTC), QByteArray (base64), QVariantList (array) and QVariantMap (struct).
namespace XmlRpc {

// A methodCall document. A CR in a string is written as &#13;, since a literal one would
// reach the server as LF; characters XML cannot carry are left out.
QByteArray call(const QString& method, const QVariantList& params);

// The methods that make something new on the blog (a post, a file, a category): a call of
// one must not go twice.
bool makesNew(QStringView method);

struct Reply {
    QVariant value;
    bool fault = false;
    qlonglong faultCode = 0;
    QString faultString;
    // Set when the body is no methodResponse (an HTML page, broken XML, a DTD).
    QString malformed;
};
// White space (and a byte-order mark) before the XML declaration, which some servers print,
// is passed over.
Reply readReply(QByteArrayView body);

// The XML-RPC address and blog ID that an RSD document gives: the MetaWeblog API's, else
// the preferred one's, else the first.
struct RsdApi {
    QUrl apiLink;
    QString blogId;
};
RsdApi readRsd(QByteArrayView xml, const QUrl& base);

// "20261213T13:40:00", with or without dashes, a zone or fractions; invalid when unreadable.
QDateTime readDateTime(QStringView text);

} // namespace XmlRpc
