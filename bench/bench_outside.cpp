// The flash cycle as the screen shows it, measured from outside the program:
//   tests/e2e/with-desktop.sh --size 800x600 -- build/bench/bench_outside build/vantrel [flashes]
// The real program runs on a fresh home with a small picture and a 50-megapixel JPEG taking turns at
// natural size, period 5 s. A separate process watches the screen's centre and reports each onset;
// this one sends the control panel a _NET_WM_PING every millisecond through the X server and times
// the answers, which come only when the program's event loop runs. Prints figures only.
#include "BenchSupport.h"
#include "support/ScreenProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace vantrel;
using bench::ChildProbe;
using bench::monotonicMs;
using bench::percentile;

namespace {

// A photo with its middle, where the screen is watched, plainly unlike the desktop.
QImage photoWithMark(int w, int h)
{
    QImage image = bench::photoLike(w, h);
    QPainter p(&image);
    p.fillRect(w / 2 - 100, h / 2 - 100, 200, 200, QColor(255, 220, 0));
    return image;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    free(r);
    return a;
}

QByteArray windowName(xcb_connection_t *c, xcb_window_t w)
{
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    QByteArray name;
    if (r)
        name = QByteArray(static_cast<const char *>(xcb_get_property_value(r)),
                          xcb_get_property_value_length(r));
    free(r);
    return name;
}

bool answersPings(xcb_connection_t *c, xcb_window_t w, xcb_atom_t protocols, xcb_atom_t ping)
{
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, protocols, XCB_ATOM_ATOM, 0, 32), nullptr);
    bool found = false;
    if (r) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
            found = found || atoms[i] == ping;
    }
    free(r);
    return found;
}

// The control panel: the window called "Vantrel" that takes part in pings (not the 1 x 1 window that
// leads the program's windows), in the first levels below the root.
xcb_window_t findPanel(xcb_connection_t *c, xcb_window_t root, xcb_atom_t protocols, xcb_atom_t ping)
{
    std::vector<xcb_window_t> level{root};
    for (int depth = 0; depth < 3; ++depth) {
        std::vector<xcb_window_t> next;
        for (xcb_window_t parent : level) {
            xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
            if (!tree)
                continue;
            const xcb_window_t *children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                if (windowName(c, children[i]) == "Vantrel" &&
                    answersPings(c, children[i], protocols, ping)) {
                    const xcb_window_t found = children[i];
                    free(tree);
                    return found;
                }
                next.push_back(children[i]);
            }
            free(tree);
        }
        level = next;
    }
    return XCB_NONE;
}

struct PingFigures
{
    int sent = 0;
    int answered = 0;
    double longestMs = 0;
    std::vector<double> waits;
};

// Pings `window` every millisecond until `stop`; a ping not yet answered counts as waiting still.
PingFigures pingLoop(const std::atomic<bool> &stop)
{
    PingFigures f;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return f;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");
    xcb_window_t panel = XCB_NONE;
    for (int i = 0; i < 2000 && panel == XCB_NONE && !stop; ++i) {
        panel = findPanel(c, root, protocols, ping);
        if (panel == XCB_NONE)
            usleep(10000);
    }
    if (panel == XCB_NONE) {
        std::fprintf(stderr, "no control panel found\n");
        xcb_disconnect(c);
        return f;
    }
    // The answers go to the root window, to those who listen for its structure.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    std::map<uint32_t, double> waiting;
    uint32_t serial = 1;
    double nextPing = monotonicMs();
    while (!stop) {
        const double now = monotonicMs();
        if (now >= nextPing) {
            xcb_client_message_event_t e{};
            e.response_type = XCB_CLIENT_MESSAGE;
            e.format = 32;
            e.window = panel;
            e.type = protocols;
            e.data.data32[0] = ping;
            e.data.data32[1] = serial;
            e.data.data32[2] = panel;
            xcb_send_event(c, 0, panel, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&e));
            xcb_flush(c);
            waiting[serial++] = now;
            ++f.sent;
            nextPing += 1.0;
        }
        while (xcb_generic_event_t *ev = xcb_poll_for_event(c)) {
            if ((ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *m = reinterpret_cast<xcb_client_message_event_t *>(ev);
                if (m->type == protocols && m->data.data32[0] == ping) {
                    const auto it = waiting.find(m->data.data32[1]);
                    if (it != waiting.end()) {
                        const double wait = monotonicMs() - it->second;
                        f.waits.push_back(wait);
                        f.longestMs = std::max(f.longestMs, wait);
                        ++f.answered;
                        waiting.erase(it);
                    }
                }
            }
            free(ev);
        }
        usleep(200);
    }
    const double end = monotonicMs();
    for (const auto &[serialNo, sentAt] : waiting)
        f.longestMs = std::max(f.longestMs, end - sentAt - 50); // the last few are on their way
    xcb_disconnect(c);
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_outside PROGRAM [flashes]\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const int flashes = argc > 2 ? std::max(3, atoi(argv[2])) : 12;
    const int periodMs = 5000;

    QTemporaryDir home;
    QDir().mkpath(home.filePath(".config"));
    QDir().mkpath(home.filePath("Documents/QivPictures"));
    const auto writeFile = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    writeFile(home.filePath(".config/vantrel.txt"),
              "#Window1Position 70,10\n#OnscreenTime 50\n#PeriodBetweenFlashes 5000\n#Darkness 255\n"
              "#MyMode ListOrder\n#MyAutoMin False\n#FillScreen False\n");
    writeFile(home.filePath(".config/vantrellist.txt"), "small.png\t1\nbig.jpg\t1\n");
    QImage small(200, 150, QImage::Format_RGB32);
    small.fill(Qt::red);
    small.save(home.filePath("Documents/QivPictures/small.png"));
    {
        QImageWriter writer(home.filePath("Documents/QivPictures/big.jpg"));
        writer.setQuality(90);
        if (!writer.write(photoWithMark(8700, 5800))) {
            std::fprintf(stderr, "cannot write the 50-megapixel picture\n");
            return 1;
        }
    }

    test::ScreenProbe screen;
    if (!screen.ok()) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const int cx = screen.width() / 2, cy = screen.height() / 2;
    const QColor background = screen.pixel(cx, cy);

    // The watcher, a process of its own with its own connection to the X server.
    ChildProbe probe;
    if (!probe.start(cx, cy, background, flashes, double(flashes + 3) * periodMs + 10000))
        return 1;

    QProcess vantrel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("VANTREL_FLASH_LOG", home.filePath("flash.log"));
    env.remove("XDG_CONFIG_HOME");
    vantrel.setProcessEnvironment(env);
    vantrel.setProcessChannelMode(QProcess::ForwardedChannels);
    vantrel.start(program, {});
    if (!vantrel.waitForStarted()) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        return 1;
    }

    std::atomic<bool> stop{false};
    PingFigures pings;
    std::thread pinger([&] { pings = pingLoop(stop); });

    const std::vector<ChildProbe::Seen> seen = probe.finish();
    stop = true;
    pinger.join();
    vantrel.terminate();
    vantrel.waitForFinished(10000);

    std::vector<double> onsets;
    for (const ChildProbe::Seen &f : seen)
        onsets.push_back(f.onMs);
    QFile log(home.filePath("flash.log"));
    QList<QByteArray> shown;
    if (log.open(QIODevice::ReadOnly))
        shown = log.readAll().split('\n');

    std::printf(
        "screen %d x %d, period %d ms, a 200 x 150 PNG and an 8700 x 5800 JPEG in turn, natural size\n",
        screen.width(), screen.height(), periodMs);
    // The program's own log says when each picture reached the X server (whole milliseconds): set
    // against the onsets, it tells the program's lateness from the compositor's.
    std::printf("%5s %-10s %14s %22s\n", "flash", "picture", "onset - grid", "program says - grid");
    std::vector<double> errors;
    const auto logged = [&shown](size_t i) {
        return shown[int(i)].left(shown[int(i)].indexOf(' ')).toDouble();
    };
    for (size_t i = 0; i < onsets.size(); ++i) {
        const double error = onsets[i] - (onsets[0] + double(i) * periodMs);
        errors.push_back(std::abs(error));
        const bool known = i < size_t(shown.size()) && !shown[int(i)].isEmpty();
        const QByteArray name = known ? shown[int(i)].mid(shown[int(i)].indexOf(' ') + 1) : QByteArray("?");
        const double own = known ? logged(i) - (logged(0) + double(i) * periodMs) : 0;
        std::printf("%5zu %-10s %11.1f ms %19.0f ms\n", i + 1, name.constData(), error, own);
    }
    std::printf("onsets seen: %zu of %d; largest |onset - grid|: %.1f ms\n", onsets.size(), flashes,
                errors.empty() ? 0.0 : *std::max_element(errors.begin(), errors.end()));
    std::printf("_NET_WM_PING: %d sent, %d answered; answer median %.2f ms, p99 %.2f ms, longest %.1f ms\n",
                pings.sent, pings.answered, percentile(pings.waits, 0.5), percentile(pings.waits, 0.99),
                pings.longestMs);
    return 0;
}
