// Flash timing, run on a real X screen (see tests/e2e/with-desktop.sh).
//   bench_flash decode    time from the flash timer's firing to the end of the flush, and the longest
//                         stall of the event loop, for large JPEGs, a PNG and a TIFF, natural and fill
//   bench_flash cycle [flashes] [period ms] [kind] [darkness]
//                         the real flash cycle, driven by the control panel's period timer, for each
//                         picture kind, natural and fill: delay from the timer's due time to the picture
//                         reaching the X server (median, p95), the longest stall of the event loop, and
//                         both for a bare window that only shows an image composed beforehand, flashed
//                         as often on the same period right after (the machine's own jitter);
//                         `kind` (e.g. "50mp", "png-24mp.png fill") runs only the kinds whose name holds it
//                         ("" for all; "phrase" for phrases, drawn and composed ahead as pictures
//                         are); `darkness` 0-255 (255, opaque, by default): below it a flash
//                         without a compositor blends onto the screen it captures
//   bench_flash phrase [width]
//                         how long a phrase takes to draw and compose (wrapped to 80 % of `width`, 1440
//                         by default, at 72 pt, with its darkness mask), for short and long Latin
//                         phrases, Arabic and Hindi: the work a phrase adds ahead of its flash; and
//                         pasted paragraphs of 300, 2,000 and 10,000 characters at 72 and 400 pt, flash
//                         after flash: the first flash's time, the later ones', and the memory
//   bench_flash visible [fill]
//                         the on-screen time a separate process sees, against the time asked, for
//                         1, 5, 16 and 50 ms, 20 flashes each, of a 400 x 300 picture at natural
//                         size or filling the screen
// Prints figures only.
#include "BenchSupport.h"
#include "core/AppState.h"
#include "core/FlashList.h"
#include "core/Options.h"
#include "desktop/DesktopWatch.h"
#include "flash/FlashScheduler.h"
#include "flash/Window1.h"
#include "overlay/MyOverlay.h"
#include "overlay/ScreenWatch.h"
#include "picture/ContextTypes.h"
#include "picture/PhraseImage.h"
#include "support/ScreenProbe.h"
#include "ui/MessageBoxPrompter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

using namespace vantrel;
using namespace vantrel::bench;

namespace {

struct Quiet : MessageBoxPrompter
{
    void message(const QString &text, Icon, QWidget *) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    bool confirm(const QString &, QWidget *) override { return false; }
};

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
        const QSize screen = ScreenWatch::read().mapOf(-1).availableSize();
        state.ScreenWidth = screen.width();
        state.ScreenHeight = screen.height();
        state.MyMode = "ListOrder";
        state.ListPosition = -1;
        panel.Slider3()->setValue(255);
        panel.move(10, 70);
        overlay.mapAhead();
        // Nobody touches the keyboard during a benchmark; the idle rule would stop it after 5 minutes.
        options.idleMinutes = 0;
        scheduler.setGate([this] {
            QElapsedTimer clock;
            clock.start();
            const FlashVerdict verdict =
                mayFlash(desktop.current(), false, options, QDateTime::currentDateTime());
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
    if (!writePictureKinds(folder))
        return 1;

    Rig rig(dir.path());
    rig.panel.show();
    Heartbeat heartbeat;
    qint64 presentedAt = 0;
    QObject::connect(&rig.overlay, &NativeOverlayWindow::presented, [&] { presentedAt = heartbeat.now(); });

    std::printf("%-16s %-8s %12s %12s %12s\n", "picture", "mode", "fire->flush", "(median of 3)",
                "longest stall");
    for (const PictureKind &c : pictureKinds()) {
        for (const bool fill : {false, true}) {
            rig.state.FillScreen = fill;
            rig.flashList.setNames({c.name});
            QVector<double> toFlush;
            qint64 stall = 0;
            for (int i = 0; i < 3; ++i) {
                QEventLoop settle;
                QTimer::singleShot(150, &settle, &QEventLoop::quit);
                settle.exec();
                heartbeat.reset();
                const qint64 fired = heartbeat.now();
                presentedAt = 0;
                rig.scheduler.PictureFlashTimer_Action();
                toFlush << (presentedAt > 0 ? (presentedAt - fired) / 1e6 : -1);
                QEventLoop after;
                QTimer::singleShot(120, &after, &QEventLoop::quit);
                after.exec();
                stall = std::max(stall, heartbeat.longest().ns);
            }
            std::printf("%-16s %-8s %9.1f ms %12s %9.1f ms\n", c.name, fill ? "fill" : "natural",
                        percentile(toFlush, 0.5), "", stall / 1e6);
            std::fflush(stdout);
        }
    }
    return 0;
}

// Figures that only some builds of the overlay report.
template <class T> auto captureMs(const T &o, int) -> decltype(o.nsecsCapturing(), double())
{
    return o.nsecsCapturing() / 1e6;
}
template <class T> double captureMs(const T &, long)
{
    return -1;
}
template <class T> auto madeAtFlash(const T &o, int) -> decltype(o.lateFlashes(), int())
{
    return o.lateFlashes();
}
template <class T> int madeAtFlash(const T &, long)
{
    return -1;
}

// The least a Qt program can do to flash a picture: an override-redirect window that shows an image
// composed beforehand, mapped (or, under a compositor, kept mapped and repainted) and then waited for
// until the X server has it.
class BareWindow : public QWidget
{
public:
    explicit BareWindow(bool translucent)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint |
                               Qt::WindowTransparentForInput),
          m_translucent(translucent)
    {
        if (translucent)
            setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    QImage frame;

    void waitExposed()
    {
        QElapsedTimer t;
        t.start();
        while (windowHandle() && !windowHandle()->isExposed() && t.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        if (frame.isNull())
            p.fillRect(rect(), Qt::transparent);
        else
            p.drawImage(0, 0, frame);
    }

private:
    bool m_translucent;
};

// Signed delays (a coarse timer may fire early); the p95 is of their size.
struct Delays
{
    QVector<double> ms;
    double median() const { return percentile(ms, 0.5); }
    double p95() const
    {
        QVector<double> size;
        for (double v : ms)
            size << std::abs(v);
        return percentile(size, 0.95);
    }
};

// Flashes `frame` at `where` (logical) on the grid of a precise period timer.
Delays bareCycle(const QImage &frame, const QRect &where, int flashes, int periodMs, Heartbeat &heartbeat)
{
    const bool composited = NativeOverlayWindow::compositorActive();
    BareWindow w(composited);
    w.setGeometry(where);
    if (composited) {
        w.show();
        w.waitExposed();
    }
    QElapsedTimer clock;
    clock.start();
    ModeTimer timer(periodMs, nullptr, Qt::PreciseTimer);
    Delays d;
    int k = 0;
    qint64 start = 0;
    QEventLoop loop;
    QObject::connect(&timer, &ModeTimer::action, [&] {
        ++k;
        const qint64 due = start + qint64(k) * periodMs * 1'000'000;
        w.frame = frame;
        if (composited) {
            w.repaint();
        } else {
            w.show();
            w.waitExposed();
            w.repaint();
        }
        QGuiApplication::sync();
        d.ms << (clock.nsecsElapsed() - due) / 1e6;
        QTimer::singleShot(16, &w, [&] {
            w.frame = QImage();
            if (composited)
                w.repaint();
            else
                w.hide();
            QGuiApplication::sync();
            if (k >= flashes) {
                timer.setMode(ModeTimer::Mode::Off);
                loop.quit();
            }
        });
    });
    start = clock.nsecsElapsed();
    heartbeat.reset();
    timer.setMode(ModeTimer::Mode::Multiple);
    loop.exec();
    return d;
}

int cycleBench(int flashes, int periodMs, const QByteArray &only, int darkness)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("QivPictures");
    QDir().mkpath(folder);
    if (!writePictureKinds(folder))
        return 1;

    Rig rig(dir.path());
    rig.panel.Slider1()->setValue(16);
    rig.panel.Slider3()->setValue(darkness);
    rig.panel.show();
    Heartbeat heartbeat;
    QVector<qint64> presentedAt;
    QVector<double> captures;
    int copied = 0;
    QObject::connect(&rig.overlay, &NativeOverlayWindow::presented, [&] {
        copied += rig.overlay.presentedFromUpload() ? 1 : 0;
        presentedAt << heartbeat.now();
        captures << captureMs(rig.overlay, 0);
    });
    ModeTimer &period = *rig.panel.PictureFlashTimer();

    const bool composited = NativeOverlayWindow::compositorActive();
    std::printf("compositor: %s, screen %d x %d, period %d ms, darkness %d, %d flashes a kind (the first not "
                "counted)\n",
                composited ? "yes" : "no", rig.state.ScreenWidth, rig.state.ScreenHeight, periodMs,
                rig.panel.Slider3()->value(), flashes);
    std::printf("%-14s %-7s %21s %10s %21s %10s %13s %s\n", "picture", "mode", "delay median/p95|d|", "stall",
                "bare median/p95", "bare stall", "ratio med/p95",
                composited ? "late, sent ahead" : "capture  late");
    // Each picture kind natural and filling the screen, then phrases (drawn ahead as pictures are).
    struct Kind
    {
        QByteArray name;
        bool fill = false;
        QString phrase;
    };
    QList<Kind> kinds;
    for (const PictureKind &c : pictureKinds())
        for (const bool fill : {false, true})
            kinds.append({c.name, fill, {}});
    kinds.append({"phrase", false, QStringLiteral("Every flash a phrase of several words, wrapped")});
    kinds.append({"phrase-hindi", false,
                  QString::fromUtf8("\u0928\u092e\u0938\u094d\u0924\u0947 "
                                    "\u0926\u0941\u0928\u093f\u092f\u093e")});
    for (const Kind &c : kinds) {
        const bool fill = c.fill;
        if (!only.isEmpty() && !(c.name + ' ' + (fill ? "fill" : "natural")).contains(only))
            continue;
        rig.state.FillScreen = fill;
        if (c.phrase.isEmpty()) {
            rig.overlay.setWords(FlashContent::Pictures, {}, PhraseStyle());
            rig.flashList.setNames({QString::fromLatin1(c.name)});
        } else {
            rig.overlay.setWords(FlashContent::Words, {c.phrase}, PhraseStyle());
            rig.flashList.setNames({});
        }
        rig.state.ListPosition = -1;
        const int madeBefore = madeAtFlash(rig.overlay, 0);
        presentedAt.clear();
        captures.clear();
        copied = 0;
        QEventLoop settle;
        QTimer::singleShot(300, &settle, &QEventLoop::quit);
        settle.exec();
        period.setPeriod(periodMs);
        heartbeat.reset();
        const qint64 start = heartbeat.now();
        period.setMode(ModeTimer::Mode::Multiple);
        QEventLoop run;
        QTimer done;
        QObject::connect(&done, &QTimer::timeout, [&] {
            if (presentedAt.size() >= flashes + 1 ||
                heartbeat.now() - start > qint64(flashes + 4) * periodMs * 1'000'000)
                run.quit();
        });
        done.start(50);
        run.exec();
        period.setMode(ModeTimer::Mode::Off);
        // Let the last flash end before the next kind.
        QEventLoop after;
        QTimer::singleShot(200, &after, &QEventLoop::quit);
        after.exec();
        const Heartbeat::Gap stall = heartbeat.longest();
        const QVector<qint64> stallsAt = heartbeat.longStallsAt();
        Delays ours;
        for (int i = 1; i < presentedAt.size(); ++i)
            ours.ms << (presentedAt[i] - (start + qint64(i + 1) * periodMs * 1'000'000)) / 1e6;
        QVector<double> capture = captures.mid(1);
        const int made = madeAtFlash(rig.overlay, 0);

        // The bare reference, with an image of what our window showed.
        const ScreenMap map = ScreenWatch::read().mapOf(-1);
        const QRect global = map.toGlobal(
            QRect(rig.overlay.Left(), rig.overlay.Top(), rig.overlay.Width(), rig.overlay.Height()));
        const QRect onScreen = map.desktop.isEmpty() ? global : global & map.desktop;
        QImage frame = photoLike(onScreen.width(), onScreen.height())
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(map.ratio);
        const Delays bare = bareCycle(frame, map.logicalCover(onScreen), flashes, periodMs, heartbeat);
        const Heartbeat::Gap bareStall = heartbeat.longest();

        char extra[64] = "";
        if (!composited)
            std::snprintf(extra, sizeof extra, "%5.1f ms  ", percentile(capture, 0.5));
        char madeText[32] = "?";
        if (made >= 0)
            std::snprintf(madeText, sizeof madeText, composited ? "%d/%d, %d" : "%d/%d", made - madeBefore,
                          int(presentedAt.size()), copied);
        std::printf("%-14s %-7s %8.1f / %7.1f ms %7.1f ms %8.2f / %6.2f ms %7.1f ms %5.1f / %5.1fx %s%s\n",
                    c.name.constData(), fill ? "fill" : "natural", ours.median(), ours.p95(), stall.ns / 1e6,
                    bare.median(), bare.p95(), bareStall.ns / 1e6,
                    bare.median() > 0 ? std::abs(ours.median()) / bare.median() : 0,
                    bare.p95() > 0 ? ours.p95() / bare.p95() : 0, extra, madeText);
        // Where the long stalls were, against the flash due nearest to each.
        QByteArray where;
        for (const qint64 at : stallsAt) {
            const qint64 since = at - start;
            const qint64 nearest =
                std::max<qint64>(1, (since + qint64(periodMs) * 500'000) / (qint64(periodMs) * 1'000'000));
            where += QByteArray::number((since - nearest * qint64(periodMs) * 1'000'000) / 1e6, 'f', 1) + ' ';
        }
        if (!where.isEmpty())
            std::printf("    stalls over 12 ms began at %s(ms from the nearest flash's due time)\n",
                        where.constData());
        std::printf("    longest stall: busy %.1f ms, preempted %ld times; bare's: busy %.1f ms, preempted "
                    "%ld times\n",
                    stall.busyNs / 1e6, stall.preempted, bareStall.busyNs / 1e6, bareStall.preempted);
        std::fflush(stdout);
    }
    return 0;
}

int visibleBench(bool fill)
{
    const QList<int> asked = {1, 5, 16, 50};
    const int perAsk = 20;
    const int spacingMs = 300;
    test::ScreenProbe screenNow;
    ChildProbe probe;
    if (!probe.start(screenNow.width() / 2, screenNow.height() / 2, screenNow.pixel(100, 100),
                     asked.size() * perAsk, asked.size() * perAsk * spacingMs + 15000))
        return 1;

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
    const std::vector<ChildProbe::Seen> seen = probe.finish();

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

int phraseBench(int width)
{
    const QList<QPair<const char *, QString>> phrases{
        {"short", QStringLiteral("Breathe")},
        {"long, wrapped", QStringLiteral("Every long sentence is wrapped at the spaces between its words, "
                                         "centred line by line, and drawn with an outline")},
        {"Arabic", QString::fromUtf8("مرحبا بالعالم، هذه جملة طويلة بعض الشيء")},
        {"Hindi", QString::fromUtf8("नमस्ते दुनिया, यह एक लंबा वाक्य है")},
    };
    std::printf("phrase at 72 pt, wrapped to %d px; 30 runs each: median / max ms\n", width * 8 / 10);
    for (const auto &[name, text] : phrases) {
        QList<double> drawMs, composeMs;
        QSize size;
        for (int i = 0; i < 30; ++i) {
            QElapsedTimer t;
            t.start();
            const QImage image = drawPhrase(text, PhraseStyle(), width * 8 / 10);
            drawMs << t.nsecsElapsed() / 1e6;
            t.restart();
            QImage mask(image.size(), QImage::Format_Grayscale8);
            mask.fill(QColor(0, 0, 0));
            const ContextImage composed = CreateContextImage(image, mask);
            composeMs << t.nsecsElapsed() / 1e6;
            size = composed.image.size();
        }
        std::sort(drawMs.begin(), drawMs.end());
        std::sort(composeMs.begin(), composeMs.end());
        std::printf("  %-14s %4d x %-4d draw %6.2f / %6.2f   compose %6.2f / %6.2f\n", name, size.width(),
                    size.height(), drawMs[drawMs.size() / 2], drawMs.last(), composeMs[composeMs.size() / 2],
                    composeMs.last());
    }

    // Pasted paragraphs, as the flashes make them ready one after another: the first draws the phrase
    // (a phrase's length at most, the lines that fit on the screen), the later ones take it as drawn
    // and only compose it with its darkness.
    const int height = width * 878 / 1440;
    std::printf("\nflashes of one pasted paragraph on %d x %d, 8 flashes each: first / later (median) ms\n",
                width, height);
    QString paragraph;
    for (QRandomGenerator words(7); paragraph.size() < 10'000;) {
        for (int i = 0, n = 1 + int(words.bounded(12)); i < n; ++i)
            paragraph += QChar('a' + int(words.bounded(26)));
        paragraph += ' ';
    }
    for (const int points : {72, kMostPhrasePoints})
        for (const int length : {300, 2000, 10'000}) {
            FlashInputs in;
            in.screenWidth = width;
            in.screenHeight = height;
            in.content = FlashContent::Words;
            in.phrases = {paragraph.left(length).trimmed()};
            in.phraseStyle.pointSize = points;
            PhraseCache cache;
            QList<double> ms;
            QSize size;
            qsizetype bytes = 0;
            for (int i = 0; i < 8; ++i) {
                QElapsedTimer t;
                t.start();
                const PreparedFlash f = PreparedFlash::make(in, FlashChoice{true, 0, -1, 0, false}, &cache);
                ms << t.nsecsElapsed() / 1e6;
                size = f.size;
                bytes = f.composed.sizeInBytes();
            }
            const double first = ms.takeFirst();
            rusage usage;
            getrusage(RUSAGE_SELF, &usage);
            std::printf("  %3d pt, %6d characters: %4d x %-4d  %8.2f / %6.2f   composed %5.1f MB, drawn %d "
                        "time(s); peak RSS so far %ld MB\n",
                        points, length, size.width(), size.height(), first, percentile(ms, 0.5),
                        bytes / 1048576.0, cache.drawings(), usage.ru_maxrss / 1024);
        }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray what = argc > 1 ? QByteArray(argv[1]) : QByteArray("decode");
    if (what == "visible")
        return visibleBench(argc > 2 && QByteArray(argv[2]) == "fill");
    QApplication app(argc, argv);
    if (what == "phrase")
        return phraseBench(argc > 2 ? std::max(200, atoi(argv[2])) : 1440);
    if (what == "cycle")
        return cycleBench(argc > 2 ? std::max(2, atoi(argv[2])) : 6,
                          argc > 3 ? std::max(500, atoi(argv[3])) : 3000, argc > 4 ? argv[4] : "",
                          argc > 5 ? std::clamp(atoi(argv[5]), 0, 255) : 255);
    return decodeBench();
}
