#pragma once

// A flash's overlay as the program links it, over a pictures folder of its own, without the control
// panel: what the overlay tests flash through.

#include "core/AppState.h"
#include "core/FlashList.h"
#include "core/Paths.h"
#include "overlay/MyOverlay.h"
#include "overlay/OverlaySetup.h"
#include "support/RecordingPrompter.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QVector>

namespace vantrel::test {

// The left half in one colour, the right in another: a picture whose sides show which way it lies.
inline QImage twoColours(int w, int h, QColor left, QColor right)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(left);
    QPainter(&image).fillRect(w / 2, 0, w - w / 2, h, right);
    return image;
}

struct OverlayRig
{
    QTemporaryDir home;
    Paths paths{home.filePath(".config"), home.filePath("Documents")};
    AppState state;
    FlashList flashList;
    QRandomGenerator randomizer{42};
    RecordingPrompter prompter;
    int darkness = 255;
    int timerStarts = 0;
    QVector<qint64> timerUsedNs; // how far under way each on-screen countdown started
    MyOverlay overlay{MyOverlay::Links{state, flashList, randomizer, paths, prompter,
                                       [this] { return darkness; },
                                       [this](qint64 usedNs) {
                                           ++timerStarts;
                                           timerUsedNs << usedNs;
                                       }}};

    OverlayRig()
    {
        state.ScreenWidth = 1440;
        state.ScreenHeight = 878;
        state.MyMode = "ListOrder";
        QDir().mkpath(paths.picturesFolder());
        // A flash that found no picture ready comes once it is, as the scheduler has it come.
        QObject::connect(&overlay, &MyOverlay::owedFlashReady, [this] { flash(); });
    }
    QString picture(const QString &name) const { return QDir(paths.picturesFolder()).filePath(name); }
    void setDarkness(int d)
    {
        darkness = d;
        state.MaskLevel = 255.0 - d;
    }
    // One flash as the scheduler runs it.
    void flash()
    {
        InitOverlay(overlay, state, darkness);
        overlay.Show();
        overlay.Refresh();
    }
    // A flash, and, when it found no picture ready, the same flash once its picture is made.
    void flashAndWait()
    {
        flash();
        QVERIFY(QTest::qWaitFor([this] { return !overlay.owesFlash(); }, 20000));
    }
    QImage shown() const { return overlay.Context().pixels(); }
    // Has the next flash made ready, as the program does once a flash has ended.
    bool prepare()
    {
        overlay.PrepareNext();
        return QTest::qWaitFor([this] { return !overlay.preparing(); }, 20000) && overlay.preparedForNow();
    }
};

} // namespace vantrel::test
