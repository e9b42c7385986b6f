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

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vantrel;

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
    // The window lives on the stack, so a close that also deleted it would free it twice.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.move(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(300);

    WordwellView *view = window.Wordwell();
    const auto global = [view](int row) {
        const QRect r = view->visualRect(view->model()->index(row, 1));
        return view->viewport()->mapToGlobal(r.center());
    };
    // b.png (unchecked) dragged onto the lower half of c.png: it lands below c.png, in People.
    const QPoint from = global(2);
    // Rows count headings too: 0 *Travel, 1 a.png, 2 b.png, 3 *People, 4 c.png.
    const QRect target = view->visualRect(view->model()->index(4, 1));
    const QPoint to = view->viewport()->mapToGlobal(QPoint(target.center().x(), target.bottom() - 2));
    QProcess xdotool;
    const auto arg = [](int v) { return QString::number(v); };
    // start() returns at once, so this process keeps handling events while the pointer moves. The
    // first move of 12 pixels passes Qt's usual drag distance of 10; the sleeps let each step be
    // seen before the next.
    xdotool.start("xdotool", {"mousemove",
                              arg(from.x()),
                              arg(from.y()),
                              "sleep",
                              "0.2",
                              "mousedown",
                              "1",
                              "sleep",
                              "0.2",
                              "mousemove",
                              arg(from.x()),
                              arg(from.y() + 12),
                              "sleep",
                              "0.2",
                              "mousemove",
                              arg(to.x()),
                              arg(to.y() - 6),
                              "sleep",
                              "0.2",
                              "mousemove",
                              arg(to.x()),
                              arg(to.y()),
                              "sleep",
                              "0.3",
                              "mouseup",
                              "1"});
    QTRY_COMPARE_WITH_TIMEOUT(xdotool.state(), QProcess::NotRunning, 15000);
    QTest::qWait(300);

    QStringList rows;
    for (const ImageRow &r : window.library().rows())
        rows << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(r.name, r.code, r.checkBox ? "box" : "plain", r.checked ? "on" : "off", r.tag);
    QCOMPARE(rows, QStringList({"*Travel|2|plain|off|1", "a.png|1|box|on|", "*People|2|plain|off|1",
                                "c.png|1|box|on|", "b.png|0|box|off|"}));
    // Taking b.png out of row 2 moves c.png up to 3, so b.png ends in row 4 and the selection has
    // to follow it.
    QCOMPARE(view->selectedRow(), 4);
}

QTEST_MAIN(DragTest)
#include "tst_drag.moc"
