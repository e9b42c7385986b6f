/*
 * Turns the argument list into a single action, writes the help and version texts, and fills an
 * empty pictures folder with samples. Parsing goes in two passes: Qt's own options are taken out
 * first, then what remains is checked against the program's options, where anything unknown or
 * left over becomes an error. The help text is built from the same two option tables that parsing
 * uses. The two sample functions stand apart from this: one finds the source folder, possibly
 * returning an empty path, and the other accepts that path and reports the outcome as a line of
 * text.
 */
#include "CommandLine.h"

#include "core/BuildInfo.h"
#include "library/FolderSync.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>

namespace vantrel {

namespace {

struct Options
{
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help and end.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version and end.")};
    QCommandLineOption picturesFolder{QStringLiteral("pictures-folder"),
                                      QStringLiteral("Show the folder the pictures are read from and end.")};
    QCommandLineOption addSamples{
        QStringLiteral("add-samples"),
        QStringLiteral("Copy the sample pictures into the pictures folder when it holds none, and end.")};
    QCommandLineOption status{
        QStringLiteral("status"),
        QStringLiteral("Show the session, how pictures would reach the screen and what tells "
                       "of a lock, a screen saver, idleness and full screen, and end.")};

    // In the order --help prints them, which is also the order in which one wins over another.
    std::array<const QCommandLineOption *, 5> all() const
    {
        // The pointers lead into this object, so it must outlive the array. Both callers therefore
        // keep a named Options for the length of their loop.
        return {&help, &version, &picturesFolder, &addSamples, &status};
    }
};

// The options Qt's application object takes for itself, and whether each is followed by a value.
struct QtOption
{
    const char *name;
    bool value;
};
// The flag decides whether the next argument is dropped too. With "-platform xcb" both go; were
// the flag false, "xcb" would stay behind and parse() would refuse it as an unexpected argument.
constexpr QtOption kQtOptions[] = {
    {"style", true},         {"stylesheet", true}, {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true}, {"plugin", true},     {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},  {"session", true},    {"display", true},         {"geometry", true},
    {"name", true},          {"reverse", false},   {"widgetcount", false},    {"nograb", false},
    {"dograb", false},       {"sync", false},
};

// The arguments without Qt's own options (which Qt reads from them itself), as -name or --name,
// with their value apart or after '='.
QStringList withoutQtOptions(const QStringList &arguments)
{
    QStringList ours;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // Both "-style" and "--style" give "style". For an argument without a dash the result is
        // meaningless, but the test below then never looks at it.
        const QString bare = arg.startsWith(QLatin1String("--")) ? arg.mid(2) : arg.mid(1);
        const QtOption *qt = nullptr;
        // Index 0 is the program's name, which QCommandLineParser expects to find first, so it is
        // kept whatever it looks like. The "name=" form counts only for options that take a value:
        // "--reverse=1" stays in the list and is left to the parser.
        if (i > 0 && arg.startsWith(QLatin1Char('-')))
            for (const QtOption &option : kQtOptions)
                if (bare == QLatin1String(option.name) ||
                    (option.value && bare.startsWith(QLatin1String(option.name) + QLatin1Char('='))))
                    qt = &option;
        if (!qt) {
            ours << arg;
            continue;
        }
        // "-style=fusion" is one argument, "-style fusion" two. If the value is missing at the end
        // of the list, the extra step merely ends the loop.
        if (qt->value && !bare.contains(QLatin1Char('=')))
            ++i; // its value
    }
    return ours;
}

// A terminal's width: longer text goes on in the next line, under `indent` blanks.
constexpr int kColumns = 80;

// Appends `text` to `first` word by word and ends with a line break. The first word follows
// `first` without a blank, so `first` must bring its own padding.
QString wrapped(const QString &first, const QString &text, int indent)
{
    QString out = first;
    int column = int(first.size());
    bool lineEmpty = true;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A line may be exactly 80 wide: at column 74 a word of 5 still fits (74 + 1 + 5), one of
        // 6 moves down. A word too long for any line is put out whole, because an empty line is
        // never broken again.
        if (!lineEmpty && column + 1 + word.size() > kColumns) {
            out += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += QLatin1Char(' ');
            ++column;
        }
        out += word;
        column += int(word.size());
        lineEmpty = false;
    }
    return out + QLatin1Char('\n');
}

} // namespace

CommandLine CommandLine::parse(const QStringList &given)
{
    const QStringList arguments = withoutQtOptions(given);
    Options o;
    QCommandLineParser parser;
    // Without this mode "-help" would be read as the separate letters h, e, l and p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QCommandLineOption *option : o.all())
        parser.addOption(*option);
    CommandLine result;
    // parse() hands the failure back, whereas process() would print it and end the program itself.
    if (!parser.parse(arguments)) {
        result.action = Action::Error;
        result.error = parser.errorText();
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.action = Action::Error;
        result.error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
        return result;
    }
    // The first match wins, so "--status --version" gives Version. Keep this chain in the order of
    // all(). With no option set, the action stays at its default, Run.
    if (parser.isSet(o.help))
        result.action = Action::Help;
    else if (parser.isSet(o.version))
        result.action = Action::Version;
    else if (parser.isSet(o.picturesFolder))
        result.action = Action::PicturesFolder;
    else if (parser.isSet(o.addSamples))
        result.action = Action::AddSamples;
    else if (parser.isSet(o.status))
        result.action = Action::Status;
    return result;
}

QString CommandLine::helpText()
{
    // QCommandLineParser's own help text names the running program, which needs an application
    // object; this one is written out so that --help needs nothing.
    QString text = QStringLiteral("Usage: vantrel [options]\n"
                                  "Flashes your own pictures, for a few milliseconds, above every window.\n"
                                  "\n"
                                  "Options:\n");
    const Options o;
    for (const QCommandLineOption *option : o.all()) {
        QStringList names;
        for (const QString &name : option->names())
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        // The negative width pads on the right: two blanks plus 28 places, so descriptions start
        // at column 30, and wrapped lines are indented by the same amount.
        const QString named = QStringLiteral("  %1").arg(names.join(QStringLiteral(", ")), -28);
        text += wrapped(named, option->description(), int(named.size()));
    }
    text += QStringLiteral("\nQt's own options are passed on to Qt:\n");
    // The no-break space keeps "-style" and "<value>" on one line, since wrapped() splits only at
    // ordinary blanks. It is exchanged after wrapping for a blank of the same width, so the line
    // lengths still hold.
    QStringList qt;
    for (const QtOption &option : kQtOptions)
        qt << QStringLiteral("-") + QLatin1String(option.name) +
                  (option.value ? QStringLiteral("\u00a0<value>") : QString());
    text +=
        wrapped(QStringLiteral("  "), qt.join(QLatin1Char(' ')), 2).replace(QChar(0xa0), QLatin1Char(' '));
    text += QLatin1Char('\n') + wrapped(QString(),
                                        QStringLiteral("Without options it starts, or brings forward the "
                                                       "control panel of the copy already running on this "
                                                       "display."),
                                        0);
    return text;
}

QString CommandLine::versionText()
{
    return QStringLiteral("Vantrel %1\n").arg(BuildInfo::LongVersion());
}

QString addSamplePictures(const QString &samplesFolder, const QString &picturesFolder, bool &ok)
{
    // Failure is the starting point, so the early returns below need not set it; finding pictures
    // already there counts as success.
    ok = false;
    // An empty path must stop here, because QDir takes it as the current directory and pictures
    // lying there would be copied as samples.
    if (samplesFolder.isEmpty())
        return QStringLiteral("No sample pictures were installed with Vantrel.");
    if (!QDir().mkpath(picturesFolder))
        return QStringLiteral("Cannot make the folder %1.").arg(picturesFolder);
    const QDir folder(picturesFolder);
    // Only files with a valid picture name count, so a folder holding just a text file still gets
    // the samples.
    for (const QString &name : folder.entryList(QDir::Files))
        if (FolderSync::isValidPictureName(name)) {
            ok = true;
            return QStringLiteral("%1 already holds pictures; no samples were added.").arg(picturesFolder);
        }
    int copied = 0;
    for (const QFileInfo &sample : QDir(samplesFolder).entryInfoList(QDir::Files, QDir::Name)) {
        if (!FolderSync::isValidPictureName(sample.fileName()))
            continue;
        const QString target = folder.filePath(sample.fileName());
        // QFile::copy does not overwrite: a target that exists makes it fail, which ends the whole
        // run with `ok` still false.
        if (!QFile::copy(sample.filePath(), target))
            return QStringLiteral("Cannot copy %1 into %2.").arg(sample.fileName(), picturesFolder);
        // Copies of installed files would otherwise be read-only.
        QFile::setPermissions(target,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        ++copied;
    }
    // A samples folder that exists but holds no valid picture is a failure too, with its own
    // message.
    ok = copied > 0;
    return ok ? QStringLiteral("Put %1 sample pictures into %2.").arg(copied).arg(picturesFolder)
              : QStringLiteral("No sample pictures found in %1.").arg(samplesFolder);
}

QString findSamplesFolder()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    // Installed (bin/../share/vantrel/samples), or beside the program in a build folder.
    const QStringList candidates = {QDir(exeDir).filePath(QStringLiteral("../share/vantrel/samples")),
                                    QDir(exeDir).filePath(QStringLiteral("samples"))};
    // The first candidate that is a folder wins, so an installed set goes before one in a build
    // folder. canonicalPath() removes the ".." and resolves links:
    // /usr/bin/../share/vantrel/samples becomes /usr/share/vantrel/samples.
    for (const QString &candidate : candidates)
        if (QFileInfo(candidate).isDir())
            return QDir(candidate).canonicalPath();
    return {};
}

} // namespace vantrel
