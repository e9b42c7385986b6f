#include "Autostart.h"

#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace vantrel::Autostart {

QString filePath(const QString &configFolder)
{
    return QDir(configFolder).filePath(QStringLiteral("autostart/vantrel.desktop"));
}

bool isOn(const QString &configFolder)
{
    QFile file(filePath(configFolder));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Small by nature; a huge one is not ours to read whole.
    const QByteArray text = file.read(64 * 1024);
    return !QRegularExpression(QStringLiteral("^Hidden\\s*=\\s*true\\s*$"),
                               QRegularExpression::MultilineOption)
                .match(QString::fromUtf8(text))
                .hasMatch();
}

QString execArgument(const QString &program)
{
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
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray entry(const QString &program)
{
    return QByteArrayLiteral("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Vantrel\n"
                             "Comment=Flash your own pictures for a few milliseconds above every window\n"
                             "Exec=") +
           execArgument(program).toUtf8() +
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
    return TextFile::writeAtomically(path, entry(program), error);
}

} // namespace vantrel::Autostart
