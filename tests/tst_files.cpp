#include "core/TextFile.h"
#include "library/ListFile.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantrel;

class FilesTest : public QObject
{
    Q_OBJECT
private slots:
    void splitLines_data();
    void splitLines();
    void failedWriteKeepsTheOldFile();
    void killedWriterLeavesOldOrNewNeverTorn();
    void savingThroughSymbolicLinks_data();
    void savingThroughSymbolicLinks();
};

void FilesTest::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("LF") << "a\nb\n" << QStringList{"a", "b"};
    QTest::newRow("CR LF") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("lone CR") << "a\rb" << QStringList{"a", "b"};
    QTest::newRow("no final terminator") << "a\nb" << QStringList{"a", "b"};
    QTest::newRow("empty lines kept") << "a\n\n\nb\n" << QStringList{"a", "", "", "b"};
    QTest::newRow("CR then LF then LF") << "a\r\n\nb" << QStringList{"a", "", "b"};
    QTest::newRow("empty") << "" << QStringList{};
}

void FilesTest::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(TextFile::splitLines(text), lines);
}

// A full disk, simulated with a file size limit that holds for root too.
void FilesTest::failedWriteKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("vantrellist.txt");
    test::writeFile(path, "old.jpg\t1\n");

    struct rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    tight.rlim_cur = 64;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool written = TextFile::writeAtomically(path, QByteArray(4096, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!written);
    QCOMPARE(test::readFile(path), QByteArray("old.jpg\t1\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"vantrellist.txt"});
}

// Dotfile managers keep the files as links into a repository; a save must land in the linked file and
// leave the link in place.
void FilesTest::savingThroughSymbolicLinks_data()
{
    QTest::addColumn<QStringList>("links"); // "name>target", made in order
    QTest::addColumn<QString>("landsIn");
    QTest::newRow("relative link") << QStringList{"vantrel.txt>repo/vantrel.txt"} << "repo/vantrel.txt";
    QTest::newRow("absolute link") << QStringList{"vantrel.txt>@/repo/vantrel.txt"} << "repo/vantrel.txt";
    QTest::newRow("chain of links") << QStringList{"mid.txt>repo/vantrel.txt", "vantrel.txt>mid.txt"}
                                    << "repo/vantrel.txt";
    QTest::newRow("link to a file not yet there")
        << QStringList{"vantrel.txt>repo/new.txt"} << "repo/new.txt";
    QTest::newRow("loop replaces the link")
        << QStringList{"a.txt>vantrel.txt", "vantrel.txt>a.txt"} << "vantrel.txt";
}

void FilesTest::savingThroughSymbolicLinks()
{
    QFETCH(QStringList, links);
    QFETCH(QString, landsIn);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("repo"));
    test::writeFile(dir.filePath("repo/vantrel.txt"), "old\n");
    for (const QString &link : links) {
        QString target = link.section('>', 1);
        target.replace('@', dir.path());
        QCOMPARE(::symlink(QFile::encodeName(target).constData(),
                           QFile::encodeName(dir.filePath(link.section('>', 0, 0))).constData()),
                 0);
    }
    const QString path = dir.filePath("vantrel.txt");
    QVERIFY(TextFile::writeAtomically(path, "new\n"));

    QCOMPARE(test::readFile(dir.filePath(landsIn)), QByteArray("new\n"));
    if (landsIn != "vantrel.txt") {
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(test::readFile(path), QByteArray("new\n"));
    }
    // No temporary file left anywhere.
    for (const QString &folder : {dir.path(), dir.filePath("repo")})
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QVERIFY2(!name.contains(".txt."), qPrintable(name));
}

// A child saves two different lists over and over and is killed at arbitrary moments: the file on
// disk must each time be exactly one of the two.
void FilesTest::killedWriterLeavesOldOrNewNeverTorn()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("vantrellist.txt");
    ImageList a, b;
    for (int i = 0; i < 20000; ++i) {
        a.append(ImageRow::picture(QStringLiteral("picture-%1.jpg").arg(i), true));
        b.append(ImageRow::picture(QStringLiteral("another-name-%1.png").arg(i), false));
    }
    QVERIFY(ListFile::save(path, a));
    const QByteArray bytesA = test::readFile(path);
    const QByteArray bytesB = TextFile::joinLines(ListFile::format(b));

    int sawA = 0, sawB = 0;
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            for (int i = 0;; ++i)
                ListFile::save(path, (i % 2) ? a : b);
        }
        usleep(20000 + round * 7919 % 30000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const QByteArray now = test::readFile(path);
        QVERIFY2(now == bytesA || now == bytesB,
                 qPrintable(QStringLiteral("torn file of %1 bytes").arg(now.size())));
        (now == bytesA ? sawA : sawB)++;
    }
    qInfo("old/new seen: %d/%d", sawA, sawB);
}

QTEST_GUILESS_MAIN(FilesTest)
#include "tst_files.moc"
