#include "Autostart.h"

#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace vantrel::Autostart {

QString filePath(const QString &configFolder)
{
    return QDir(configFolder).filePath(QStringLiteral("autostart/vantrel.desktop"));
}

bool isOn(const QString &configFolder)
{
    // Read as our other files are: never waiting on a named pipe or a device in its place.
    QStringList lines;
    if (TextFile::readLines(filePath(configFolder), lines) != TextFile::ReadResult::Read)
        return false;
    static const QRegularExpression hidden(QStringLiteral("^Hidden\\s*=\\s*true\\s*$"));
    // One Hidden=true line anywhere switches the entry off; the match minds case, and a file
    // without such a line counts as on.
    return std::none_of(lines.begin(), lines.end(),
                        [](const QString &line) { return hidden.match(line).hasMatch(); });
}

QString execArgument(const QString &program)
{
    // An empty path does not match, so it comes out as a pair of quotes.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    if (plain.match(program).hasMatch())
        return program;
    // Inside quotes '"', '`', '$' and '\' take a backslash; then the string value's own escaping doubles
    // every backslash.
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // A $ left the loop as \$ and becomes \\$ here; a backslash of the path ends as four. This
    // must come before the newline step, whose own backslash has to stay single.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    // A field code begins with %: a % of the path is written twice.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString stringValue(const QString &text)
{
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

QByteArray entry(const QString &program)
{
    return QByteArrayLiteral("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Vantrel\n"
                             "Comment=Flash your own pictures for a few milliseconds above every window\n"
                             "Exec=") +
           execArgument(program).toUtf8() +
           // Once the program is gone (removed with its package, which leaves this file), the desktop
           // skips the entry rather than fail to start it at every login.
           QByteArrayLiteral("\nTryExec=") + stringValue(program).toUtf8() +
           QByteArrayLiteral("\n"
                             "Icon=vantrel\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n");
}

bool set(const QString &configFolder, bool on, const QString &program, QString *error)
{
    const QString path = filePath(configFolder);
    if (!on) {
        QFile file(path);
        // Switching off what is not there is a success.
        if (!file.exists() || file.remove())
            return true;
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!QDir().mkpath(QDir(configFolder).filePath(QStringLiteral("autostart")))) {
        if (error)
            *error = QStringLiteral("cannot make the autostart folder");
        return false;
    }
    // The whole file is replaced, so a Hidden=true line in an older entry goes with it.
    return TextFile::writeAtomically(path, entry(program), error);
}

} // namespace vantrel::Autostart
