// The overlay's drawing surface: its y-up coordinates, every drawing operation read back in pixels,
// and mouse events in window coordinates.

#include "core/AppState.h"
#include "core/Picture.h"
#include "overlay/EasyOverlayWindow.h"

#include <QImage>
#include <QPoint>
#include <QStringList>
#include <QTest>
#include <functional>

using namespace vantrel;

// Checks an overlay window by drawing into it and reading pixels back, and by feeding it mouse
// events in screen coordinates. Drawing calls count y downward from the window's top, while the
// context counts it upward, so the table-driven conversion cases pin the arithmetic first and the
// pixel tests then confirm where paint lands. A recording subclass logs the callbacks that the
// paint and mouse tests compare. The metatype declaration lets Qt Test carry a ContextRect as a
// column of the data table.
Q_DECLARE_METATYPE(ContextRect)

namespace {

// Counts its paint events and records its mouse events; draws nothing.
struct CountingOverlay : EasyOverlayWindow
{
    using EasyOverlayWindow::EasyOverlayWindow;
    int paints = 0;
    // Returned from Event_MouseDown. While it is false, the tests expect no drag or up to reach
    // the handlers.
    bool accept = false;
    QStringList events;
    void Event_Paint(EasyOverlayWindow *) override { ++paints; }
    bool Event_MouseDown(int x, int y, int a, int b, int c) override
    {
        events << QStringLiteral("down %1,%2 %3 %4 %5").arg(x).arg(y).arg(a).arg(b).arg(c);
        return accept;
    }
    void Event_MouseUp(int x, int y, int, int, int) override
    {
        events << QStringLiteral("up %1,%2").arg(x).arg(y);
    }
    void Event_MouseDrag(int x, int y, int, int) override
    {
        events << QStringLiteral("drag %1,%2").arg(x).arg(y);
    }
    void Event_MouseMove(int x, int y, int) override { events << QStringLiteral("move %1,%2").arg(x).arg(y); }
    // Logged under "moved to" with the window's new position, to keep it apart from the "drag"
    // entry that a drag also produces.
    void Event_WindowDragAction(int left, int top) override
    {
        events << QStringLiteral("moved to %1,%2").arg(left).arg(top);
    }
};

} // namespace

// Qt Test runs the private slots as test functions. Those that need a window build their own
// AppState and overlay, so no state passes from one test to the next.
class DrawingTest : public QObject
{
    Q_OBJECT
private slots:
    // Not a test itself: Qt Test pairs it with conversions() by the _data suffix, then runs
    // conversions() once for each row added here.
    void conversions_data();
    void conversions();
    void drawingLandsWhereTheConversionsSay();
    void initResetsTheDrawingState();
    void everyDrawingOperationPaints();
    void refreshBeforeInitPaintsNothing();
    void mouseEventsInWindowCoordinates();
};

void DrawingTest::conversions_data()
{
    QTest::addColumn<ContextRect>("actual");
    QTest::addColumn<ContextRect>("expected");
    // Wraps a point as a rectangle of zero size, so that points and rectangles fit the same two
    // columns.
    const auto point = [](ContextPoint p) { return MakeContextRect(p.X, p.Y, 0, 0); };
    // The context wants the lower edge measured from the bottom: 100 - 0 - 10 = 90. The next row
    // works the same way, 100 - 5 - 10 = 85.
    QTest::newRow("rect, window 100 high")
        << EasyOverlayWindow::contextRect(0, 0, 10, 10, 100) << MakeContextRect(0, 90, 10, 10);
    QTest::newRow("picture 10x10 at 5,5")
        << EasyOverlayWindow::contextRect(5, 5, 10, 10, 100) << MakeContextRect(5, 85, 10, 10);
    // The outline shrinks by the line width, 20 - 3 = 17, and its left edge moves in from 10 to
    // 12. With a line of 1, in the next row, the size is 19 and the left edge 11.
    QTest::newRow("stroked rect, line 3")
        << EasyOverlayWindow::strokedRect(10, 10, 20, 20, 3, 100) << MakeContextRect(12, 100 - 28, 17, 17);
    QTest::newRow("stroked rect, line 1")
        << EasyOverlayWindow::strokedRect(10, 10, 20, 20, 1, 100) << MakeContextRect(11, 71, 19, 19);
    // The plain centre is 10 + 20 / 2 = 20 on both axes. Half the line width, 1.5, is cut to 1,
    // which gives x 21 and y 100 - 21 = 79.
    QTest::newRow("oval centre moves by trunc(1.5)")
        << point(EasyOverlayWindow::strokedOvalCentre(10, 10, 20, 20, 3, 100))
        << MakeContextRect(21, 79, 0, 0);
    // An odd size keeps its half: 10 + 21 / 2 = 20.5, and 100 - 20.5 = 79.5 from the bottom.
    QTest::newRow("filled oval centre") << point(EasyOverlayWindow::filledOvalCentre(10, 10, 21, 21, 100))
                                        << MakeContextRect(20.5, 79.5, 0, 0);
    QTest::newRow("point") << point(EasyOverlayWindow::contextPoint(3, 4, 50))
                           << MakeContextRect(3, 46, 0, 0);
    // The origin is subtracted before the fraction is dropped: 105.9 - 100 = 5.9 gives 5, and -3.5
    // + 10 = 6.5 gives 6. Truncating -3.5 to -3 first would give 7.
    const QPoint w = EasyOverlayWindow::windowPoint(105.9, -3.5, 100, -10);
    QTest::newRow("mouse to window, truncated")
        << MakeContextRect(w.x(), w.y(), 0, 0) << MakeContextRect(5, 6, 0, 0);
}

void DrawingTest::conversions()
{
    QFETCH(ContextRect, actual);
    QFETCH(ContextRect, expected);
    // Comparing field by field makes a failure name the coordinate that is off.
    QCOMPARE(actual.Left, expected.Left);
    QCOMPARE(actual.Top, expected.Top);
    QCOMPARE(actual.Width, expected.Width);
    QCOMPARE(actual.Height, expected.Height);
}

void DrawingTest::drawingLandsWhereTheConversionsSay()
{
    AppState state;
    EasyOverlayWindow w(state);
    w.Init(0, 0, 50, 100, nullptr);
    w.setTransparency(128);
    w.setForeColor(Qt::red);
    w.FillRect(0, 0, 10, 10);
    // Converting to ARGB32 gives colour not multiplied by alpha, so half-transparent red reads as
    // 255, 0, 0 with alpha 128.
    QImage pixels = w.Context().pixels().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(pixels.size(), QSize(50, 100));
    QCOMPARE(pixels.pixel(0, 0), qRgba(255, 0, 0, 128));
    QCOMPARE(pixels.pixel(9, 9), qRgba(255, 0, 0, 128));
    QCOMPARE(qAlpha(pixels.pixel(10, 10)), 0);
    // The bottom-left corner is where the square would land if y were not flipped.
    QCOMPARE(qAlpha(pixels.pixel(0, 99)), 0);

    Picture p(10, 10);
    p.image().fill(Qt::blue);
    QVERIFY(w.DrawPicture(p, 5, 20));
    pixels = w.Context().pixels().convertToFormat(QImage::Format_ARGB32);
    // Full alpha although the transparency is still 128: that setting applies to the fill above
    // but not to the picture. The 10 by 10 picture at 5,20 ends at 14,29, so 15,30 must stay
    // empty.
    QCOMPARE(pixels.pixel(5, 20), qRgb(0, 0, 255));
    QCOMPARE(pixels.pixel(14, 29), qRgb(0, 0, 255));
    QCOMPARE(qAlpha(pixels.pixel(15, 30)), 0);

    w.Clear();
    // This point lay inside the picture just drawn, so it shows that Clear really erased
    // something.
    QCOMPARE(qAlpha(w.Context().pixels().pixel(7, 25)), 0);

    // Opaque pixels handed over whole become transparent where cleared or drawn translucent.
    QImage opaque(50, 100, QImage::Format_RGB32);
    opaque.fill(Qt::green);
    QVERIFY(w.SetComposedPixels(opaque));
    w.Context().ClearRect(MakeContextRect(0, 0, 10, 10)); // y upward: the bottom-left corner
    pixels = w.Context().pixels().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(pixels.pixel(0, 99)), 0);
    QCOMPARE(pixels.pixel(20, 50), qRgb(0, 255, 0));
    QCOMPARE(opaque.pixel(0, 99), qRgb(0, 255, 0)); // the caller's image is left alone
    // Refused for its format although the size fits. The next image has the right format but is 40
    // wide instead of 50.
    QVERIFY(!w.SetComposedPixels(QImage(50, 100, QImage::Format_ARGB32)));
    QVERIFY(!w.SetComposedPixels(QImage(40, 100, QImage::Format_RGB32)));
}

void DrawingTest::initResetsTheDrawingState()
{
    AppState state;
    EasyOverlayWindow w(state);
    // All four settings are changed before Init. Only the text size survives it; colour, line
    // width and transparency return to their defaults.
    w.setTextSize(17);
    w.setForeColor(Qt::green);
    w.setLineWidth(4);
    w.setTransparency(9);
    w.Init(-101, -5, 300, 200, nullptr);
    QCOMPARE(w.ForeColor(), QColor(0, 0, 0));
    QCOMPARE(w.Transparency(), 255.0);
    QCOMPARE(w.LineWidth(), 1);
    QCOMPARE(w.TextFont(), QString("Helvetica"));
    QCOMPARE(w.TextSize(), 17);
    QCOMPARE(QRect(w.Left(), w.Top(), w.Width(), w.Height()), QRect(-101, -5, 300, 200));
    QCOMPARE(w.Context().height(), 200);
}

// The drawing surface's operations that a flash does not use, each drawn into a window and read back
// at a few pixels: where it must paint, where it must not.
void DrawingTest::everyDrawingOperationPaints()
{
    struct Case
    {
        // Goes into the failure messages, since all cases share one test function. A failed
        // QVERIFY2 returns from that function, so the first failing case ends the test.
        const char *name;
        std::function<void(EasyOverlayWindow &)> draw;
        QVector<QPoint> painted;
        QVector<QPoint> empty;
        // Checked only if valid, which is how a case passes an invalid QColor to skip it. The
        // order of the painted points therefore matters: the first goes with this colour and the
        // last with lastColour.
        QColor colour;          // of the first painted point, when it matters
        QColor lastColour = {}; // of the last one
    };
    const QColor none;
    const QVector<Case> cases = {
        {"FillRect",
         [](EasyOverlayWindow &w) { w.FillRect(10, 10, 20, 20); },
         {{10, 10}, {29, 29}},
         {{30, 30}, {9, 9}},
         Qt::red},
        {"DrawRect, 2 wide",
         [](EasyOverlayWindow &w) {
             w.setLineWidth(2);
             w.DrawRect(10, 10, 20, 20);
         },
         {{10, 20}, {11, 20}, {20, 10}, {29, 20}},
         {{20, 20}, {14, 20}, {40, 40}},
         Qt::red},
        {"DrawLine",
         [](EasyOverlayWindow &w) { w.DrawLine(0, 50, 99, 50); },
         {{50, 50}, {5, 50}},
         {{50, 45}, {50, 55}},
         Qt::red},
        {"FillOval",
         [](EasyOverlayWindow &w) { w.FillOval(10, 10, 40, 40); },
         {{30, 30}, {12, 30}, {30, 47}},
         {{11, 11}, {48, 48}, {60, 30}},
         Qt::red},
        {"DrawOval, 2 wide",
         [](EasyOverlayWindow &w) {
             w.setLineWidth(2);
             w.DrawOval(10, 10, 40, 40);
         },
         {{11, 31}, {31, 11}},
         {{30, 30}, {11, 11}},
         none},
        {"FillRoundRect",
         [](EasyOverlayWindow &w) { w.FillRoundRect(10, 10, 40, 40, 10, 10); },
         {{30, 30}, {30, 11}, {11, 30}},
         {{10, 10}, {49, 49}, {55, 30}},
         Qt::red},
        {"DrawRoundRect, 2 wide",
         [](EasyOverlayWindow &w) {
             w.setLineWidth(2);
             w.DrawRoundRect(10, 10, 40, 40, 10, 10);
         },
         {{30, 11}, {11, 30}},
         {{30, 30}, {10, 10}},
         none},
        {"DrawBevelFrame, 3 wide",
         [](EasyOverlayWindow &w) {
             w.setLineWidth(3);
             w.DrawBevelFrame(10, 10, 40, 40, Qt::white, Qt::blue);
         },
         {{12, 30}, {48, 30}},
         {{30, 30}, {5, 5}},
         Qt::white,
         Qt::blue},
        {"custom colours",
         [](EasyOverlayWindow &w) {
             w.setForeColor(QColor(0, 255, 0));
             w.setTransparency(255);
             w.FillRect(0, 0, 10, 10);
         },
         {{5, 5}},
         {{15, 15}},
         QColor(0, 255, 0)},
    };
    for (const Case &c : cases) {
        AppState state;
        // A new window for each case keeps a line width or colour set by one drawing from reaching
        // the next.
        EasyOverlayWindow w(state);
        w.Init(0, 0, 100, 100, nullptr);
        w.setForeColor(Qt::red);
        c.draw(w);
        const QImage pixels = w.Context().pixels().convertToFormat(QImage::Format_ARGB32);
        // Alpha above 100 is enough, so a pixel on a curved edge that is only partly covered still
        // counts as painted. Empty points must have alpha of exactly 0.
        for (const QPoint &at : c.painted)
            QVERIFY2(qAlpha(pixels.pixel(at)) > 100,
                     qPrintable(QStringLiteral("%1: nothing at %2,%3").arg(c.name).arg(at.x()).arg(at.y())));
        for (const QPoint &at : c.empty)
            QVERIFY2(qAlpha(pixels.pixel(at)) == 0,
                     qPrintable(QStringLiteral("%1: paint at %2,%3").arg(c.name).arg(at.x()).arg(at.y())));
        // Allows each channel to be off by up to 8, which absorbs rounding in blending and
        // conversion.
        const auto near = [](QRgb got, QColor want) {
            return std::abs(qRed(got) - want.red()) <= 8 && std::abs(qGreen(got) - want.green()) <= 8 &&
                   std::abs(qBlue(got) - want.blue()) <= 8;
        };
        if (c.colour.isValid())
            QVERIFY2(near(pixels.pixel(c.painted.first()), c.colour), c.name);
        if (c.lastColour.isValid())
            QVERIFY2(near(pixels.pixel(c.painted.last()), c.lastColour), c.name);
    }

    // Text, and text with a shadow in another colour below and to the right of it.
    AppState state;
    EasyOverlayWindow w(state);
    w.Init(0, 0, 200, 60, nullptr);
    w.setForeColor(Qt::red);
    w.setTextSize(24);
    QVERIFY(w.StringWidth("HHHH") > 20);
    w.DrawStringWithShadow("HHHH", 10, 10, 4, 255, Qt::blue);
    const QImage pixels = w.Context().pixels().convertToFormat(QImage::Format_ARGB32);
    int red = 0, blue = 0;
    QRect inked;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb p = pixels.pixel(x, y);
            // Skips the soft edges of the glyphs, so only nearly solid pixels count towards the
            // colours and the bounds.
            if (qAlpha(p) < 200)
                continue;
            // Uniting with a null QRect yields the other rectangle, so the bounds need no special
            // case for the first pixel.
            inked |= QRect(x, y, 1, 1);
            red += qRed(p) > 200 && qBlue(p) < 60;
            blue += qBlue(p) > 200 && qRed(p) < 60;
        }
    // Both colours must remain visible: the text may not hide its whole shadow, nor the shadow the
    // text.
    QVERIFY2(red > 20 && blue > 20, qPrintable(QStringLiteral("red %1, blue %2").arg(red).arg(blue)));
    // The string is placed at 10,10; two pixels of slack allow for how the glyphs sit in their
    // cells.
    QVERIFY2(inked.left() >= 8 && inked.top() >= 8 && inked.bottom() < 60,
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(inked.x())
                            .arg(inked.y())
                            .arg(inked.width())
                            .arg(inked.height())));
}

void DrawingTest::refreshBeforeInitPaintsNothing()
{
    AppState state;
    CountingOverlay w(state);
    w.Refresh();
    QCOMPARE(w.paints, 0);
    w.Init(0, 0, 10, 10, nullptr);
    w.Refresh();
    // A count of exactly 1 also shows that the refresh before Init was dropped rather than held
    // back until the window existed.
    QCOMPARE(w.paints, 1);
}

void DrawingTest::mouseEventsInWindowCoordinates()
{
    AppState state;
    CountingOverlay w(state);
    w.Init(100, 50, 200, 100, nullptr);

    // Not accepted and not movable: no up or drag follows, and the answer is Moveable.
    QVERIFY(!w.MouseDown(110.7, 60.2, 1, 2, 3));
    QVERIFY(!w.MouseUp(111, 61, 1, 1, 0));
    QVERIFY(!w.MouseDragged(130, 70, 0, 5, 5, 1));
    QVERIFY(!w.MouseMoved(150.9, 99.9, 0, 0, 0));
    QCOMPARE(w.events, QStringList({"down 10,10 1 2 3", "move 50,49"}));
    QCOMPARE(QPoint(w.Left(), w.Top()), QPoint(100, 50));

    // Accepted and movable: the window follows the drag, then the drag and the up are reported.
    w.events.clear();
    w.accept = true;
    w.Moveable = true;
    QVERIFY(w.MouseDown(120, 60, 1, 1, 0));
    // The move is added before truncating: 100 + 11.6 gives 111 and 50 - 2.4 = 47.6 gives 47. The
    // pointer is then measured from the moved window: 131 - 111 = 20 and 72 - 47 = 25.
    QVERIFY(!w.MouseDragged(131, 72, 0, 11.6, -2.4, 1));
    QCOMPARE(QPoint(w.Left(), w.Top()), QPoint(111, 47));
    // A drag with no movement is still reported as a drag, but logs no second "moved to".
    QVERIFY(!w.MouseDragged(131, 72, 0, 0, 0, 1));
    // Still relative to the moved origin: 140 - 111 = 29 and 80 - 47 = 33. The answer is false
    // even though the press was accepted.
    QVERIFY(!w.MouseUp(140, 80, 1, 1, 0));
    QCOMPARE(w.events,
             QStringList({"down 20,10 1 1 0", "moved to 111,47", "drag 20,25", "drag 20,25", "up 29,33"}));
}

// Supplies main() with the application object that fonts and painting need. The moc output is
// included after it because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(DrawingTest)
#include "tst_overlay_drawing.moc"
