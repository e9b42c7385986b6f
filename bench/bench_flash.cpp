// Flash timing, run on a real X screen (see tests/e2e/with-desktop.sh).
//   bench_flash decode    time from the flash timer's firing to the end of the flush, and the longest
//                         stall of the event loop, for large JPEGs, a PNG and a TIFF, natural and fill
//   bench_flash visible [fill]
//                         the on-screen time a separate process sees, against the time asked, for
//                         1, 5, 16 and 50 ms, 20 flashes each, of a 400 x 300 picture at natural
//                         size or filling the screen
// Prints figures only.
#include "core/AppState.h"
#include "core/FlashList.h"
#include "core/Options.h"
#include "core/Prompter.h"
#include "flash/DesktopWatch.h"
#include "flash/FlashScheduler.h"
#include "flash/Window1.h"
#include "overlay/MyOverlay.h"
#include "overlay/ScreenMap.h"
#include "support/ScreenProbe.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantrel;

namespace {

struct Quiet : Prompter
{
    void message(const QString &text, Icon, QWidget *) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    bool confirm(const QString &, QWidget *) override { return false; }
};

double monotonicMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double percentile(QVector<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min<int>(v.size() - 1, int(p * (v.size() - 1) + 0.5))];
}

QImage photoLike(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(250, 140, 30));
    g.setColorAt(0.5, QColor(40, 120, 200));
    g.setColorAt(1, QColor(20, 80, 40));
    p.fillRect(image.rect(), g);
    QRandomGenerator rng(7);
    for (int i = 0; i < 400; ++i) {
        p.setBrush(QColor::fromRgb(rng.generate()));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(rng.bounded(w), rng.bounded(h)), w / 60.0, h / 60.0);
    }
    return image;
}

// The flash machinery of the program, without its windows' start-up.
struct Rig
{
    AppState state;
    FlashList flashList;
    QRandomGenerator randomizer{1};
    Quiet prompter;
    Paths paths;
    Window1 panel{state, flashList};
    MyOverlay overlay;
    FlashScheduler scheduler;
    // Asked before every flash, as in the program.
    DesktopWatch desktop;
    Options options;
    QVector<double> gateMs;

    explicit Rig(const QString &documents)
        : paths{documents + "/.config", documents},
          overlay({state, flashList, randomizer, paths, prompter, [this] { return panel.Slider3()->value(); },
                   [this](qint64 usedNs) {
                       panel.PictureFlashTime()->startBackdated(ModeTimer::Mode::Single, usedNs);
                   }}),
          scheduler(state, overlay, panel)
    {
        const QSize screen = ScreenMap::primary().availableSize();
        state.ScreenWidth = screen.width();
        state.ScreenHeight = screen.height();
        state.MyMode = "ListOrder";
        state.ListPosition = -1;
        panel.Slider3()->setValue(255);
        panel.move(10, 70);
        scheduler.setGate([this] {
            QElapsedTimer clock;
            clock.start();
            const FlashVerdict verdict = mayFlash(desktop.current(), false, options);
            gateMs << clock.nsecsElapsed() / 1e6;
            return verdict;
        });
    }
};

int decodeBench()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("QivPictures");
    QDir().mkpath(folder);
    struct Case
    {
        const char *name;
        QSize size;
        const char *format;
    };
    const Case cases[] = {{"jpeg-1mp.jpg", {1224, 816}, "jpg"},   {"jpeg-12mp.jpg", {4240, 2832}, "jpg"},
                          {"jpeg-24mp.jpg", {6000, 4000}, "jpg"}, {"jpeg-50mp.jpg", {8700, 5800}, "jpg"},
                          {"png-24mp.png", {6000, 4000}, "png"},  {"tiff-24mp.tif", {6000, 4000}, "tif"}};
    for (const Case &c : cases) {
        QImageWriter writer(QDir(folder).filePath(c.name), c.format);
        writer.setQuality(90);
        if (!writer.write(photoLike(c.size.width(), c.size.height()))) {
            std::fprintf(stderr, "cannot write %s: %s\n", c.name, qPrintable(writer.errorString()));
            return 1;
        }
    }

    Rig rig(dir.path());
    rig.panel.show();
    QElapsedTimer clock;
    clock.start();
    // A 1 ms ticker: the longest gap between its ticks is the longest the event loop stood still.
    qint64 lastTick = clock.nsecsElapsed(), longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    ticker.start(1);
    qint64 presentedAt = 0;
    QObject::connect(&rig.overlay, &NativeOverlayWindow::presented,
                     [&] { presentedAt = clock.nsecsElapsed(); });

    std::printf("%-16s %-8s %12s %12s %12s\n", "picture", "mode", "fire->flush", "(median of 3)",
                "longest stall");
    for (const Case &c : cases) {
        for (const bool fill : {false, true}) {
            rig.state.FillScreen = fill;
            rig.flashList.setNames({c.name});
            QVector<double> toFlush;
            qint64 stall = 0;
            for (int i = 0; i < 3; ++i) {
                QEventLoop settle;
                QTimer::singleShot(150, &settle, &QEventLoop::quit);
                settle.exec();
                longestGap = 0;
                lastTick = clock.nsecsElapsed();
                const qint64 fired = clock.nsecsElapsed();
                presentedAt = 0;
                rig.scheduler.PictureFlashTimer_Action();
                toFlush << (presentedAt > 0 ? (presentedAt - fired) / 1e6 : -1);
                QEventLoop after;
                QTimer::singleShot(120, &after, &QEventLoop::quit);
                after.exec();
                stall = std::max(stall, longestGap);
            }
            std::printf("%-16s %-8s %9.1f ms %12s %9.1f ms\n", c.name, fill ? "fill" : "natural",
                        percentile(toFlush, 0.5), "", stall / 1e6);
            std::fflush(stdout);
        }
    }
    return 0;
}

int visibleBench(bool fill)
{
    const QList<int> asked = {1, 5, 16, 50};
    const int perAsk = 20;
    const int spacingMs = 300;
    const QColor background = test::ScreenProbe().pixel(100, 100);

    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return 1;
    const pid_t child = fork();
    if (child == 0) {
        // The probe: its own connection to the X server, in its own process.
        close(pipeFd[0]);
        test::ScreenProbe probe;
        const double offset = monotonicMs() - probe.nowMs();
        const auto flashes =
            probe.watch(probe.width() / 2, probe.height() / 2, background, asked.size() * perAsk,
                        asked.size() * perAsk * spacingMs + 15000, false);
        QByteArray out;
        for (const auto &f : flashes)
            out += QByteArray::number(f.onMs + offset, 'f', 3) + ' ' +
                   QByteArray::number(f.offMs + offset, 'f', 3) + '\n';
        [[maybe_unused]] ssize_t n = write(pipeFd[1], out.constData(), size_t(out.size()));
        close(pipeFd[1]);
        _exit(0);
    }
    close(pipeFd[1]);

    int argc = 1;
    char name[] = "bench_flash";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("QivPictures"));
    QImage red(400, 300, QImage::Format_RGB32);
    red.fill(Qt::red);
    red.save(dir.filePath("QivPictures/red.png"));
    Rig rig(dir.path());
    rig.flashList.setNames({"red.png"});
    rig.state.FillScreen = fill;
    rig.panel.show();
    QEventLoop warm;
    QTimer::singleShot(1000, &warm, &QEventLoop::quit);
    warm.exec();

    // When the flush returned and when taking the picture down began, to set against what the probe saw.
    QVector<double> presented, hidden;
    QObject::connect(&rig.overlay, &NativeOverlayWindow::presented, [&] { presented << monotonicMs(); });
    QObject::connect(&rig.panel, &Window1::flashOver, [&] { hidden << monotonicMs(); });

    QVector<double> fired;
    for (int ms : asked) {
        rig.panel.Slider1()->setValue(ms);
        for (int i = 0; i < perAsk; ++i) {
            fired << monotonicMs();
            rig.scheduler.PictureFlashTimer_Action();
            QEventLoop wait;
            QTimer::singleShot(spacingMs, &wait, &QEventLoop::quit);
            wait.exec();
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    QByteArray report;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFd[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, int(n));
    QVector<QPair<double, double>> seen;
    for (const QByteArray &line : report.split('\n'))
        if (line.contains(' '))
            seen << qMakePair(line.split(' ')[0].toDouble(), line.split(' ')[1].toDouble());

    const QScreen *screen = QGuiApplication::primaryScreen();
    std::printf("compositor: %s, refresh rate %.0f Hz, a 400 x 300 picture %s\n",
                NativeOverlayWindow::compositorActive() ? "yes" : "no", screen->refreshRate(),
                fill ? "filling the screen" : "at natural size");
    std::printf("%6s %6s %20s %22s %12s\n", "asked", "seen", "visible median/p95", "|visible-asked| med/p95",
                "min/max");
    QVector<double> showLead, hideLag;
    for (int a = 0; a < asked.size(); ++a) {
        QVector<double> visible, error;
        for (int i = 0; i < perAsk; ++i) {
            const double t = fired[a * perAsk + i];
            for (const auto &[on, off] : seen) {
                if (on >= t && on < t + spacingMs - 50 && off > on) {
                    visible << off - on;
                    error << std::abs(off - on - asked[a]);
                    const int k = a * perAsk + i;
                    if (asked[a] >= 16 && k < presented.size() && k < hidden.size()) {
                        showLead << presented[k] - on;
                        hideLag << off - hidden[k];
                    }
                    break;
                }
            }
        }
        std::printf("%4d ms %3d/%-2d %8.2f / %6.2f ms %10.2f / %6.2f ms %5.1f/%5.1f\n", asked[a],
                    int(visible.size()), perAsk, percentile(visible, 0.5), percentile(visible, 0.95),
                    percentile(error, 0.5), percentile(error, 0.95),
                    visible.isEmpty() ? 0 : *std::min_element(visible.begin(), visible.end()),
                    visible.isEmpty() ? 0 : *std::max_element(visible.begin(), visible.end()));
    }
    std::printf(
        "for 16 and 50 ms: seen before the flush returned by %.2f ms (median); gone %.2f ms after the "
        "on-screen timer fired (median)\n",
        percentile(showLead, 0.5), percentile(hideLag, 0.5));
    std::printf(
        "asking the desktop whether to flash (lock, screen saver, full screen, idle): %.3f ms median, "
        "%.3f ms p95, %.3f ms longest, over %d flashes\n",
        percentile(rig.gateMs, 0.5), percentile(rig.gateMs, 0.95),
        rig.gateMs.isEmpty() ? 0.0 : *std::max_element(rig.gateMs.begin(), rig.gateMs.end()),
        int(rig.gateMs.size()));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray what = argc > 1 ? QByteArray(argv[1]) : QByteArray("decode");
    if (what == "visible")
        return visibleBench(argc > 2 && QByteArray(argv[2]) == "fill");
    QApplication app(argc, argv);
    return decodeBench();
}
