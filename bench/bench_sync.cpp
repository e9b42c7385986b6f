// Start-up synchronisation at scale: load the list file, list the pictures folder, add new pictures,
// drop missing ones, save the list; then the maintenance window built and painted over that list.
// Each size runs in a child process of its own so that its peak memory is its own.
//   bench_sync [sizes...]      default 1000 10000 100000
#include "core/AppControl.h"
#include "core/AppState.h"
#include "core/FlashList.h"
#include "library/ImageLibrary.h"
#include "library/Maintenance.h"
#include "library/WordwellView.h"
#include "ui/MessageBoxPrompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantrel;

namespace {

// Stands in for the user and the application. Every question is answered no, and requests to
// pause, resume, close or quit do nothing, so no call the library makes through these interfaces
// can stop a timed run.
struct Silent : MessageBoxPrompter, AppControl
{
    void message(const QString &text, Icon, QWidget *) override
    {
        // To stderr, so that stdout carries only the result lines.
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    bool confirm(const QString &, QWidget *) override { return false; }
    void resumeFlashing(Pause) override {}
    void pauseFlashing(Pause) override {}
    void closeControlPanel() override {}
    void quitApplication(int) override {}
};

// On Linux ru_maxrss is in KiB and is a high-water mark: it never falls when memory is freed.
long peakKiB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// n pictures in the folder; the list names 90% of them, in another order and case, plus 10% that are
// gone, under 100 categories. So a tenth is added and a tenth removed.
void prepare(const Paths &paths, int n)
{
    QDir().mkpath(paths.picturesFolder());
    QDir().mkpath(paths.preferencesFolder);
    const QByteArray folder = QFile::encodeName(paths.picturesFolder());
    for (int i = 0; i < n; ++i) {
        const QByteArray name = folder + QByteArray("/Picture-") + QByteArray::number(i) + ".jpg";
        // The pictures are empty files: only their names matter here.
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    QFile list(paths.listFile());
    if (!list.open(QIODevice::WriteOnly))
        qFatal("cannot write the list");
    QByteArray out;
    // Counts down, so the list runs against the folder's numbering. For example, 12 gives
    // "PICTURE-12.JPG" with 0, 13 gives "gone-13.jpg" with 1, and 17 gives no line.
    for (int i = n - 1; i >= 0; --i) {
        if (i % 1000 == 0)
            out += "*Category " + QByteArray::number(i / 1000) + "\t2\n";
        if (i % 10 == 3)
            out += "gone-" + QByteArray::number(i) + ".jpg\t1\n";
        else if (i % 10 != 7)
            out += "PICTURE-" + QByteArray::number(i) + ".JPG\t" + QByteArray::number(i % 2) + "\n";
    }
    list.write(out);
}

int runOne(int n)
{
    // Declared first, so the folder is deleted last, after the window and the library.
    QTemporaryDir home;
    const Paths paths{home.filePath(".config"), home.filePath("Documents")};
    prepare(paths, n);
    // Read after the folder and list are made, so their cost is in the baseline.
    const long before = peakKiB();

    Silent silent;
    FlashList flash;
    QElapsedTimer t;
    t.start();
    ImageLibrary library(paths, flash, silent, silent);
    library.LoadImageList();
    // The readings up to the save run on from one start, so a step is the difference of two: load
    // at 5 ms and scan at 12 ms means the scan took 7.
    const qint64 load = t.nsecsElapsed();
    library.ScanPicturesFolder();
    const qint64 scan = t.nsecsElapsed();
    library.AddNewPictures();
    library.RemoveMissingPictures();
    const qint64 sync = t.nsecsElapsed();
    library.SaveImageList();
    const qint64 total = t.nsecsElapsed();
    // Read before the window exists, which keeps its memory out of the figure.
    const long afterSync = peakKiB();

    t.restart();
    AppState state;
    Maintenance window(state, paths, flash, silent, silent);
    window.resize(622, 800);
    window.show();
    window.Wordwell()->scrollToBottom();
    // Paints at once, without an event loop. A null pixmap makes the run fail.
    const QPixmap shot = window.grab();
    const qint64 view = t.nsecsElapsed();

    std::printf("%7d pictures: sync %7.1f ms (load %6.1f, scan %6.1f, add+remove %6.1f, save %6.1f)  "
                "rows %d, flash list %d  peak +%ld KiB (%ld KiB)  window+paint %6.1f ms\n",
                n, total / 1e6, load / 1e6, (scan - load) / 1e6, (sync - scan) / 1e6, (total - sync) / 1e6,
                int(library.rows().size()), flash.count(), afterSync - before, afterSync, view / 1e6);
    return shot.isNull() ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QList<int> sizes;
    // Text that is not a number becomes 0, which runs with an empty folder.
    for (int i = 1; i < argc; ++i)
        sizes.append(QByteArray(argv[i]).toInt());
    if (sizes.isEmpty())
        sizes = {1000, 10000, 100000};
    // A forked child inherits unflushed output and would print it again.
    std::fflush(stdout);
    for (int n : sizes) {
        const pid_t child = fork();
        if (child == 0) {
            // Must come before QApplication, which picks its platform as it is built. A platform
            // already set is kept.
            qputenv("QT_QPA_PLATFORM",
                    qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
            // Qt sees only the program name, not the sizes.
            int childArgc = 1;
            QApplication app(childArgc, argv);
            const int rc = runOne(n);
            // _exit does not flush stdio, so without this a piped result would be lost.
            std::fflush(stdout);
            _exit(rc);
        }
        int status = 0;
        // Waiting here runs the sizes one at a time, so they do not compete.
        waitpid(child, &status, 0);
        // A child ended by a signal, as after qFatal, also stops the remaining sizes.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
    }
    return 0;
}
