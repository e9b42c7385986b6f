#include "core/TextFile.h"
#include "library/ListFile.h"
#include "library/PictureFiles.h"
#include "support/TestFiles.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
    void failedRenameReportsAndLeavesNoTemporary();
    void replacedFileKeepsItsPermissions();
    void specialFilesAreUnreadableNotBlocking();
    void staleTemporariesRemovedAtStart();
    void trashKeepsWhereEachPictureWas_data();
    void trashKeepsWhereEachPictureWas();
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
    QString error;
    const bool written = TextFile::writeAtomically(path, QByteArray(4096, 'x'), &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!written);
    QVERIFY2(error.contains("too large", Qt::CaseInsensitive), qPrintable(error)); // EFBIG, said as such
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

// The last step fails (the name is taken by a folder): the save says so and leaves nothing behind.
void FilesTest::failedRenameReportsAndLeavesNoTemporary()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("vantrellist.txt");
    QVERIFY(QDir().mkpath(QDir(path).filePath("inside")));
    QVERIFY(!TextFile::writeAtomically(path, "a.jpg\t1\n"));
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{"vantrellist.txt"});
    QVERIFY(QFileInfo(path).isDir());
}

// The list is private: a file the user made 0600 stays 0600 when it is replaced. A file made new
// gets what any program's would under the user's umask, so a shared setup can still read it.
void FilesTest::replacedFileKeepsItsPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("vantrellist.txt");
    const auto modeOf = [](const QString &file) {
        struct stat st;
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? mode_t(st.st_mode & 07777) : mode_t(0);
    };
    for (const mode_t mode : {mode_t(0600), mode_t(0644), mode_t(0640)}) {
        test::writeFile(path, "old\n");
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
        QVERIFY(TextFile::writeAtomically(path, "new\n"));
        QCOMPARE(modeOf(path), mode);
        QCOMPARE(test::readFile(path), QByteArray("new\n"));
    }
    const mode_t before = ::umask(0);
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        ::umask(mask);
        const QString fresh = dir.filePath(QStringLiteral("new-%1.txt").arg(mask, 3, 8, QLatin1Char('0')));
        const bool written = TextFile::writeAtomically(fresh, "new\n");
        ::umask(before);
        QVERIFY(written);
        QCOMPARE(modeOf(fresh), mode_t(0666 & ~mask));
    }
}

// A FIFO where a file belongs would block a reader for ever: it reads as unreadable at once.
void FilesTest::specialFilesAreUnreadableNotBlocking()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("vantrel.txt");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QStringList lines;
    QCOMPARE(TextFile::readLines(fifo, lines), TextFile::ReadResult::Unreadable);
    QCOMPARE(TextFile::readLines(dir.path(), lines), TextFile::ReadResult::Unreadable);
    QCOMPARE(TextFile::readLines(dir.filePath("missing.txt"), lines), TextFile::ReadResult::Missing);
    QCOMPARE(::symlink("nowhere.txt", QFile::encodeName(dir.filePath("dangling.txt")).constData()), 0);
    QCOMPARE(TextFile::readLines(dir.filePath("dangling.txt"), lines), TextFile::ReadResult::Missing);
}

// Saves killed half-way leave "<file>.XXXXXX" beside the file; the next start removes those of
// earlier runs, and nothing else.
void FilesTest::staleTemporariesRemovedAtStart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("vantrellist.txt");
    test::writeFile(path, "a.jpg\t1\n");
    const QStringList stale = {"vantrellist.txt.Ab3xYz", "vantrellist.txt.000000"};
    const QStringList kept = {"vantrellist.txt.bak",    "vantrellist.txt.Ab3xY", "vantrellist.txt.Ab3xYz1",
                              "vantrellist.txt.Ab-xYz", "vantrel.txt.Ab3xYz",    "other.txt.Ab3xYz",
                              "vantrellist.txt.fresh1"};
    for (const QString &name : stale + kept)
        test::writeFile(dir.filePath(name), "x");
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    const QDateTime earlier = started.addSecs(-60);
    for (const QString &name : stale + kept) {
        if (name == "vantrellist.txt.fresh1")
            continue; // written during this run: perhaps a save going on right now
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(earlier, QFileDevice::FileModificationTime));
    }
    // A link that only looks like a temporary is the user's: neither it nor what it names is touched.
    const QString lookalike = dir.filePath("vantrellist.txt.Lnk123");
    const QString linked = dir.filePath("kept-by-the-user.txt");
    test::writeFile(linked, "mine\n");
    {
        QFile f(linked);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(earlier, QFileDevice::FileModificationTime));
    }
    QCOMPARE(::symlink("kept-by-the-user.txt", QFile::encodeName(lookalike).constData()), 0);
    QCOMPARE(TextFile::removeStaleTemporaries(path, started), stale.size());
    QVERIFY(QFileInfo(lookalike).isSymLink());
    QCOMPARE(test::readFile(linked), QByteArray("mine\n"));
    for (const QString &name : stale)
        QVERIFY2(!QFile::exists(dir.filePath(name)), qPrintable(name));
    for (const QString &name : kept)
        QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
    QCOMPARE(test::readFile(path), QByteArray("a.jpg\t1\n"));

    // The list a symbolic link into a dotfiles folder: saves land, and leave their temporaries, beside
    // the link's target; those are the ones that go.
    QVERIFY(QDir(dir.path()).mkpath("dotfiles"));
    QVERIFY(QDir(dir.path()).mkpath("config"));
    const QString target = dir.filePath("dotfiles/vantrellist.txt"),
                  link = dir.filePath("config/vantrellist.txt");
    test::writeFile(target, "a.jpg\t1\n");
    QCOMPARE(::symlink("../dotfiles/vantrellist.txt", QFile::encodeName(link).constData()), 0);
    const QString leftBeside = dir.filePath("dotfiles/vantrellist.txt.Qw3rty");
    test::writeFile(leftBeside, "x");
    QFile old(leftBeside);
    QVERIFY(old.open(QIODevice::ReadWrite));
    QVERIFY(old.setFileTime(earlier, QFileDevice::FileModificationTime));
    old.close();
    QCOMPARE(TextFile::removeStaleTemporaries(link, started), 1);
    QVERIFY(!QFile::exists(leftBeside));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(test::readFile(link), QByteArray("a.jpg\t1\n"));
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
    QElapsedTimer oneSave;
    oneSave.start();
    QVERIFY(ListFile::save(path, a));
    // Kills are spread over a few saves' time, however fast this build and machine save.
    const qint64 saveUs = std::max<qint64>(oneSave.nsecsElapsed() / 1000, 1000);
    const QByteArray bytesA = test::readFile(path);
    const QByteArray bytesB = TextFile::joinLines(ListFile::format(b));

    // Killed at varying moments until both versions have been found at least twice (bounded): every
    // time the file is one of them, whole.
    int sawA = 0, sawB = 0, round = 0;
    for (; round < 300 && (round < 12 || sawA < 2 || sawB < 2); ++round) {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Each round begins with the other version: on a busy machine a child may finish only
            // one save before its kill, and both versions are still seen.
            for (int i = round;; ++i)
                ListFile::save(path, (i % 2) ? a : b);
        }
        usleep(useconds_t(saveUs / 2 + saveUs * (round * 7919 % 4000) / 1000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const QByteArray now = test::readFile(path);
        QVERIFY2(now == bytesA || now == bytesB,
                 qPrintable(QStringLiteral("torn file of %1 bytes").arg(now.size())));
        (now == bytesA ? sawA : sawB)++;
    }
    QVERIFY2(sawA >= 2 && sawB >= 2,
             qPrintable(QStringLiteral("after %1 kills: %2 old, %3 new").arg(round).arg(sawA).arg(sawB)));
    // Nothing but the list is left beside it once the next start has cleaned up.
    TextFile::removeStaleTemporaries(path, QDateTime::currentDateTime().addSecs(1));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"vantrellist.txt"});
}

void FilesTest::trashKeepsWhereEachPictureWas_data()
{
    QTest::addColumn<bool>("ownMount");   // on a file system of its own, not the home folder's
    QTest::addColumn<QString>("before");  // what the trash holds already
    QTest::addColumn<QString>("name");    // the picture's name
    QTest::addColumn<QByteArray>("path"); // the record's Path, below the home folder or the mount
    QTest::addColumn<QString>("trash");   // where it goes, below the same; empty: nowhere
    QTest::addColumn<QString>("trashName");

    const QString uid = QString::number(::getuid());
    QTest::newRow("home: percent and blank")
        << false << ""
        << "5%41 x.png" << QByteArray("pics/5%2541%20x.png") << "data/Trash"
        << "5%41 x.png";
    QTest::newRow("home: not ASCII") << false << ""
                                     << "Br\u00fccke \u00e9.jpg"
                                     << QByteArray("pics/Br%C3%BCcke%20%C3%A9.jpg") << "data/Trash"
                                     << "Br\u00fccke \u00e9.jpg";
    // Another file's record and file, a record without its file, a file without its record.
    QTest::newRow("home: names taken") << false << "taken"
                                       << "Best.png" << QByteArray("pics/Best.png") << "data/Trash"
                                       << "Best 4.png";
    QTest::newRow("home: a percent in a name taken")
        << false << "taken, percent"
        << "5%41 x.png" << QByteArray("pics/5%2541%20x.png") << "data/Trash"
        << "5%41 x 2.png";
    QTest::newRow("mount: its own trash made")
        << true << ""
        << "5%41 x.png" << QByteArray("pics/5%2541%20x.png") << ".Trash-" + uid << "5%41 x.png";
    QTest::newRow("mount: shared trash") << true << "shared"
                                         << "a.png" << QByteArray("pics/a.png") << ".Trash/" + uid << "a.png";
    QTest::newRow("mount: shared trash without the sticky bit")
        << true << "shared, not sticky"
        << "a.png" << QByteArray("pics/a.png") << ".Trash-" + uid << "a.png";
    QTest::newRow("mount: own trash open to others") << true << "open"
                                                     << "a.png" << QByteArray() << ""
                                                     << "";
    QTest::newRow("mount: own trash a link") << true << "link"
                                             << "a.png" << QByteArray() << ""
                                             << "";
    QTest::newRow("mount: own trash a file") << true << "file"
                                             << "a.png" << QByteArray() << ""
                                             << "";
}

// A picture goes to the trash that a file manager looks in, with a record that puts it back under its
// own name; nothing in the trash is written over, and a trash someone else could reach is not used.
void FilesTest::trashKeepsWhereEachPictureWas()
{
    QFETCH(bool, ownMount);
    QFETCH(QString, before);
    QFETCH(QString, name);
    QFETCH(QByteArray, path);
    QFETCH(QString, trash);
    QFETCH(QString, trashName);

    QTemporaryDir home, mount;
    const QByteArray dataHomeBefore = qgetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHomeBefore); });
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    QString top = QFileInfo(home.path()).canonicalFilePath();
    if (ownMount) {
        if (::mount("tmpfs", QFile::encodeName(mount.path()).constData(), "tmpfs", 0, "size=4m") != 0)
            QSKIP("a file system of its own needs mounting, which only root may do here");
        top = QFileInfo(mount.path()).canonicalFilePath();
    }
    const auto unmount = qScopeGuard([&] {
        if (ownMount)
            ::umount2(QFile::encodeName(mount.path()).constData(), MNT_DETACH);
    });
    const QDir at(top);
    const QString uid = QString::number(::getuid());
    if (before == "taken, percent") {
        test::writeFile(home.filePath("data/Trash/files/" + name), "theirs");
    } else if (before == "taken") {
        test::writeFile(home.filePath("data/Trash/files/Best.png"), "theirs");
        test::writeFile(home.filePath("data/Trash/info/Best.png.trashinfo"), "their record");
        test::writeFile(home.filePath("data/Trash/info/Best 2.png.trashinfo"), "a record alone");
        test::writeFile(home.filePath("data/Trash/files/Best 3.png"), "a file alone");
    } else if (before.startsWith("shared")) {
        QVERIFY(at.mkdir(".Trash"));
        QCOMPARE(
            ::chmod(QFile::encodeName(at.filePath(".Trash")).constData(), before == "shared" ? 01777 : 0777),
            0);
    } else if (before == "open") {
        QVERIFY(at.mkdir(".Trash-" + uid));
        QCOMPARE(::chmod(QFile::encodeName(at.filePath(".Trash-" + uid)).constData(), 0755), 0);
    } else if (before == "link") {
        QVERIFY(at.mkdir("elsewhere"));
        QCOMPARE(::chmod(QFile::encodeName(at.filePath("elsewhere")).constData(), 0700), 0);
        QVERIFY(QFile::link(at.filePath("elsewhere"), at.filePath(".Trash-" + uid)));
    } else if (before == "file") {
        test::writeFile(at.filePath(".Trash-" + uid), "not a folder");
    }
    const QString picture = at.filePath("pics/" + name);
    test::writeFile(picture, "picture bytes");

    QCOMPARE(PictureFiles::trashCanTake(picture), !trash.isEmpty());
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    QCOMPARE(PictureFiles::moveToTrash(picture), !trash.isEmpty());
    const QDateTime end = QDateTime::currentDateTime().addSecs(1);
    if (trash.isEmpty()) {
        QCOMPARE(test::readFile(picture), QByteArray("picture bytes"));
        struct stat st;
        if (before == "open") {
            QCOMPARE(::lstat(QFile::encodeName(at.filePath(".Trash-" + uid)).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 0777), 0755);
            QVERIFY(QDir(at.filePath(".Trash-" + uid)).isEmpty());
        }
        if (before == "link")
            QVERIFY(QDir(at.filePath("elsewhere")).isEmpty());
        return;
    }
    QVERIFY(!QFileInfo::exists(picture));
    const QDir folder(ownMount ? at.filePath(trash) : home.filePath(trash));
    QCOMPARE(test::readFile(folder.filePath("files/" + trashName)), QByteArray("picture bytes"));
    const QByteArray record = test::readFile(folder.filePath("info/" + trashName + ".trashinfo"));
    // A full path in the home trash; on another file system, from its top, which may be mounted
    // elsewhere next time.
    const QByteArray full = ownMount ? path : QFile::encodeName(top).toPercentEncoding("/") + '/' + path;
    const QRegularExpression shape(
        "^\\[Trash Info\\]\nPath=([^\n]*)\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\n$");
    const QRegularExpressionMatch match = shape.match(QString::fromUtf8(record));
    QVERIFY2(match.hasMatch(), record.constData());
    QCOMPARE(match.captured(1).toUtf8(), full);
    const QDateTime deleted = QDateTime::fromString(match.captured(2), Qt::ISODate);
    QVERIFY2(deleted >= start.addMSecs(-start.time().msec()) && deleted <= end, record.constData());
    // Made private, and with nothing of the save left beside the records.
    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(folder.path()).constData(), &st), 0);
    if (before.isEmpty())
        QCOMPARE(int(st.st_mode & 0777), 0700);
    for (const QString &entry :
         QDir(folder.filePath("info")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        QVERIFY2(entry.endsWith(".trashinfo"), qPrintable(entry));
    if (before == "taken") {
        QCOMPARE(test::readFile(home.filePath("data/Trash/files/Best.png")), QByteArray("theirs"));
        QCOMPARE(test::readFile(home.filePath("data/Trash/info/Best.png.trashinfo")),
                 QByteArray("their record"));
        QCOMPARE(test::readFile(home.filePath("data/Trash/info/Best 2.png.trashinfo")),
                 QByteArray("a record alone"));
        QVERIFY(!QFileInfo::exists(home.filePath("data/Trash/files/Best 2.png")));
        QVERIFY(!QFileInfo::exists(home.filePath("data/Trash/info/Best 3.png.trashinfo")));
    }
}

QTEST_GUILESS_MAIN(FilesTest)
#include "tst_files.moc"
