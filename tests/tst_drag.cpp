// A real mouse drag in the picture list, on an X screen (run through e2e/with-desktop.sh): the
// pointer is moved by xdotool, so Qt's own drag and drop runs as it does for a person.
#include "core/AppControl.h"
#include "core/AppState.h"
#include "core/FlashList.h"
#include "library/Maintenance.h"
#include "library/WordwellView.h"
#include "support/ProgramParts.h"
#include "support/RecordingPrompter.h"
#include "support/TestFiles.h"

#include <QCursor>
#include <QDragMoveEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace vantrel;

namespace {

// Where the X server has the window's top left corner, on the screen.
QPoint serverPosition(WId window)
{
    QProcess xwininfo;
    xwininfo.start("xwininfo", {"-id", QString::number(window)});
    if (!xwininfo.waitForFinished(10000))
        return {-1, -1};
    const QString out = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    const auto field = [&out](const char *name) {
        const auto m =
            QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name))).match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y")};
}

// What of the hand the viewport has been given.
struct ViewportEvents : QObject
{
    int presses = 0;
    int moves = 0; // with the button held
    QPoint lastDragMove{-1, -1};
    int drops = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        else if (event->type() == QEvent::MouseMove &&
                 (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton))
            ++moves;
        else if (event->type() == QEvent::DragMove)
            lastDragMove = static_cast<QDragMoveEvent *>(event)->position().toPoint();
        else if (event->type() == QEvent::Drop)
            ++drops;
        return false;
    }
};

} // namespace

// Drives one drag through the real window: a list file in a temporary home is shown by
// Maintenance, screen points are worked out from the view's rows, and xdotool presses, moves and
// releases there. The window must be exposed before its rows are mapped to the screen, or the
// pointer would go elsewhere. The outcome is read twice, from the library's rows and from the
// view's selection.
class DragTest : public QObject
{
    Q_OBJECT
private slots:
    void dragCarriesTheWholeRow();
};

void DragTest::dragCarriesTheWholeRow()
{
    QTemporaryDir home;
    const Paths paths{home.filePath(".config"), home.filePath("Documents")};
    test::writeFile(paths.listFile(), "*Travel\t2\na.png\t1\nb.png\t0\n*People\t2\nc.png\t1\n");
    AppState state;
    FlashList flash;
    test::RecordingPrompter prompter;
    test::RecordingControl control;
    Maintenance window(state, paths, flash, prompter, control);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.move(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The pointer goes where Qt places the rows: only once the window manager has framed and placed
    // the window, and Qt has been told where, do the two agree.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_COMPARE_WITH_TIMEOUT(window.mapToGlobal(QPoint(0, 0)), serverPosition(window.winId()), 15000);

    WordwellView *view = window.Wordwell();
    QSignalSpy started(view, &WordwellView::dragStarted);
    ViewportEvents events;
    view->viewport()->installEventFilter(&events);
    const auto global = [view](int row) {
        const QRect r = view->visualRect(view->model()->index(row, 1));
        return view->viewport()->mapToGlobal(r.center());
    };
    // b.png (unchecked) dragged onto the lower half of c.png: it lands below c.png, in People.
    const QPoint from = global(2);
    const QRect target = view->visualRect(view->model()->index(4, 1));
    const QPoint to = view->viewport()->mapToGlobal(QPoint(target.center().x(), target.bottom() - 2));
    // Each step of the hand once Qt has seen the one before. The first move past the press only
    // readies the view for a drag, the next starts it, and the drag runs an event loop of its own
    // until the drop, so the steps are taken from a timer, which runs in it too.
    const auto arg = [](int v) { return QString::number(v); };
    const QPoint over = view->viewport()->mapFromGlobal(to);
    const QList<QPair<QStringList, std::function<bool()>>> steps{
        {{"mousemove", arg(from.x()), arg(from.y())}, [&] { return QCursor::pos() == from; }},
        {{"mousedown", "1"}, [&] { return events.presses == 1; }},
        {{"mousemove", arg(from.x()), arg(from.y() + 12)}, [&] { return events.moves == 1; }},
        {{"mousemove", arg(to.x()), arg(to.y() - 6)}, [&] { return started.size() == 1; }},
        {{"mousemove", arg(to.x()), arg(to.y())}, [&] { return events.lastDragMove == over; }},
        {{"mouseup", "1"}, [&] { return events.drops == 1; }},
    };
    int next = 0;
    bool refused = false;
    QTimer hand;
    connect(&hand, &QTimer::timeout, [&] {
        if (next > 0 && !steps[next - 1].second())
            return;
        if (next == steps.size()) {
            hand.stop();
            return;
        }
        refused = refused || QProcess::execute("xdotool", steps[next].first) != 0;
        ++next;
    });
    hand.start(5);
    QTRY_VERIFY2_WITH_TIMEOUT(
        refused || !hand.isActive(),
        qPrintable(QStringLiteral("no step after %1").arg(steps[next - 1].first.join(' '))), 30000);
    QVERIFY(!refused);
    QCOMPARE(started.size(), 1);
    QCOMPARE(events.drops, 1);

    QStringList rows;
    for (const ImageRow &r : window.library().rows())
        rows << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(r.name, r.code, r.checkBox ? "box" : "plain", r.checked ? "on" : "off", r.tag);
    QCOMPARE(rows, QStringList({"*Travel|2|plain|off|1", "a.png|1|box|on|", "*People|2|plain|off|1",
                                "c.png|1|box|on|", "b.png|0|box|off|"}));
    QCOMPARE(view->selectedRow(), 4);
}

QTEST_MAIN(DragTest)
#include "tst_drag.moc"
