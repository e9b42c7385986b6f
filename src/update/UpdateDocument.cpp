#include "UpdateDocument.h"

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
    const qsizetype start = open + startTag(name).size();
    const qsizetype close = source.indexOf(endTag(name), start - 1, Qt::CaseInsensitive) + 1;
    const qsizetype length = close - start;
    if (close == 0 || length < 0)
        return {};
    return source.mid(start - 1, length);
}

int leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    qint64 value = 0;
    for (; i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9') && value < 1000000000; ++i)
        value = value * 10 + (t[i].unicode() - '0');
    return int(negative ? -value : value);
}

bool isCurrent(const QString &currentVersion, int major, int minor, int bug)
{
    const QString sep = QStringLiteral(".");
    return leadingNumber(currentVersion.section(sep, 0, 0)) == major &&
           leadingNumber(currentVersion.section(sep, 1, 1)) == minor &&
           leadingNumber(currentVersion.section(sep, 2, 2)) == bug;
}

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

QString communicationError(int code)
{
    return QStringLiteral("There was a communication error ") +
           QStringLiteral("with the website. Please try ") + QStringLiteral("again later. (Code: ") +
           QString::number(code) + QStringLiteral(")");
}

} // namespace vantrel::UpdateDocument
