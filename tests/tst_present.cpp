// Putting composed pixels on a real X screen under a compositor (run through e2e/with-desktop.sh):
// pixels sent ahead are shown by a copy within the server, anything else as Qt paints it, and the
// screen shows the right picture either way.
#include "core/AppState.h"
#include "overlay/EasyOverlayWindow.h"
#include "support/ScreenProbe.h"

#include <QTest>

using namespace vantrel;
using test::ScreenProbe;

namespace {

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

class PresentTest : public QObject
{
    Q_OBJECT
private slots:
    void sentAheadIsCopiedOnTheServer();
};

void PresentTest::sentAheadIsCopiedOnTheServer()
{
    ScreenProbe screen;
    QVERIFY(screen.ok());
    QVERIFY(NativeOverlayWindow::compositorActive());
    const QColor background = screen.pixel(5, screen.height() - 5);
    const QSize size(300, 200);
    const QPoint centre(screen.width() / 2, screen.height() / 2);
    AppState state;
    EasyOverlayWindow w(state);
    w.mapAhead();

    struct Case
    {
        const char *what;
        QImage sent, shown;
        bool copied;
    };
    const QImage red = filled(size, Qt::red);
    QImage detached = red;
    detached.setPixel(0, 0, qRgb(0, 0, 255)); // the same picture, drawn on after it was sent
    // A wide band: sent in more than one turn of the event loop.
    const QImage wide = filled(QSize(screen.width(), 400), Qt::yellow);
    // Half-transparent magenta, premultiplied, as a darkness of 128 composes it.
    QImage translucent(size, QImage::Format_ARGB32_Premultiplied);
    translucent.fill(qRgba(128, 0, 128, 128));
    const QList<Case> cases = {
        {"sent, then shown", red, red, true},
        {"never sent", QImage(), filled(size, Qt::green), false},
        {"sent, then other pixels shown", red, filled(size, Qt::cyan), false},
        {"sent, then drawn on", red, detached, false},
        {"wide, sent in bands", wide, wide, true},
        {"premultiplied and translucent", translucent, translucent, true},
    };
    for (const Case &c : cases) {
        const QSize at = c.shown.size();
        w.Init((screen.width() - at.width()) / 2, (screen.height() - at.height()) / 2, at.width(),
               at.height(), nullptr);
        if (!c.sent.isNull()) {
            w.uploadAhead(c.sent);
            QTRY_VERIFY2(w.sentAhead(), c.what);
        }
        QVERIFY2(w.SetComposedPixels(c.shown), c.what);
        w.Context().Flush();
        QVERIFY2(w.showingPicture(), c.what);
        QCOMPARE(w.presentedFromUpload(), c.copied);
        // Premultiplied pixels over the background, as the compositor blends them.
        const QRgb p = c.shown.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                           .pixel(at.width() / 2, at.height() / 2);
        const auto over = [&](int top, int below) { return top + below * (255 - qAlpha(p)) / 255; };
        const QColor expected(over(qRed(p), background.red()), over(qGreen(p), background.green()),
                              over(qBlue(p), background.blue()));
        QTRY_VERIFY2(test::closeTo(screen.pixel(centre.x(), centre.y()), expected, 2), c.what);
        w.Hide();
        QVERIFY2(!w.sentAhead(), c.what); // shown or not, what was sent is not kept past its flash
        QTRY_COMPARE(screen.pixel(centre.x(), centre.y()), background);
    }
}

QTEST_MAIN(PresentTest)
#include "tst_present.moc"
