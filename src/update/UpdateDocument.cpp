#include "UpdateDocument.h"

#include "core/Numbers.h"

#include <QNetworkReply>

namespace vantrel::UpdateDocument {

QString startTag(const QString &name)
{
    return QLatin1Char('<') + name + QLatin1Char('>');
}

QString endTag(const QString &name)
{
    return QStringLiteral("</") + name + QLatin1Char('>');
}

QString returnValue(const QString &source, const QString &name)
{
    // 1-based positions as the rules count them; 0 means not found.
    const qsizetype open = source.indexOf(startTag(name), 0, Qt::CaseInsensitive) + 1;
    // For "<Free>Yes</Free>" open is 1, start 7 and close 10, so the length is 3 and mid(6, 3)
    // gives "Yes".
    const qsizetype start = open + startTag(name).size();
    // Searching from the end of the opening tag skips any closing tag that stands before it.
    const qsizetype close = source.indexOf(endTag(name), start - 1, Qt::CaseInsensitive) + 1;
    const qsizetype length = close - start;
    if (close == 0 || length < 0)
        return {};
    return source.mid(start - 1, length);
}

int leadingNumber(const QString &text)
{
    return leadingInteger(text);
}

// A field that is absent reads as 0, so "2.1" equals 2.1.0; a fourth field is not looked at.
bool isCurrent(const QString &currentVersion, int major, int minor, int bug)
{
    const QString sep = QStringLiteral(".");
    return leadingNumber(currentVersion.section(sep, 0, 0)) == major &&
           leadingNumber(currentVersion.section(sep, 1, 1)) == minor &&
           leadingNumber(currentVersion.section(sep, 2, 2)) == bug;
}

// The whole value must be "Yes" in some letter case: surrounding spaces, or an empty value, select
// the paid wording.
bool isFree(const QString &freeValue)
{
    return freeValue.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
}

QString offerText(const QString &newVersion, const QString &runningShortVersion, bool free)
{
    QString text = QStringLiteral("Version ") + newVersion + QStringLiteral(" is now available. ") +
                   QStringLiteral("(You are using version ") + runningShortVersion + QStringLiteral(".) ");
    if (free)
        text += QStringLiteral("This is a free upgrade. ") +
                QStringLiteral("Would you like to automatically download ") +
                QStringLiteral("this update (using your web browser)?");
    else
        text += QStringLiteral("This is a paid upgrade. ") +
                QStringLiteral("Would you like to automatically download ") +
                QStringLiteral("the trial version (using your web browser)?");
    return text;
}

// A 404 page arrives as code 203 and passes, while a timeout (4) or a protocol failure (399) does
// not.
bool isServerAnswer(int networkError)
{
    // Qt's codes 201-299 (content) and 401-499 (server) stand for HTTP statuses of a complete reply.
    return networkError == 0 || (networkError > 200 && networkError < 300) ||
           (networkError > 400 && networkError < 500);
}

QString shortened(const QString &text, int maxChars, int maxLines)
{
    QString out = text.left(maxChars);
    // Starting at -1 makes the first search begin at index 0. With maxLines 2, "a\nb\nc" stops at
    // the second line break and becomes "a\nb"; with fewer breaks than maxLines, lineEnd ends at
    // -1 and no line is dropped.
    qsizetype lineEnd = -1;
    for (int line = 0; line < maxLines; ++line) {
        lineEnd = out.indexOf(QLatin1Char('\n'), lineEnd + 1);
        if (lineEnd < 0)
            break;
    }
    if (lineEnd >= 0)
        out.truncate(lineEnd);
    // Compares the cut text, not the one with added break places, whose extra characters would
    // hide a cut.
    const bool cut = out.size() < text.size();
    // A word longer than a box is wide could not wrap: give it places to break.
    constexpr int kLongestWord = 60;
    QString broken;
    broken.reserve(out.size() + out.size() / kLongestWord);
    int run = 0;
    for (const QChar c : out) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongestWord) {
            broken += QChar(0x200B); // zero-width space
            // The character about to be appended opens the next stretch, so it counts as 1: a
            // 121-character word gets breaks before its 61st and 121st characters.
            run = 1;
        }
        broken += c;
    }
    if (cut)
        broken += QChar(0x2026);
    return broken;
}

QString communicationReason(int code)
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("the server refused the connection");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("the server closed the connection");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("the server's name was not found (is the computer online?)");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("the server did not answer in time");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("the check was stopped");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("no secure connection could be made");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("the network is not available");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("the server sent the check on from address to address without end (a "
                              "redirect loop)");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("the server sent the check elsewhere");
    case QNetworkReply::UnknownContentError:
        return QStringLiteral("the answer was not an update notice");
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("the answer was broken off");
    default:
        return {};
    }
}

QString communicationError(int code)
{
    const QString reason = communicationReason(code);
    // Without a known reason the colon is left out too, and the code number is still shown.
    return QStringLiteral("There was a communication error ") + QStringLiteral("with the website") +
           (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason) + QStringLiteral(". Please try ") +
           QStringLiteral("again later. (Code: ") + QString::number(code) + QStringLiteral(")");
}

} // namespace vantrel::UpdateDocument
