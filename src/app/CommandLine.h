#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

// What the command line asks for. Read without a QCoreApplication, so that --help and --version work
// where there is no display and nothing else of the program starts.
struct CommandLine
{
    enum class Action
    {
        Run,
        Help,
        Version,
        PicturesFolder,
        AddSamples,
        Status,
        Error
    };
    Action action = Action::Run;
    QString error; // for Action::Error: one line saying what was wrong

    static CommandLine parse(const QStringList &arguments);
    // The usage text --help prints, also printed after an error.
    static QString helpText();
    static QString versionText();
};

// Copies the shipped sample pictures from `samplesFolder` into `picturesFolder` (made if missing) when
// the latter holds no picture. Returns a line for the user; `ok` is false when something failed.
QString addSamplePictures(const QString &samplesFolder, const QString &picturesFolder, bool &ok);

// Where the sample pictures were installed, or next to the build; empty when nowhere.
QString findSamplesFolder();

} // namespace vantrel
