// A flash composed from a picture file: its window, darkness and pixels, random places, missing files,
// and when its on-screen time starts.

#include "core/ScreenMap.h"
#include "overlay/ScreenWatch.h"
#include "support/OverlayRig.h"

#include <QTest>

using namespace vantrel;
using Rig = test::OverlayRig;
using test::twoColours;

class FlashTest : public QObject
{
    Q_OBJECT
private slots:
    void flashComposesThePicture_data();
    void flashComposesThePicture();
    void randomPlacesKeepThePictureWhole();
    void missingFileTellsAndLeavesTheTimer();
    void errorPathDrawsTheLastPictureOrNothing();
    void onscreenTimeCountsFromThePresentation();
};

void FlashTest::flashComposesThePicture_data()
{
    QTest::addColumn<bool>("fill");
    QTest::addColumn<int>("darkness");
    QTest::addColumn<QRect>("window");
    // Only a picture at full darkness is composed as opaque pixels, which the window without a
    // compositor shows without reading what lies below.
    QTest::addColumn<bool>("composedOpaque");
    QTest::newRow("natural, opaque") << false << 255 << QRect(570, 339, 300, 200) << true;
    QTest::newRow("natural, half dark") << false << 128 << QRect(570, 339, 300, 200) << false;
    QTest::newRow("fill, nearly opaque") << true << 254 << QRect(0, -41, 1440, 960) << false;
    QTest::newRow("fill, invisible") << true << 0 << QRect(0, -41, 1440, 960) << false;
}

void FlashTest::flashComposesThePicture()
{
    QFETCH(bool, fill);
    QFETCH(int, darkness);
    QFETCH(QRect, window);
    QFETCH(bool, composedOpaque);
    Rig rig;
    rig.state.FillScreen = fill;
    rig.setDarkness(darkness);
    QVERIFY(twoColours(300, 200, Qt::red, Qt::blue).save(rig.picture("a.png")));
    rig.flashList.setNames({"a.png"});

    rig.flashAndWait();
    QCOMPARE(rig.timerStarts, 1);
    QVERIFY(rig.prompter.shown.isEmpty());
    QCOMPARE(rig.state.PictureName, QString("a.png"));
    QCOMPARE(rig.state.CurrentPictureSize, QSize(300, 200));
    QCOMPARE(QRect(rig.overlay.Left(), rig.overlay.Top(), rig.overlay.Width(), rig.overlay.Height()), window);
    QCOMPARE(QPoint(rig.state.PictureLeft, rig.state.PictureTop), window.topLeft());
    QCOMPARE(rig.state.CurrentDarkness, darkness);

    // The mask holds 255 - darkness over the drawn part; the window shows the picture at that opacity.
    QCOMPARE(rig.state.PreparedPicture.mask().pixelColor(5, 5),
             QColor(255 - darkness, 255 - darkness, 255 - darkness));
    QCOMPARE(rig.shown().format() == QImage::Format_RGB32, composedOpaque);
    const QImage shown = rig.shown().convertToFormat(QImage::Format_ARGB32);
    const int right = shown.width() - 3;
    QCOMPARE(qAlpha(shown.pixel(2, 2)), darkness);
    if (darkness > 0) {
        QCOMPARE(qRed(shown.pixel(2, 2)), 255);
        QCOMPARE(qBlue(shown.pixel(right, 2)), 255);
    }
    QVERIFY(rig.overlay.showingPicture());
    rig.overlay.Hide();
    QVERIFY(!rig.overlay.showingPicture());
}

// Placed at random, every flash goes somewhere else, always wholly on the screen, with its own pixels
// there; along a side it does not fit it stays as centred; back to centred, it is in the middle again.
void FlashTest::randomPlacesKeepThePictureWhole()
{
    Rig rig;
    // The test screen's own size: a place off it would show nothing.
    const QSize available = ScreenWatch::read().mapOf(-1).availableSize();
    rig.state.ScreenWidth = available.width();
    rig.state.ScreenHeight = available.height();
    const QRect screen(QPoint(0, 0), available);
    QVERIFY(available.width() > 400 && available.height() > 300);
    // Wider than the screen, and low.
    QVERIFY(twoColours(300, 200, Qt::red, Qt::blue).save(rig.picture("a.png")));
    QVERIFY(twoColours(available.width() + 200, 100, Qt::green, Qt::yellow).save(rig.picture("wide.png")));
    const auto windowNow = [&] {
        return QRect(rig.overlay.Left(), rig.overlay.Top(), rig.overlay.Width(), rig.overlay.Height());
    };

    rig.flashList.setNames({"a.png"});
    rig.overlay.setPlacement(PlacementMode::Random);
    QList<QPoint> places;
    for (int i = 0; i < 10; ++i) {
        QVERIFY(rig.prepare());
        rig.flashAndWait();
        const QRect window = windowNow();
        QVERIFY2(window.size() == QSize(300, 200) && screen.contains(window),
                 qPrintable(QStringLiteral("flash %1 at %2,%3 %4x%5")
                                .arg(i + 1)
                                .arg(window.x())
                                .arg(window.y())
                                .arg(window.width())
                                .arg(window.height())));
        QCOMPARE(QPoint(rig.state.PictureLeft, rig.state.PictureTop), window.topLeft());
        const QImage shown = rig.shown().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), window.size());
        QCOMPARE(QColor(shown.pixel(2, 2)), QColor(Qt::red));
        QCOMPARE(QColor(shown.pixel(297, 197)), QColor(Qt::blue));
        if (!places.contains(window.topLeft()))
            places << window.topLeft();
        rig.overlay.Hide();
    }
    QVERIFY2(places.size() >= 8, qPrintable(QString::number(places.size())));

    // Wider than the screen, it stays across it as it is placed in the middle; only its height moves.
    rig.flashList.setNames({"wide.png"});
    rig.overlay.setPlacement(PlacementMode::Centre);
    QVERIFY(rig.prepare());
    rig.flashAndWait();
    const QRect centred = windowNow();
    QCOMPARE(centred.left(), -100);
    rig.overlay.Hide();
    rig.overlay.setPlacement(PlacementMode::Random);
    QList<int> tops;
    for (int i = 0; i < 4; ++i) {
        QVERIFY(rig.prepare());
        rig.flashAndWait();
        const QRect window = windowNow();
        QCOMPARE(window.left(), centred.left());
        QCOMPARE(window.size(), centred.size());
        QVERIFY(window.top() >= 0 && window.bottom() < available.height());
        if (!tops.contains(window.top()))
            tops << window.top();
        rig.overlay.Hide();
    }
    QVERIFY(tops.size() >= 2);

    // Back in the middle.
    rig.flashList.setNames({"a.png"});
    rig.overlay.setPlacement(PlacementMode::Centre);
    QVERIFY(rig.prepare());
    rig.flashAndWait();
    QCOMPARE(windowNow(), QRect((available.width() - 300) / 2, (available.height() - 200) / 2, 300, 200));
}

void FlashTest::missingFileTellsAndLeavesTheTimer()
{
    Rig rig;
    rig.flashList.setNames({"gone.jpg", "lost.png"});
    // Four cycles through both rows: each name is told once, and never in a box that waits.
    for (int i = 0; i < 4; ++i)
        rig.flashAndWait();
    QCOMPARE(rig.prompter.texts(), (QStringList{"Image gone.jpg is damaged and cannot be displayed!",
                                                "Image lost.png is damaged and cannot be displayed!"}));
    for (const auto &shown : rig.prompter.shown)
        QVERIFY(shown.notice);
    QCOMPARE(rig.timerStarts, 0);
    QCOMPARE(rig.state.PictureName, QString("lost.png"));
}

void FlashTest::errorPathDrawsTheLastPictureOrNothing()
{
    Rig rig;
    // Nothing composed yet and nothing to choose: the flash still ends on time, showing nothing.
    rig.flashAndWait();
    QCOMPARE(rig.timerStarts, 1);
    QCOMPARE(rig.state.ListPosition, 0);
    QVERIFY(!rig.overlay.showingPicture());
    rig.overlay.Hide();

    // Once a picture was composed, the error path draws it at the overlay's top-left corner.
    QVERIFY(twoColours(40, 30, Qt::green, Qt::green).save(rig.picture("g.png")));
    rig.flashList.setNames({"g.png"});
    rig.flashAndWait();
    rig.overlay.Hide();
    rig.flashList.setNames({});
    rig.flashAndWait();
    QCOMPARE(rig.timerStarts, 3);
    // (The context keeps only the part of the window over the screen, which starts at its corner here.)
    const QImage shown = rig.shown().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown.pixel(0, 0), qRgb(0, 255, 0));
    QCOMPARE(shown.pixel(39, 29), qRgb(0, 255, 0));
    QCOMPARE(qAlpha(shown.pixel(40, 30)), 0);
}

void FlashTest::onscreenTimeCountsFromThePresentation()
{
    Rig rig;
    QVERIFY(twoColours(40, 30, Qt::green, Qt::green).save(rig.picture("g.png")));
    rig.flashList.setNames({"g.png"});
    rig.flashAndWait();
    QVERIFY(rig.overlay.showingPicture());
    QCOMPARE(rig.timerUsedNs.size(), 1);
    // Under way by what ran since the presentation, and by no more than that and the time to hide.
    QVERIFY(rig.timerUsedNs[0] >= 0);
    QVERIFY(rig.timerUsedNs[0] <= rig.overlay.nsecsSincePresented() + rig.overlay.nsecsToHide());
    rig.overlay.Hide();
    QVERIFY(rig.overlay.nsecsToHide() >= 0 && rig.overlay.nsecsToHide() <= 1'000'000);

    // A flash that presented nothing starts its countdown afresh, however long ago the last one was.
    QVERIFY(QTest::qWaitFor([&] { return rig.overlay.nsecsSincePresented() >= 60'000'000; }, 10000));
    rig.state.PreparedPicture = Picture();
    rig.flashList.setNames({});
    rig.flashAndWait();
    QVERIFY(!rig.overlay.showingPicture());
    QCOMPARE(rig.timerUsedNs.size(), 2);
    QCOMPARE(rig.timerUsedNs[1], 0);
}

QTEST_MAIN(FlashTest)
#include "tst_overlay_flash.moc"
