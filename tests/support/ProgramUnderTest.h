#pragma once

#include "support/TestFiles.h"

#include <QDir>
#include <QImage>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace vantrel::test {

// The real program (VANTREL_BINARY) on the test's X screen with a fresh home of its own: settings,
// list and pictures written by the test before it starts; ended with SIGTERM when the test is done.
struct ProgramUnderTest
{
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    QString pictures() const { return home.filePath("Documents/QivPictures"); }
    QString preferences() const { return home.filePath(".config"); }

    void start(const QByteArray &settings, const QByteArray &list, const QList<QPair<QString, QImage>> &files,
               const QByteArray &options = QByteArray())
    {
        writeFile(home.filePath(".config/vantrel.txt"), settings);
        writeFile(home.filePath(".config/vantrellist.txt"), list);
        if (!options.isEmpty())
            writeFile(home.filePath(".config/vantreloptions.txt"), options);
        QDir().mkpath(pictures());
        for (const auto &[name, image] : files)
            QVERIFY(image.save(QDir(pictures()).filePath(name)));
        env.insert("HOME", home.path());
        env.insert("VANTREL_FLASH_LOG", home.filePath("flash.log"));
        env.insert("XDG_RUNTIME_DIR", home.path());
        env.remove("XDG_CONFIG_HOME");
        env.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QString::fromLocal8Bit(qgetenv("VANTREL_BINARY")), {});
        QVERIFY2(process.waitForStarted(), "cannot start the program");
    }

    // The pictures the program says it put on screen, in order: "<ms since epoch> <name>" lines.
    QStringList flashLog() const
    {
        QStringList presented;
        for (const QString &line : flashEvents())
            if (!line.contains('\t'))
                presented << line;
        return presented;
    }
    // Everything it logged: also "<ms>\ttaken down early" when a lock took a picture down, and
    // "<ms>\tskipped <reason>" for a flash held back.
    QStringList flashEvents() const
    {
        return QString::fromUtf8(readFile(home.filePath("flash.log"))).split('\n', Qt::SkipEmptyParts);
    }

    // Flashes it held back for `reason` ("locked", "full screen", ...): "<ms>\tskipped <reason>" lines.
    int skips(const QString &reason) const
    {
        return int(flashEvents().filter(QStringLiteral("\tskipped ") + reason).size());
    }

    ~ProgramUnderTest()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(10000))
                process.kill();
        }
    }
};

} // namespace vantrel::test
