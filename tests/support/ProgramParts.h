#pragma once

#include "RecordingPrompter.h"
#include "TestFiles.h"
#include "core/AppControl.h"
#include "core/AppState.h"
#include "core/FlashList.h"
#include "core/Paths.h"

#include <QDir>
#include <QTemporaryDir>

namespace vantrel::test {

// What the windows asked of the program, counted.
struct RecordingControl : AppControl
{
    void resumeFlashing(Pause) override { ++resumed; }
    void pauseFlashing(Pause) override {}
    void closeControlPanel() override { ++closed; }
    void quitApplication(int status) override
    {
        ++quit;
        quitStatus = status;
    }
    int resumed = 0, closed = 0, quit = 0, quitStatus = -1;
};

// Everything a window of the program is made with, over a home of its own: a pictures folder and a
// list file holding `list`.
struct ProgramParts
{
    QTemporaryDir home;
    Paths paths{home.filePath(".config"), home.filePath("Documents")};
    AppState state;
    FlashList flash;
    RecordingPrompter prompter;
    RecordingControl control;

    explicit ProgramParts(const QByteArray &list)
    {
        QDir().mkpath(paths.preferencesFolder);
        QDir().mkpath(paths.picturesFolder());
        writeFile(paths.listFile(), list);
    }
    QString picture(const QString &name) const { return QDir(paths.picturesFolder()).filePath(name); }
};

} // namespace vantrel::test
