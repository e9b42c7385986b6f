#include "Settings.h"

#include "Numbers.h"
#include "TextFile.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>
#include <limits>

namespace vantrel::Settings {

namespace {

enum class Key
{
    Window1Position,
    OnscreenTime,
    PeriodBetweenFlashes,
    Darkness,
    MyMode,
    MyAutoMin,
    FillScreen
};

struct KeyName
{
    const char *name;
    Key key;
};

// A new setting needs an entry here and a case in applyDirectives, and also its place in
// applyDefaults and formatLines.
const KeyName kKeys[] = {
    {"window1position", Key::Window1Position},
    {"onscreentime", Key::OnscreenTime},
    {"periodbetweenflashes", Key::PeriodBetweenFlashes},
    {"darkness", Key::Darkness},
    {"mymode", Key::MyMode},
    {"myautomin", Key::MyAutoMin},
    {"fillscreen", Key::FillScreen},
};

bool isTrue(const QString &value)
{
    // The whole value must match: "TRUE" is true, while "1", "yes" or "True" with a trailing space
    // is false.
    return value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

QString field(const QString &value, int index)
{
    return value.section(QLatin1Char(','), index, index);
}

} // namespace

QString fileName()
{
    return QStringLiteral("vantrel.txt");
}

int asNumber(const QString &value)
{
    // Only the whole part matters: the fraction is dropped, and so is everything from the first comma.
    return leadingInteger(field(value, 0));
}

void parseDirectives(const QStringList &lines, QVector<DirectiveClass> &directives)
{
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('\'')))
            continue;
        // An empty line ends the reading too, so directives below it are not seen.
        if (!line.startsWith(QLatin1Char('#')))
            return;
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        // A name with no blank after it, such as "#Darkness", has no value and is skipped.
        if (blank < 0)
            continue;
        // For "#Darkness 200" the blank is at index 9: the text is "200" and the name is the 8
        // characters from index 1, stored as "darkness". Further blanks stay in the text.
        directives.append(DirectiveClass{line.mid(blank + 1), line.mid(1, blank - 1).toLower()});
    }
}

bool isSettingsText(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return false;
    const QString first = text.section(QRegularExpression(QStringLiteral("\r\n|\r|\n")), 0, 0);
    return text.trimmed().isEmpty() || first.startsWith(QLatin1Char('#')) ||
           first.startsWith(QLatin1Char('\''));
}

namespace {

TextFile::ReadResult readSettingsFile(const QString &path, QVector<DirectiveClass> &directives)
{
    if (path.isEmpty())
        return TextFile::ReadResult::Missing;
    QByteArray bytes;
    const TextFile::ReadResult result = TextFile::readBytes(path, bytes);
    if (result != TextFile::ReadResult::Read)
        return result;
    // The mark some editors put at the start of UTF-8 text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Something else under this name is not ours to replace with seven lines.
    if (!isSettingsText(bytes))
        return TextFile::ReadResult::Unreadable;
    parseDirectives(TextFile::splitLines(QString::fromUtf8(bytes)), directives);
    return TextFile::ReadResult::Read;
}

} // namespace

bool ReadDirectives(const QString &path, QVector<DirectiveClass> &directives)
{
    return readSettingsFile(path, directives) == TextFile::ReadResult::Read;
}

void applyDefaults(AppState &state)
{
    state.Window1Top = 70;
    state.Window1Left = 10;
    state.OnscreenTime = 5000;
    state.PeriodBetweenFlashes = 10000;
    state.Darkness = 255;
    state.MyMode = QStringLiteral("Random");
    state.MyAutoMin = QStringLiteral("False");
    state.FillScreen = false;
}

void applyDirectives(const QVector<DirectiveClass> &directives, AppState &state)
{
    for (qsizetype i = 1; i < directives.size(); ++i) {
        const DirectiveClass &d = directives[i];
        for (const KeyName &k : kKeys) {
            if (d.name.compare(QLatin1String(k.name), Qt::CaseInsensitive) != 0)
                continue;
            switch (k.key) {
            case Key::Window1Position:
                // The order is top, then left: "70,10" gives top 70 and left 10. With "70" alone
                // the second field is empty and left becomes 0.
                state.Window1Top = asNumber(field(d.text, 0));
                state.Window1Left = asNumber(field(d.text, 1));
                break;
            case Key::OnscreenTime:
                state.OnscreenTime = asNumber(d.text);
                break;
            case Key::PeriodBetweenFlashes:
                state.PeriodBetweenFlashes = asNumber(d.text);
                break;
            case Key::Darkness:
                state.Darkness = asNumber(d.text);
                break;
            case Key::MyMode:
                // Kept as written, with no check against known modes.
                state.MyMode = d.text;
                break;
            case Key::MyAutoMin:
                state.MyAutoMin = isTrue(d.text) ? QStringLiteral("True") : QStringLiteral("False");
                break;
            case Key::FillScreen:
                state.FillScreen = isTrue(d.text);
                break;
            }
        }
    }
}

QStringList formatLines(const AppState &state)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); };
    return {
        QStringLiteral("#Window1Position %1,%2").arg(state.Window1Top).arg(state.Window1Left),
        QStringLiteral("#OnscreenTime %1").arg(state.OnscreenTime),
        QStringLiteral("#PeriodBetweenFlashes %1").arg(state.PeriodBetweenFlashes),
        QStringLiteral("#Darkness %1").arg(state.Darkness),
        QStringLiteral("#MyMode ") + state.MyMode,
        QStringLiteral("#MyAutoMin ") + flag(state.autoMinimize()),
        QStringLiteral("#FillScreen ") + flag(state.FillScreen),
    };
}

TextFile::ReadResult LoadSettings(const QString &preferencesFolder, AppState &state)
{
    const QString path =
        preferencesFolder.isEmpty() ? QString() : QDir(preferencesFolder).filePath(fileName());
    const TextFile::ReadResult result = readSettingsFile(path, state.Directives);
    if (result != TextFile::ReadResult::Read) {
        applyDefaults(state);
        return result;
    }
    applyDirectives(state.Directives, state);
    return result;
}

bool SaveSettings(const QString &preferencesFolder, const AppState &state, QString *error)
{
    if (preferencesFolder.isEmpty())
        return false;
    return TextFile::writeAtomically(QDir(preferencesFolder).filePath(fileName()),
                                     TextFile::joinLines(formatLines(state)), error);
}

} // namespace vantrel::Settings
