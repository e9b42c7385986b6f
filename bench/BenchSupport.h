// What the benchmarks share: clocks, percentiles and pictures that compress like photos.
#pragma once

#include "support/ScreenProbe.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QSize>
#include <QTimer>
#include <QVector>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vantrel::bench {

inline double monotonicMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

template <class Values> double percentile(Values v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto last = std::size_t(v.size() - 1);
    return v[std::min(last, std::size_t(p * double(last) + 0.5))];
}

// Gradients and scattered discs: a JPEG of it is about as large and slow to decode as a photo's.
inline QImage photoLike(int w, int h)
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

struct PictureKind
{
    const char *name;
    QSize size;
    const char *format;
};

// Camera sizes from a phone's to a large sensor's, and the lossless formats at 24 MP.
inline const std::vector<PictureKind> &pictureKinds()
{
    static const std::vector<PictureKind> kinds = {
        {"jpeg-1mp.jpg", {1224, 816}, "jpg"},   {"jpeg-12mp.jpg", {4240, 2832}, "jpg"},
        {"jpeg-24mp.jpg", {6000, 4000}, "jpg"}, {"jpeg-50mp.jpg", {8700, 5800}, "jpg"},
        {"png-24mp.png", {6000, 4000}, "png"},  {"tiff-24mp.tif", {6000, 4000}, "tif"}};
    return kinds;
}

inline bool writePictureKinds(const QString &folder)
{
    for (const PictureKind &k : pictureKinds()) {
        QImageWriter writer(QDir(folder).filePath(k.name), k.format);
        writer.setQuality(90);
        if (!writer.write(photoLike(k.size.width(), k.size.height()))) {
            std::fprintf(stderr, "cannot write %s: %s\n", k.name, qPrintable(writer.errorString()));
            return false;
        }
    }
    return true;
}

// A 1 ms ticker: the longest gap between its ticks is the longest the event loop stood still. For
// that gap it also keeps how much of it this thread spent on the processor and how often the kernel
// took the processor away: busy means work on the event loop, preempted means the machine was full,
// neither means it waited (a lock, the X server).
class Heartbeat
{
public:
    Heartbeat()
    {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const Thread t = Thread::now();
            if (now - m_last > m_longest.ns)
                m_longest = {now - m_last, t.cpuNs - m_lastThread.cpuNs,
                             t.preempted - m_lastThread.preempted};
            if (now - m_last > kLongNs)
                m_longAt << m_last;
            m_last = now;
            m_lastThread = t;
        });
        m_timer.start(1);
    }
    // Counting starts again now.
    void reset()
    {
        m_last = m_clock.nsecsElapsed();
        m_lastThread = Thread::now();
        m_longest = Gap();
        m_longAt.clear();
    }
    qint64 now() const { return m_clock.nsecsElapsed(); }
    struct Gap
    {
        qint64 ns = 0;
        qint64 busyNs = 0; // the thread's time on the processor
        long preempted = 0;
    };
    Gap longest() const { return m_longest; }
    // When each stall longer than a frame began, on now()'s clock.
    QVector<qint64> longStallsAt() const { return m_longAt; }

private:
    struct Thread
    {
        qint64 cpuNs = 0;
        long preempted = 0;
        static Thread now()
        {
            Thread t;
            timespec ts;
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            t.cpuNs = qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
            rusage u;
            if (getrusage(RUSAGE_THREAD, &u) == 0)
                t.preempted = u.ru_nivcsw;
            return t;
        }
    };
    static constexpr qint64 kLongNs = 12'000'000;
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    Gap m_longest;
    Thread m_lastThread;
    QVector<qint64> m_longAt;
};

// Watches a point of the screen from a process of its own, with its own connection to the X server,
// so that what it sees does not depend on this process's event loop.
class ChildProbe
{
public:
    struct Seen
    {
        double onMs, offMs; // on monotonicMs()
    };

    // Forks the watcher for `count` flashes of anything other than `background` at (x, y).
    bool start(int x, int y, QColor background, int count, double timeoutMs)
    {
        int fd[2];
        if (pipe(fd) != 0)
            return false;
        m_child = fork();
        if (m_child == 0) {
            close(fd[0]);
            test::ScreenProbe probe;
            const double offset = monotonicMs() - probe.nowMs();
            QByteArray out;
            for (const auto &f : probe.watch(x, y, background, count, timeoutMs, false))
                out += QByteArray::number(f.onMs + offset, 'f', 3) + ' ' +
                       QByteArray::number(f.offMs + offset, 'f', 3) + '\n';
            [[maybe_unused]] ssize_t n = write(fd[1], out.constData(), size_t(out.size()));
            close(fd[1]);
            _exit(0);
        }
        close(fd[1]);
        m_fd = fd[0];
        return m_child > 0;
    }

    // Waits for the watcher to end and returns what it saw.
    std::vector<Seen> finish()
    {
        int status = 0;
        waitpid(m_child, &status, 0);
        QByteArray report;
        char buffer[4096];
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;)
            report.append(buffer, int(n));
        close(m_fd);
        std::vector<Seen> seen;
        for (const QByteArray &line : report.split('\n'))
            if (line.contains(' '))
                seen.push_back({line.split(' ')[0].toDouble(), line.split(' ')[1].toDouble()});
        return seen;
    }

private:
    pid_t m_child = -1;
    int m_fd = -1;
};

} // namespace vantrel::bench
