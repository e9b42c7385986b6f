// What the benchmarks share: clocks, percentiles and pictures that compress like photos.
#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QSize>
#include <algorithm>
#include <cstdio>
#include <ctime>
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

} // namespace vantrel::bench
