/*
 * Exercises the window that lists pictures under categories, together with the dialog that renames
 * or deletes a picture, against real files in a folder made for each test. Most tests build a Rig,
 * send clicks or keys to its window, and compare the rows, the labels, the recorded questions and
 * what is on disk. A preview is finished on a worker, so a test waits until previewing() is false
 * before it reads the result. A test that expects the dialog sets its answer with whenDialogOpens
 * before the click that opens it. The two tests about pausing the flashes run a whole App instead.
 * Changes to the locale, the layout direction, the environment and mounts belong to the process,
 * so scope guards undo them even when a check fails.
 */
#include "app/App.h"
#include "core/AppControl.h"
#include "core/AppState.h"
#include "core/FlashList.h"
#include "flash/Window1.h"
#include "library/ChangeImageName.h"
#include "library/ImageListModel.h"
#include "library/Maintenance.h"
#include "library/PictureFiles.h"
#include "library/Preview.h"
#include "library/WordwellView.h"
#include "support/ProgramParts.h"
#include "support/RecordingPrompter.h"
#include "support/TestFiles.h"
#include "ui/Help.h"

#include <QApplication>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

using namespace vantrel;

namespace {

// A maintenance window over a real pictures folder and list file.
struct Rig : test::ProgramParts
{
    // Goes before the parts it was built from: a derived struct's members are destroyed ahead of
    // its base, so state, paths, flash, prompter and control outlive the window.
    std::unique_ptr<Maintenance> window;

    // `list` becomes the list file's text and `pictures` the files written to the folder. The two
    // need not agree: a listed name without a file still gets its row, which lets the counting
    // tests use thousands of rows and no files.
    Rig(const QByteArray &list, const QStringList &pictures) : ProgramParts(list)
    {
        for (const QString &p : pictures)
            test::writePicture(picture(p), 40, 30);
        window = std::make_unique<Maintenance>(state, paths, flash, prompter, control);
        // The unique_ptr owns the window. If close() deleted it as well, the Rig would delete it a
        // second time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    // The rows from top to bottom as "name:code", so that one comparison covers order, names and
    // checks. Code 0 is an unchecked picture, 1 a checked one and 2 a category, as in "Best.png:0"
    // or "*Travel:2".
    QStringList names() const
    {
        QStringList out;
        for (const ImageRow &r : window->library().rows())
            out << r.name + ':' + r.code;
        return out;
    }
    // The middle of the row's name (column 1; the check box is column 0). visualRect answers in
    // the viewport's coordinates, so mouse events made from this point must go to the viewport and
    // not to the view.
    QPoint cell(int row) const
    {
        return window->Wordwell()->visualRect(window->Wordwell()->model()->index(row, 1)).center();
    }
    // Lands on the name and not on the check box, so it selects or previews without toggling the
    // row.
    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(window->Wordwell()->viewport(), Qt::LeftButton, modifiers, cell(row));
    }
};

// Runs `answer` on the change image name dialog once it is up.
// Answers the Change Image Name dialog when it opens (the picture list opens it once the picture's
// preview is made on a worker), for as long as the returned watch is kept.
std::unique_ptr<QTimer> whenDialogOpens(std::function<void(ChangeImageName *)> answer, bool *opened = nullptr)
{
    // Cleared here, so that a flag already set by an earlier watch cannot pass for this dialog's
    // opening.
    if (opened)
        *opened = false;
    auto watch = std::make_unique<QTimer>();
    // The lambda needs the timer itself, and the unique_ptr moves out to the caller. The plain
    // pointer stays good, since the lambda is called by this timer and so cannot run after it is
    // gone.
    QTimer *w = watch.get();
    QObject::connect(w, &QTimer::timeout, [answer, opened, w] {
        // Null both when no modal widget is up and when it is of another type; the timer then
        // looks again at its next tick.
        auto *d = qobject_cast<ChangeImageName *>(QApplication::activeModalWidget());
        if (!d)
            return;
        // Stopped before the answer runs: the answer may turn the event loop, and a second tick
        // would then answer the same dialog twice.
        w->stop();
        if (opened)
            *opened = true;
        // A check that fails inside the answer returns from it early: the dialog still goes, so the
        // test fails at once rather than waiting on it until its time runs out.
        const QPointer<ChangeImageName> dialog(d);
        // The answer may close the dialog and its owner may delete it. The QPointer is null by
        // then, so the guard does not touch a dialog that is gone.
        const auto closeAnyway = qScopeGuard([dialog] {
            if (dialog && dialog->isVisible())
                dialog->reject();
        });
        answer(d);
    });
    // Polls every 5 ms. A timer also ticks inside an event loop that a modal dialog runs, so the
    // dialog gets its answer even while the call that opened it has not returned.
    watch->start(5);
    return watch;
}

// The rows the tests name by number: 0 *Travel, 1 DSC01000.jpg, 2 Best.png, 3 c.png, 4 *People, 5
// d.png. That makes four pictures, three of them checked, and two categories; a change here moves
// the expected rows and counts in many tests.
const QByteArray kList = "*Travel\t2\nDSC01000.jpg\t1\nBest.png\t0\nc.png\t1\n*People\t2\nd.png\t1\n";
const QStringList kPictures = {"DSC01000.jpg", "Best.png", "c.png", "d.png"};

} // namespace

// The tests share no member: each makes its own Rig or App, so one can run alone or after a failed
// one. A slot ending in _data supplies the rows for the slot of the same name.
class MaintenanceTest : public QObject
{
    Q_OBJECT
private slots:
    // Gives the tests one locale whatever the machine's own is. countsArePlainNumbers changes it
    // and puts this same one back.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void layoutFollowsTheHeight();
    void clicks_data();
    void clicks();
    void damagedPictureIsConsumed();
    void previewPlacement_data();
    void previewPlacement();
    void previewIsMadeOffTheEventLoop();
    void contextMenuOffersTheSameActions();
    void dragMovesWholeRows();
    void doubleClick_data();
    void doubleClick();
    void addAndDeleteCategories();
    void defaultButtons();
    void checkBoxCountsAtOnce();
    void countsArePlainNumbers_data();
    void countsArePlainNumbers();
    void theNameIsTheCurrentCell();
    void checkBoxSitsInTheMiddle_data();
    void checkBoxSitsInTheMiddle();
    void showImagesPausesAndCloseResumes();
    void flashingResumesOnlyWhenNoPausingWindowIsOpen();
    void rename_data();
    void rename();
    void keysOnTheSelectedRow();
    void deleteFile_data();
    void deleteFile();
    void trashRefusedAsksAgain_data();
    void trashRefusedAsksAgain();
    void deletingTheLastPictureEnds();
    void splitNames_data();
    void splitNames();
};

// The width is fixed at 622 and the height may only grow from 422. The second half makes the
// window 600 high, 178 more than the least, and checks what moves, what stretches and what stays.
void MaintenanceTest::layoutFollowsTheHeight()
{
    Rig rig(kList, kPictures);
    Maintenance &w = *rig.window;
    QCOMPARE(w.windowTitle(), QString("Image Maintenance"));
    QCOMPARE(w.size(), QSize(622, 422));
    QCOMPARE(w.minimumSize(), QSize(622, 422));
    QCOMPARE(w.maximumWidth(), 622);
    QVERIFY(w.maximumHeight() >= 32000);
    QCOMPARE(w.Sample()->geometry(), QRect(340, 21, 262, 209));
    // At or past the right edge, so this widget is part of the window but out of sight.
    QVERIFY(w.MyImages()->x() >= w.width());
    QCOMPARE(w.TotalImages()->text(), QString("4"));
    QCOMPARE(w.CheckedImages()->text(), QString("3"));
    QCOMPARE(w.NumCategories()->text(), QString("2"));
    // Category names on green.
    QCOMPARE(w.Wordwell()->model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(),
             QColor(79, 255, 20));
    // A picture row gives no colour of its own, which leaves the view's normal background.
    QVERIFY(!w.Wordwell()->model()->index(1, 1).data(Qt::BackgroundRole).isValid());

    w.show();
    w.resize(622, 600);
    // Lets the pending resize and layout events run; the positions below would otherwise be read
    // too early.
    QCoreApplication::processEvents();
    QCOMPARE(w.Wordwell()->height(), 388);
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the + 1. The line's
    // lower edge is then at 580, 20 above the window's bottom.
    QCOMPARE(w.Line1()->geometry().bottom() + 1, 600 - 20);
    // The button keeps its distance from the bottom: 382 at the least height and 178 lower now, at
    // 560. The preview, checked next, stays at 21.
    QCOMPARE(w.AddWord()->y(), 382 + 178);
    QCOMPARE(w.Sample()->y(), 21);
}

// One row for each pair of a clicked row and its modifier keys. The keys travel as an int and are
// turned back into Qt::KeyboardModifiers in clicks().
void MaintenanceTest::clicks_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("previewed");
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("deleteDefault");
    QTest::newRow("picture, plain") << 1 << int(Qt::NoModifier) << false << false << true << false;
    QTest::newRow("picture, Control (Meta)") << 1 << int(Qt::MetaModifier) << true << false << true << false;
    QTest::newRow("picture, Command (Ctrl)")
        << 1 << int(Qt::ControlModifier) << true << true << true << false;
    // Meta takes precedence: with it held, Ctrl no longer opens the dialog. Testing for Ctrl alone
    // would break this row.
    QTest::newRow("picture, both: preview only")
        << 1 << int(Qt::ControlModifier | Qt::MetaModifier) << true << false << true << false;
    // On a category neither key previews or opens anything; the click selects the row and makes
    // the delete button the default.
    QTest::newRow("category, Command") << 0 << int(Qt::ControlModifier) << false << false << true << true;
    QTest::newRow("category, Control") << 0 << int(Qt::MetaModifier) << false << false << true << true;
}

// Sends one click and checks all its effects together, also those that must be missing, such as a
// dialog after a plain click.
void MaintenanceTest::clicks()
{
    QFETCH(int, row);
    QFETCH(int, modifiers);
    QFETCH(bool, previewed);
    QFETCH(bool, dialog);
    QFETCH(bool, selected);
    QFETCH(bool, deleteDefault);
    Rig rig(kList, kPictures);
    rig.window->show();
    bool opened = false;
    // Set up for the rows that expect no dialog too, so that one opened by mistake is cancelled
    // and reported through `opened` and does not hold up the test.
    const auto answering = whenDialogOpens([](ChangeImageName *d) { d->MyCancel()->click(); }, &opened);
    rig.click(row, Qt::KeyboardModifiers(modifiers));
    // False at once where nothing is previewed. Where a dialog is due, it must have opened and
    // been answered by the time this turns false, since `opened` is read next.
    QTRY_VERIFY(!rig.window->previewing());

    QCOMPARE(opened, dialog);
    QCOMPARE(rig.window->ImageName()->text(), previewed ? QString("DSC01000.jpg") : QString());
    QCOMPARE(!rig.window->Sample()->pixmap().isNull(), previewed);
    QCOMPARE(rig.window->Wordwell()->selectedRow() == row, selected);
    QCOMPARE(rig.window->defaultButton() == rig.window->DeleteWord(), deleteDefault);
    if (dialog) {
        // These two fields tell the dialog which picture it works on, and they keep their values
        // after Cancel. Tests that construct the dialog themselves fill them in by hand.
        QCOMPARE(rig.state.OldImageName, QString("DSC01000.jpg"));
        QCOMPARE(rig.state.EditedImageRow, 1);
    }
    QVERIFY(rig.prompter.shown.isEmpty());
}

// The file is spoiled after the window has been built, so its row is there and the damage is met
// only when a preview is asked for.
void MaintenanceTest::damagedPictureIsConsumed()
{
    Rig rig(kList, kPictures);
    test::writeFile(rig.picture("Best.png"), "not a picture");
    rig.window->show();
    for (const auto modifier : {Qt::MetaModifier, Qt::ControlModifier}) {
        bool opened = false;
        const auto answering = whenDialogOpens([](ChangeImageName *d) { d->MyCancel()->click(); }, &opened);
        rig.click(2, modifier);
        // Checked without waiting, unlike after a good picture: the refusal has to come within the
        // click itself, with no worker left running.
        QVERIFY(!rig.window->previewing());
        QVERIFY(!opened);
        QCOMPARE(rig.window->Wordwell()->selectedRow(), -1); // the click was consumed
        QCOMPARE(rig.window->ImageName()->text(), QString());
    }
    // The same message twice, once for each modifier tried. The Ctrl-click says it no more than
    // once, though it asks for both a preview and the dialog.
    QCOMPARE(rig.prompter.texts(), QStringList(2, "This image is damaged and cannot be displayed!"));
}

// The frame is 262 by 209 and the scale is 209 divided by the picture's height. 300x418 gives 0.5,
// so it is 150 wide and starts at (262 - 150) / 2 = 56. 209x209 leaves 53 over, and half of that
// is cut to 26. 400x300 would be about 279 wide, more than the frame, so it is drawn over the full
// 262.
void MaintenanceTest::previewPlacement_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRect>("drawn");
    QTest::newRow("landscape stretched") << QSize(400, 300) << 209.0 / 300 << QRect(0, 0, 262, 209);
    QTest::newRow("portrait, half scale") << QSize(300, 418) << 0.5 << QRect(56, 0, 150, 209);
    QTest::newRow("square") << QSize(209, 209) << 1.0 << QRect(26, 0, 209, 209);
}

void MaintenanceTest::previewPlacement()
{
    QFETCH(QSize, picture);
    QFETCH(double, scale);
    QFETCH(QRect, drawn);
    // The namespace is needed: inside this slot the bare name means the slot itself, not the
    // function under test.
    const PreviewPlacement p = vantrel::previewPlacement(picture);
    QCOMPARE(p.scale, scale);
    QCOMPARE(p.drawn, drawn);
    QCOMPARE(p.left, drawn.x());

    // And on the real window, with a real file: the prepared picture covers exactly that rectangle.
    Rig rig("p.png\t1\n", {});
    // Plain blue, so one pixel tells whether a column belongs to the picture or to the empty
    // margin.
    test::writePicture(rig.picture("p.png"), picture.width(), picture.height(), Qt::blue);
    QVERIFY(rig.window->showPreview("p.png"));
    QTRY_VERIFY(!rig.window->previewing());
    // Converted so that pixel() gives back the alpha as well, whatever format the picture was
    // prepared in.
    const QImage prepared = rig.state.PreparedPicture.image().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(prepared.size(), QSize(262, 209));
    QCOMPARE(rig.state.PictureLeft, drawn.x());
    QCOMPARE(rig.state.PictureScale, scale);
    QCOMPARE(prepared.pixel(drawn.left(), 100), qRgb(0, 0, 255));
    // right() is the last column inside: for the portrait 56 + 150 - 1 = 205. So columns 56 and
    // 205 are blue, while 55 and 206 are fully transparent.
    QCOMPARE(prepared.pixel(drawn.right(), 100), qRgb(0, 0, 255));
    // The landscape picture fills the frame from 0 to 261. It has no margins, and the columns
    // beside it would lie outside the image.
    if (drawn.left() > 0) {
        QCOMPARE(qAlpha(prepared.pixel(drawn.left() - 1, 100)), 0);
        QCOMPARE(qAlpha(prepared.pixel(drawn.right() + 1, 100)), 0);
    }
}

// A camera's photo is decoded on a worker: the window answers meanwhile, and the preview comes after.
void MaintenanceTest::previewIsMadeOffTheEventLoop()
{
    // The file is written after the Rig is made, as it is no ordinary 40x30 picture. At 24 million
    // pixels it takes long enough to decode for the window to be seen answering meanwhile.
    Rig rig("big.png\t1\n", {});
    QImage big(6000, 4000, QImage::Format_RGB32);
    big.fill(Qt::darkGreen);
    QVERIFY(big.save(rig.picture("big.png")));
    rig.window->show();
    int ticks = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    // Ticks only when the event loop turns, so the count shows that the loop went on running while
    // the picture was being made.
    heartbeat.start(1);
    QVERIFY(rig.window->showPreview("big.png"));
    // No event has been handled since showPreview returned, so the work must still be under way
    // here. A preview made inside the call would fail this line.
    QVERIFY(rig.window->previewing());
    QVERIFY(rig.window->Sample()->pixmap().isNull()); // not shown yet: nothing was decoded here
    // Waits longer than the usual 5 s, as a slow machine may need it for a picture this large.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.window->previewing(), 20000);
    QVERIFY(ticks > 0);
    QVERIFY(!rig.window->Sample()->pixmap().isNull());
    // The size of the picture in the file, not that of the 262x209 image prepared from it.
    QCOMPARE(rig.state.CurrentPictureSize, QSize(6000, 4000));
}

// The first action does what a Meta-click does and the second what a Ctrl-click does. A category
// has no menu at all.
void MaintenanceTest::contextMenuOffersTheSameActions()
{
    Rig rig(kList, kPictures);
    QVERIFY(!rig.window->contextMenuFor(0)); // a category
    QMenu *menu = rig.window->contextMenuFor(2);
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 2);
    menu->actions().at(0)->trigger();
    // Read with no wait: the name has to be there as soon as the preview is asked for, while the
    // image itself comes later from the worker.
    QCOMPARE(rig.window->ImageName()->text(), QString("Best.png"));
    bool opened = false;
    const auto answering = whenDialogOpens([](ChangeImageName *d) { d->MyCancel()->click(); }, &opened);
    menu->actions().at(1)->trigger();
    // The dialog opens only once the preview is made, so the trigger alone does not show it yet.
    QTRY_VERIFY(opened);
    QTRY_VERIFY(!rig.window->previewing());
    QCOMPARE(rig.state.OldImageName, QString("Best.png"));
}

// Calls moveRows directly, with the row numbers a drop would give, so that no mouse drag has to be
// imitated.
void MaintenanceTest::dragMovesWholeRows()
{
    Rig rig(kList, kPictures);
    ImageListModel &model = rig.window->library().wordwell();
    // A copy taken before the moves, to compare the whole row with afterwards and not just its
    // name and code.
    const ImageRow category = model.rows().at(4);
    // The unchecked picture goes below the second category: it belongs there now, still unchecked.
    QVERIFY(model.moveRows({}, 2, 1, {}, 6));
    // The target row is counted before the moved row is taken out. Moving row 2 to 6 therefore
    // means below the last of six rows, and the picture ends up at index 5.
    QCOMPARE(rig.names(),
             QStringList({"*Travel:2", "DSC01000.jpg:1", "c.png:1", "*People:2", "d.png:1", "Best.png:0"}));
    QVERIFY(!model.rows().at(5).checked && model.rows().at(5).checkBox);
    // A category moves with its tag and without a check box.
    QVERIFY(model.moveRows({}, 3, 1, {}, 0));
    // Row 3 was *People by now, as the first move had shifted it up from 4.
    QCOMPARE(model.rows().at(0), category);
    // Row 0 "before row 1" is where it already stands. Qt's models refuse such a move, and a
    // target past the end, and must return false without changing anything.
    QVERIFY(!model.moveRows({}, 0, 1, {}, 1)); // onto itself
    QVERIFY(!model.moveRows({}, 0, 1, {}, 99));
}

// The rows are 0 *A, 1 to 3 its pictures, 4 *B, 5 p4.png and 6 *C. A category's pictures run down
// to the next category or the end of the list, so *C has none. `saved` tells whether the list file
// must be written.
void MaintenanceTest::doubleClick_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("saved");
    const QByteArray list = "*A\t2\np1.png\t0\np2.png\t1\np3.png\t0\n*B\t2\np4.png\t0\n*C\t2\n";
    QTest::newRow("category checks its pictures")
        << 0 << false << QStringList{"*A:2", "p1.png:1", "p2.png:1", "p3.png:1", "*B:2", "p4.png:0", "*C:2"}
        << true;
    QTest::newRow("shift unchecks them")
        << 0 << true << QStringList{"*A:2", "p1.png:0", "p2.png:0", "p3.png:0", "*B:2", "p4.png:0", "*C:2"}
        << true;
    // Shows where the block ends on both sides: p4.png changes, while p1.png and p3.png above the
    // category stay unchecked.
    QTest::newRow("category with one picture")
        << 4 << false << QStringList{"*A:2", "p1.png:0", "p2.png:1", "p3.png:0", "*B:2", "p4.png:1", "*C:2"}
        << true;
    QTest::newRow("last row, a category: nothing changes, saved all the same")
        << 6 << false << QStringList{"*A:2", "p1.png:0", "p2.png:1", "p3.png:0", "*B:2", "p4.png:0", "*C:2"}
        << true;
    QTest::newRow("a picture row changes nothing")
        << 1 << false << QStringList{"*A:2", "p1.png:0", "p2.png:1", "p3.png:0", "*B:2", "p4.png:0", "*C:2"}
        << true;
    // With nothing selected there must be no save either, unlike the two rows above, which save
    // without a change.
    QTest::newRow("no row selected: ignored")
        << -1 << false << QStringList{"*A:2", "p1.png:0", "p2.png:1", "p3.png:0", "*B:2", "p4.png:0", "*C:2"}
        << false;
}

// Performs the double-click and compares the rows, the list file and the checked count with what
// the row expects.
void MaintenanceTest::doubleClick()
{
    QFETCH(int, row);
    QFETCH(bool, shift);
    QFETCH(QStringList, after);
    QFETCH(bool, saved);
    Rig rig("*A\t2\np1.png\t0\np2.png\t1\np3.png\t0\n*B\t2\np4.png\t0\n*C\t2\n",
            {"p1.png", "p2.png", "p3.png", "p4.png"});
    // Removed once the window has read it, so a list file found afterwards proves that the
    // double-click saved it.
    QFile::remove(rig.paths.listFile());
    rig.window->show();
    if (row >= 0)
        QTest::mouseDClick(rig.window->Wordwell()->viewport(), Qt::LeftButton,
                           shift ? Qt::ShiftModifier : Qt::NoModifier, rig.cell(row));
    else
        rig.window->Wordwell_DoubleClick(Qt::NoModifier);
    QCOMPARE(rig.names(), after);
    // Compared in both directions: the row without a selection must leave the file missing.
    QCOMPARE(QFile::exists(rig.paths.listFile()), saved);
    if (saved) {
        QStringList lines;
        // Turns "p1.png:1" back into the file's "p1.png<tab>1". This works because none of the
        // names used here holds a colon.
        for (const QString &n : after)
            lines << QString(n).replace(':', '\t');
        QCOMPARE(test::readFile(rig.paths.listFile()), (lines.join('\n') + '\n').toUtf8());
        // Counts the entries containing ":1", which are the checked pictures: three for the first
        // row, none for the second.
        QCOMPARE(rig.window->CheckedImages()->text(), QString::number(after.filter(":1").size()));
    }
}

// The new category's place depends on the selection: directly below the selected row, or at the
// end without one.
void MaintenanceTest::addAndDeleteCategories()
{
    Rig rig(kList, kPictures);
    Maintenance &w = *rig.window;

    // Below the fourth row: the pictures after it belong to the new category.
    w.Wordwell()->selectRow(3);
    w.NewWord()->setText("Friends");
    w.AddWord()->click();
    QCOMPARE(rig.names().at(4), QString("*Friends:2"));
    // The field is emptied after use, so a second press of the button would add nothing.
    QCOMPARE(w.NewWord()->text(), QString());
    QCOMPARE(w.NumCategories()->text(), QString("3"));
    QVERIFY(w.defaultButton() != w.AddWord());

    w.Wordwell()->clearSelection();
    w.NewWord()->setText("Last");
    w.AddWord()->click();
    QCOMPARE(rig.names().last(), QString("*Last:2"));
    const QStringList before = rig.names();
    w.AddWord()->click(); // empty name: nothing
    // Relies on the field having been emptied by the addition of "Last".
    QCOMPARE(rig.names(), before);

    // A picture row cannot be removed here.
    w.Wordwell()->selectRow(1);
    // This button is for categories only. On a picture it explains where pictures are deleted and
    // leaves the rows alone.
    w.DeleteWord()->click();
    QCOMPARE(rig.prompter.texts().last(),
             QString("You cannot remove an image this way.  Ctrl-click an image file to "
                     "bring up a new window where you can delete an image!"));
    QCOMPARE(rig.names(), before);

    // A category asks first; Cancel keeps it, OK removes only that row.
    w.Wordwell()->selectRow(0);
    // Taken in order, one for each question: the first press is refused and the second accepted.
    rig.prompter.answers = {false, true};
    w.DeleteWord()->click();
    QCOMPARE(rig.prompter.shown.last().text, QString("Press OK to delete *Travel"));
    QVERIFY(rig.prompter.shown.last().question);
    QCOMPARE(rig.names(), before);
    w.DeleteWord()->click();
    // The rows from the second on: the pictures under *Travel stay in the list although their
    // category is gone.
    QCOMPARE(rig.names(), before.mid(1));
    // Two at the start and two added make four, and one was removed.
    QCOMPARE(w.NumCategories()->text(), QString("3"));
}

// Follows the one default button through its changes: none at first, Add while a name is typed,
// Delete once a category is clicked, and none again after either has been used. This matters
// because Return presses whichever is the default.
void MaintenanceTest::defaultButtons()
{
    Rig rig(kList, kPictures);
    Maintenance &w = *rig.window;
    w.show();
    QCOMPARE(w.defaultButton(), nullptr);
    QTest::keyClicks(w.NewWord(), "Pets");
    QCOMPARE(w.defaultButton(), w.AddWord());
    rig.click(4); // a category
    QCOMPARE(w.defaultButton(), w.DeleteWord());
    QVERIFY(!w.AddWord()->isDefault());
    // Return presses the default button: here Delete Category, which asks.
    QTest::keyClick(&w, Qt::Key_Return);
    QCOMPARE(rig.prompter.texts(), QStringList{"Press OK to delete *People"});
    // Given up as soon as the question has been asked, so another Return does not ask it again.
    QCOMPARE(w.defaultButton(), nullptr);
    QTest::keyClicks(w.NewWord(), "s");
    QTest::keyClick(&w, Qt::Key_Return);
    // The "Pets" typed earlier was still in the field, so the one further letter makes "Petss".
    // Typing also made Add the default again, which is why this Return adds and does not delete.
    QCOMPARE(rig.names().at(5), QString("*Petss:2"));
    QCOMPARE(w.defaultButton(), nullptr);
}

// Changes the check through the model, as a click on the box does, and expects the label to follow
// without a save.
void MaintenanceTest::checkBoxCountsAtOnce()
{
    QByteArray list;
    for (int i = 0; i < 1500; ++i)
        list += "p" + QByteArray::number(i) + ".png\t0\n";
    Rig rig(list, {});
    QCOMPARE(rig.window->TotalImages()->text(), QString("1500"));
    // Column 0 holds the check box, and the change is made through its check state role.
    rig.window->library().wordwell().setData(rig.window->library().wordwell().index(7, 0), Qt::Checked,
                                             Qt::CheckStateRole);
    QCOMPARE(rig.window->CheckedImages()->text(), QString("1"));
    QCOMPARE(rig.window->TotalImages()->text(), QString("1500"));
    // Still empty although a picture is now checked: counting and updating the flash list are
    // separate steps.
    QCOMPARE(rig.flash.count(), 0); // the flash list changes at the next save
}

void MaintenanceTest::countsArePlainNumbers_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France);
    QTest::newRow("Hindi") << QLocale(QLocale::Hindi, QLocale::India);
}

// The three counters show plain decimal numbers, never grouped by thousands, whatever the language:
// on opening, after a check box, after a double-click on a category and after adding one.
void MaintenanceTest::countsArePlainNumbers()
{
    QFETCH(QLocale, locale);
    // Set before the window is built, so that the numbers it shows on opening are made under this
    // locale as well.
    QLocale::setDefault(locale);
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    // 10,003 pictures, 1,001 of them checked, under 1,001 categories of ten.
    QByteArray list;
    for (int i = 0; i < 10003; ++i) {
        // A category row comes before each tenth picture: i = 0, 10, up to 10000, which makes
        // 1,001. The last one, *C10000, has just p10000 to p10002 below it.
        if (i % 10 == 0 && i / 10 < 1002)
            list += "*C" + QByteArray::number(i) + "\t2\n";
        list += "p" + QByteArray::number(i) + ".png\t" + (i < 1001 ? "1" : "0") + "\n";
    }
    Rig rig(list, {});
    Maintenance &w = *rig.window;
    // Read from the labels anew at each call, in the order checked, total, categories.
    const auto counts = [&w] {
        return QStringList{w.CheckedImages()->text(), w.TotalImages()->text(), w.NumCategories()->text()};
    };
    QCOMPARE(counts(), (QStringList{"1001", "10003", "1001"}));
    ImageListModel &model = w.library().wordwell();
    const int lastPicture = model.rowCount() - 1;
    // The last picture is p10002, unchecked until now, so the count goes from 1001 to 1002.
    model.setData(model.index(lastPicture, 0), Qt::Checked, Qt::CheckStateRole);
    QCOMPARE(counts(), (QStringList{"1002", "10003", "1001"}));
    // The category over p9990 to p9999, none of them checked.
    w.Wordwell()->selectRow(int(rig.names().indexOf("*C9990:2")));
    // Calls the handler itself, which works on the selected row. Ten more pictures are checked,
    // from 1002 to 1012.
    w.Wordwell_DoubleClick(Qt::NoModifier);
    QCOMPARE(counts(), (QStringList{"1012", "10003", "1001"}));
    w.NewWord()->setText("More");
    w.AddWord_Action();
    QCOMPARE(counts(), (QStringList{"1012", "10003", "1002"}));
}

// The keyboard's place in the list is a row's name, whatever reached it: the box beside it has no
// current cell of its own (it would show as an empty strip between the box and the name).
void MaintenanceTest::theNameIsTheCurrentCell()
{
    Rig rig(kList, kPictures);
    rig.window->show();
    // Keyboard focus needs an active window, so the test waits for that before it gives the list
    // the focus.
    QApplication::setActiveWindow(rig.window.get());
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    WordwellView *view = rig.window->Wordwell();
    view->setFocus();
    const QAbstractItemModel *model = view->model();
    // The middle of column 0, where a picture has its check box and a category has nothing.
    const auto box = [&](int row) { return view->visualRect(model->index(row, 0)).center(); };
    // Each step starts where the one before it ended, so their order matters: Down goes from 2 to
    // 3, and Home and Right then stay on 3. Left, Home and Right would normally move between
    // columns, which is what must not happen here. The click on row 5 also toggles d.png from
    // checked to unchecked, as the last check expects.
    const QList<std::tuple<const char *, std::function<void()>, int>> steps = {
        {"a click on a name", [&] { rig.click(2); }, 2},
        {"Left", [&] { QTest::keyClick(view, Qt::Key_Left); }, 2},
        {"Down", [&] { QTest::keyClick(view, Qt::Key_Down); }, 3},
        {"Home", [&] { QTest::keyClick(view, Qt::Key_Home); }, 3},
        {"Right", [&] { QTest::keyClick(view, Qt::Key_Right); }, 3},
        {"a click on a check box", [&] { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box(5)); },
         5},
        {"a click beside a category's name",
         [&] { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box(4)); }, 4},
        {"Up", [&] { QTest::keyClick(view, Qt::Key_Up); }, 3},
        {"the window's own choice", [&] { view->setCurrentIndex(model->index(1, 0)); }, 1},
    };
    for (const auto &[what, step, row] : steps) {
        step();
        const QModelIndex current = view->currentIndex();
        QVERIFY2(current.row() == row && current.column() == ImageListModel::NameColumn,
                 qPrintable(QStringLiteral("after %1: row %2, column %3")
                                .arg(what)
                                .arg(current.row())
                                .arg(current.column())));
        // The selection has to follow the current cell; otherwise the keys and the buttons would
        // act on different rows.
        QCOMPARE(view->selectedRow(), row);
    }
    // The click on d.png's box checked it as before.
    QCOMPARE(rig.names().at(5), QString("d.png:0"));
}

// Right to left mirrors the columns, so a box placed by a fixed offset from one side would show up
// here.
void MaintenanceTest::checkBoxSitsInTheMiddle_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("left to right") << Qt::LeftToRight;
    QTest::newRow("right to left") << Qt::RightToLeft;
}

// Each check box is drawn in the middle of its cell, and a click there toggles it.
void MaintenanceTest::checkBoxSitsInTheMiddle()
{
    QFETCH(Qt::LayoutDirection, direction);
    // Set before the window is made, so that its widgets are laid out in this direction from the
    // start.
    QApplication::setLayoutDirection(direction);
    const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
    Rig rig(kList, kPictures);
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    WordwellView *view = rig.window->Wordwell();
    const QImage drawn = view->viewport()->grab().toImage();
    // Equal sizes mean one image pixel for each viewport pixel, so the cell rectangles below can
    // index the image directly.
    QCOMPARE(drawn.size(), view->viewport()->size());
    // A checked and an unchecked box, as the two are drawn differently. Both are measured in the
    // image taken before the clicks.
    for (const int row : {1, 2}) { // DSC01000.jpg checked, Best.png not
        // Within the grid lines, which one side of a cell may hold; its background is its most common colour.
        const QRect cell = view->visualRect(view->model()->index(row, 0)).adjusted(1, 1, -1, -1);
        // Finding the background by counting keeps the test independent of the style's and the
        // theme's colours.
        QHash<QRgb, int> colours;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                ++colours[drawn.pixel(x, y)];
        const QRgb background =
            std::max_element(colours.keyValueBegin(), colours.keyValueEnd(),
                             [](const auto &a, const auto &b) { return a.second < b.second; })
                ->first;
        // Grows into the smallest rectangle around all pixels that are not background, which is
        // the box as drawn.
        QRect ink;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (drawn.pixel(x, y) != background)
                    ink |= QRect(x, y, 1, 1);
        QVERIFY2(!ink.isEmpty(), "no check box drawn");
        const QString where = QStringLiteral("row %1: box at %2..%3 in a cell at %4..%5")
                                  .arg(row)
                                  .arg(ink.left())
                                  .arg(ink.right())
                                  .arg(cell.left())
                                  .arg(cell.right());
        // Compares the space on the left with that on the right. One pixel of difference is
        // allowed because an odd remainder cannot be halved: 13 spare pixels split into 6 and 7.
        QVERIFY2(std::abs((ink.left() - cell.left()) - (cell.right() - ink.right())) <= 1, qPrintable(where));
        QVERIFY2(std::abs((ink.top() - cell.top()) - (cell.bottom() - ink.bottom())) <= 1, qPrintable(where));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Both have changed over, the checked one to 0 and the unchecked one to 1.
    QCOMPARE(rig.names().mid(1, 2), (QStringList{"DSC01000.jpg:0", "Best.png:1"}));
}

// Follows one check box from the window to the flashes: unchecked while the list is open, written
// to the list file on closing, and gone from the flash list afterwards.
void MaintenanceTest::showImagesPausesAndCloseResumes()
{
    QTemporaryDir home;
    const Paths paths{home.filePath(".config"), home.filePath("Documents")};
    test::writePicture(QDir(paths.picturesFolder()).filePath("a.png"));
    test::writePicture(QDir(paths.picturesFolder()).filePath("b.png"));
    test::RecordingPrompter prompter;
    App app(paths, prompter);
    app.Event_Open();
    // No event loop runs here, so deletions that the opening left for later have to be carried out
    // by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    app.windows().showImages();
    Maintenance *w = app.windows().maintenanceIfOpen();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->geometry().topLeft(), QPoint(10, 70));
    QCOMPARE(app.windows().window1IfOpen()->PictureFlashTimer()->mode(), ModeTimer::Mode::Off);
    // Row 0 is a.png. Nothing is saved at this point; the close below does that.
    w->library().wordwell().setData(w->library().wordwell().index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    w->close();
    QCOMPARE(app.windows().window1IfOpen()->PictureFlashTimer()->mode(), ModeTimer::Mode::Multiple);
    QCOMPARE(test::readFile(paths.listFile()), QByteArray("a.png\t0\nb.png\t1\n"));
    // The flash list holds just the checked names, while the list file keeps a.png with a 0.
    QCOMPARE(app.flashList().names(), QStringList{"b.png"});
}

// The picture list and the help window both pause flashing; closing one of them, or printing the
// help (which closes the help window), must not resume it while the other is still open.
void MaintenanceTest::flashingResumesOnlyWhenNoPausingWindowIsOpen()
{
    // Closes the windows in both orders, since a fault might show in only one of them.
    for (const bool listClosesFirst : {true, false}) {
        QTemporaryDir home;
        const Paths paths{home.filePath(".config"), home.filePath("Documents")};
        test::writePicture(QDir(paths.picturesFolder()).filePath("a.png"));
        test::RecordingPrompter prompter;
        App app(paths, prompter);
        app.Event_Open();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ModeTimer *timer = app.windows().window1IfOpen()->PictureFlashTimer();
        QCOMPARE(timer->mode(), ModeTimer::Mode::Multiple);

        app.windows().window1IfOpen()->_MessagesShow_Action();
        app.windows().window1IfOpen()->_HelpShow_Action();
        QVERIFY(app.windows().maintenanceIfOpen()->isVisible());
        QVERIFY(app.windows().helpIfOpen()->isVisible());
        QCOMPARE(timer->mode(), ModeTimer::Mode::Off);

        if (listClosesFirst) {
            app.windows().maintenanceIfOpen()->close();
            QCOMPARE(timer->mode(), ModeTimer::Mode::Off);
            app.windows().helpIfOpen()->close();
        } else {
            // Printing closes the help window; the list is still open.
            app.windows().printHelp();
            // Carries out the closed help window's delayed deletion, so that helpIfOpen() finds
            // nothing.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!app.windows().helpIfOpen());
            QCOMPARE(timer->mode(), ModeTimer::Mode::Off);
            // Opened again to try a plain close too, as printing closes the window by another
            // path.
            app.windows().showHelp();
            app.windows().helpIfOpen()->close();
            QCOMPARE(timer->mode(), ModeTimer::Mode::Off);
            app.windows().maintenanceIfOpen()->close();
        }
        // Reached with both windows closed, whichever went first, and only now may the flashes run
        // again.
        QCOMPARE(timer->mode(), ModeTimer::Mode::Multiple);
    }
}

// `typed` is what goes into the name field, without an extension, as the old one is added to it.
// `result` is the name that both the row and the file must have afterwards. `closed` tells whether
// the dialog went away by itself; a refusal leaves it open for another try.
void MaintenanceTest::rename_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("result"); // the row's name afterwards
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("closed");
    QTest::newRow("plain") << "DSC01000.jpg"
                           << "Best Friend" << QStringList{} << "Best Friend.jpg" << QStringList{} << true;
    // Only the case differs, so the program adds a space before the extension to make the names
    // distinct, and says so.
    QTest::newRow("same but case: a space")
        << "DSC01000.jpg"
        << "dsc01000" << QStringList{} << "dsc01000 .jpg"
        << QStringList{"Because new name is so similar to old name, a space has "
                       "been added."}
        << true;
    // What looks like an extension in the typed text is kept as part of the name, and the old
    // extension still follows it.
    QTest::newRow("extension always added")
        << "DSC01000.jpg"
        << "Beach.jpg" << QStringList{} << "Beach.jpg.jpg" << QStringList{} << true;
    QTest::newRow("tiff") << "Sunset.tiff"
                          << "Dawn" << QStringList{} << "Dawn.tiff" << QStringList{} << true;
    // Builds the sentence that the refusals share. Both texts go into one arg() call, so a percent
    // sign in a name could not be taken for a placeholder.
    const auto refused = [](const char *name, const char *why) {
        return QStringList{
            QStringLiteral("The name \"%1\" cannot be used. %2 The picture keeps its old name.")
                .arg(QString::fromUtf8(name), QString::fromUtf8(why))};
    };
    QTest::newRow("line break refused")
        << "DSC01000.jpg"
        << "a\nb" << QStringList{} << "DSC01000.jpg"
        << refused("a\nb.jpg", "A picture's name cannot hold tabs, line breaks or other control characters.")
        << false;
    QTest::newRow("backslash refused")
        << "DSC01000.jpg"
        << "a\\b" << QStringList{} << "DSC01000.jpg"
        << refused("a\\b.jpg",
                   "A picture's name cannot hold / or \\, which would take it out of the QivPictures "
                   "folder.")
        << false;
    // 252 + ".jpg" = 256 bytes: one more than a file name may have; 251 fits exactly.
    QTest::newRow("256 bytes refused")
        << "DSC01000.jpg" << QString(252, 'n') << QStringList{} << "DSC01000.jpg"
        << refused(qPrintable(QString(252, 'n') + ".jpg"), "The name is too long for a file.") << false;
    QTest::newRow("255 bytes fit") << "DSC01000.jpg" << QString(251, 'n') << QStringList{}
                                   << QString(251, 'n') + ".jpg" << QStringList{} << true;
    // Counted in the bytes the file system stores: 84 of these are 252 bytes, in 88 letters.
    const QString kanji = QString(84, QChar(0x65E5));
    QTest::newRow("256 bytes of wide letters refused")
        << "DSC01000.jpg" << kanji << QStringList{} << "DSC01000.jpg"
        << refused(qPrintable(kanji + ".jpg"), "The name is too long for a file.") << false;
    QTest::newRow("empty name refused") << "DSC01000.jpg"
                                        << "" << QStringList{} << "DSC01000.jpg"
                                        << refused(".jpg", "A picture's name cannot be empty.") << false;
    QTest::newRow("blank name refused") << "DSC01000.jpg"
                                        << "   " << QStringList{} << "DSC01000.jpg"
                                        << refused("   .jpg", "A picture's name cannot be empty.") << false;
    // The check sees the whole name: ".." with ".jpg" added is "...jpg", which begins with a dot.
    QTest::newRow("two dots refused")
        << "DSC01000.jpg"
        << ".." << QStringList{} << "DSC01000.jpg"
        << refused("...jpg", "A name that starts with a dot would hide the picture.") << false;
    QTest::newRow("leading dot refused")
        << "DSC01000.jpg"
        << ".secret" << QStringList{} << "DSC01000.jpg"
        << refused(".secret.jpg", "A name that starts with a dot would hide the picture.") << false;
    // Only what follows the last dot is the extension, so ".photo" goes with the old name and the
    // result is "trip.png".
    QTest::newRow("no dot near the end") << "holiday.photo.png"
                                         << "trip" << QStringList{} << "trip.png" << QStringList{} << true;
    // Taken.jpg lies in the folder but not in the list. The refused rename must neither replace it
    // nor add a row for it.
    QTest::newRow("existing target: nothing replaced")
        << "DSC01000.jpg"
        << "Taken" << QStringList{"Taken.jpg"} << "DSC01000.jpg"
        << QStringList{"There is already a file named Taken.jpg in the QivPictures folder. The picture keeps "
                       "its old "
                       "name."}
        << false;
    QTest::newRow("path separator refused")
        << "DSC01000.jpg"
        << "../../escape" << QStringList{} << "DSC01000.jpg"
        << QStringList{"The name \"../../escape.jpg\" cannot be used. A picture's "
                       "name cannot hold / or \\, which would take it out of the "
                       "QivPictures folder. The picture keeps its old name."}
        << false;
    QTest::newRow("tab refused")
        << "DSC01000.jpg"
        << "a\tb" << QStringList{} << "DSC01000.jpg"
        << QStringList{"The name \"a\tb.jpg\" cannot be used. A picture's name cannot hold "
                       "tabs, line breaks or other control characters. The picture keeps its "
                       "old name."}
        << false;
}

// Types the new name into the real dialog and then checks the messages, the row, the file's bytes
// and the rest of the folder.
void MaintenanceTest::rename()
{
    QFETCH(QString, old);
    QFETCH(QString, typed);
    QFETCH(QStringList, existing);
    QFETCH(QString, result);
    QFETCH(QStringList, messages);
    QFETCH(bool, closed);
    Rig rig(QStringLiteral("*Cat\t2\n%1\t0\nother.png\t1\n").arg(old).toUtf8(),
            QStringList{old, "other.png"} + existing);
    // Read before the rename: the same bytes must be found later under the resulting name, be it
    // the new or the old one.
    const QByteArray original = test::readFile(rig.picture(old));
    rig.window->show();
    bool stillOpen = true;
    const auto answering = whenDialogOpens([&](ChangeImageName *d) {
        QCOMPARE(d->windowTitle(), QString("Change Image Name"));
        QCOMPARE(d->size(), QSize(272, 163));
        QCOMPARE(d->focusWidget(), d->NewName());
        QVERIFY(d->OldName()->isReadOnly());
        QCOMPARE(d->OldName()->text(), PictureFiles::split(old).base);
        // Cancel is the default until something is typed, so a Return pressed too soon changes
        // nothing.
        QVERIFY(d->MyCancel()->isDefault());
        d->NewName()->setText(typed);
        QCOMPARE(d->MyChangeName()->isDefault(), !typed.isEmpty());
        d->MyChangeName()->click();
        // Noted at once, before the Cancel below closes the dialog that a refusal left open.
        stillOpen = d->isVisible();
        if (stillOpen)
            d->MyCancel()->click();
    });
    rig.click(1, Qt::ControlModifier);
    QTRY_VERIFY(!rig.window->previewing());

    QCOMPARE(rig.prompter.texts(), messages);
    QCOMPARE(!stillOpen, closed);
    // The row keeps its place and its 0, whether or not the name changed.
    QCOMPARE(rig.names(), QStringList({"*Cat:2", result + ":0", "other.png:1"}));
    QCOMPARE(test::readFile(rig.picture(result)), original);
    if (result != old) {
        QVERIFY(!QFile::exists(rig.picture(old)));
        // The preview was made under the old name, and its label has to follow the rename.
        QCOMPARE(rig.window->ImageName()->text(), result);
    }
    for (const QString &e : existing)
        QVERIFY(test::readFile(rig.picture(e)) != QByteArray());
    // Nothing appeared outside the pictures folder.
    QCOMPARE(QDir(rig.paths.documentsFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"QivPictures"});
}

// Space checks and unchecks whatever column is current; Delete opens what Ctrl-click opens on a picture
// and asks what Delete Category asks on a category.
void MaintenanceTest::keysOnTheSelectedRow()
{
    Rig rig(kList, kPictures);
    rig.window->show();
    WordwellView *view = rig.window->Wordwell();
    view->setFocus();
    // Sets the current cell first and then selects the row, so the keys can be tried from either
    // column.
    const auto select = [&](int row, int column) {
        view->setCurrentIndex(view->model()->index(row, column));
        view->selectRow(row);
    };
    select(2, 1); // Best.png, unchecked, by its name
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(rig.names().at(2), QString("Best.png:1"));
    // Three were checked at the start and Best.png makes four, so the key updates the count as a
    // click does.
    QCOMPARE(rig.window->CheckedImages()->text(), QString("4"));
    select(2, 0);
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(rig.names().at(2), QString("Best.png:0"));
    select(0, 1); // a category has no check box
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(rig.names().at(0), QString("*Travel:2"));

    bool opened = false;
    QString shownName;
    const auto answering = whenDialogOpens(
        [&](ChangeImageName *d) {
            shownName = d->OldName()->text();
            d->MyCancel()->click();
        },
        &opened);
    // Row 3 is c.png. The dialog shows it as "c", without the extension, and Cancel leaves the
    // file in place.
    select(3, 1);
    QTest::keyClick(view, Qt::Key_Delete);
    QTRY_VERIFY(opened);
    QTRY_VERIFY(!rig.window->previewing());
    QCOMPARE(shownName, QString("c"));
    QVERIFY(QFile::exists(rig.picture("c.png")));

    // The question about the category is refused, so the row must still be there at the end.
    rig.prompter.answers = {false};
    select(4, 1);
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(rig.prompter.texts(), QStringList{"Press OK to delete *People"});
    QCOMPARE(rig.names().at(4), QString("*People:2"));
}

// The second question's answer: whether a picture that the trash would not take is erased.
void MaintenanceTest::trashRefusedAsksAgain_data()
{
    QTest::addColumn<bool>("erase");
    QTest::newRow("kept") << false;
    QTest::newRow("erased") << true;
}

// A trash that cannot take the picture (its folder is a file): erased for good only when a second
// question says so.
void MaintenanceTest::trashRefusedAsksAgain()
{
    QFETCH(bool, erase);
    Rig rig(kList, kPictures);
    // Kept for the guard below, since the environment belongs to the whole process and later tests
    // read it too.
    const QByteArray homeBefore = qgetenv("HOME"), dataHomeBefore = qgetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", homeBefore);
        qputenv("XDG_DATA_HOME", dataHomeBefore);
    });
    qputenv("HOME", QFile::encodeName(rig.home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(rig.home.filePath("data")));
    QVERIFY(QDir().mkpath(rig.home.filePath("data")));
    // The trash would be the folder data/Trash. A plain file of that name means no folder can be
    // made there, so the move fails.
    test::writeFile(rig.home.filePath("data/Trash"), "not a folder");
    rig.window->show();
    // The first answer agrees to the move and the second decides about erasing.
    rig.prompter.answers = {true, erase};
    const auto answering = whenDialogOpens([](ChangeImageName *d) {
        d->DeleteFile()->click();
        // Closes a dialog that is still up after the deletion was turned down.
        if (d->isVisible())
            d->MyCancel()->click();
    });
    rig.click(2, Qt::ControlModifier);
    QTRY_VERIFY(!rig.window->previewing());
    QCOMPARE(rig.prompter.texts(),
             QStringList({"Are you sure that you want to move image file Best.png to the trash?",
                          "Best.png could not be moved to the trash. Delete it for good?"}));
    // File and row must agree: both stay or both go.
    QCOMPARE(QFile::exists(rig.picture("Best.png")), !erase);
    QCOMPARE(rig.names().contains("Best.png:0"), !erase);
}

void MaintenanceTest::deleteFile_data()
{
    QTest::addColumn<bool>("trash");
    QTest::newRow("to the trash") << true;
    // The pictures on a file system of their own, the home folder on another, and no trash at the top
    // of theirs that only this user can use: erased.
    QTest::newRow("erased where there is no trash") << false;
}

// Deletes through the dialog with and without a trash, and then goes on with the same window to a
// file that is already gone and to a link that leads nowhere.
void MaintenanceTest::deleteFile()
{
    QFETCH(bool, trash);
    Rig rig(kList, kPictures);
    const QByteArray homeBefore = qgetenv("HOME"), dataHomeBefore = qgetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", homeBefore);
        qputenv("XDG_DATA_HOME", dataHomeBefore);
    });
    // The pictures in the home folder, or on another file system than it.
    qputenv("HOME", trash ? QFile::encodeName(rig.home.path()) : QByteArray("/proc"));
    // Inside the Rig's own folder in both cases, so the picture lands where the test can look, and
    // a trash made by mistake would be seen as well.
    qputenv("XDG_DATA_HOME", QFile::encodeName(rig.home.filePath("data")));
    const QString trashFolder = rig.home.filePath("data/Trash");
    const QByteArray documents = QFile::encodeName(rig.paths.documentsFolder);
    // Declared after the Rig and so run before the Rig's folder is removed, which a file system
    // still mounted in it would hinder. MNT_DETACH takes it away even while something in it is in
    // use. If the mount failed, this call fails too and nothing follows from it.
    const auto unmount = qScopeGuard([&] {
        if (!trash)
            ::umount2(documents.constData(), MNT_DETACH);
    });
    if (!trash) {
        if (::mount("tmpfs", documents.constData(), "tmpfs", 0, "size=4m") != 0)
            QSKIP("a file system of its own needs mounting, which only root may do here");
        // .Trash-<user id> is the trash folder a user has at the top of another file system. A
        // plain file in its place rules it out.
        test::writeFile(rig.paths.documentsFolder + "/.Trash-" + QString::number(::getuid()), "not a folder");
        // The new file system covers the folder that the Rig filled, so the pictures have to be
        // written again.
        for (const QString &p : kPictures)
            test::writePicture(rig.picture(p), 40, 30);
    }
    rig.window->show();
    // Cancel: the dialog stays, the file stays.
    rig.prompter.answers = {false, true};
    bool open = false;
    // Two presses in one dialog: the first is answered with no and must leave both dialog and
    // file, and the second with yes.
    const auto answering = whenDialogOpens([&](ChangeImageName *d) {
        d->DeleteFile()->click();
        open = d->isVisible() && QFile::exists(rig.picture("Best.png"));
        d->DeleteFile()->click();
    });
    // Written after the window has read the folder, so its row can only come from the update that
    // follows the deletion.
    test::writePicture(rig.picture("new.gif"));
    // Read while the file is still there, to compare with the copy in the trash.
    const QByteArray bytes = test::readFile(rig.picture("Best.png"));
    rig.click(2, Qt::ControlModifier);
    QTRY_VERIFY(!rig.window->previewing());
    QVERIFY(open);
    // The same question twice, once for each press. Its wording differs between the cases, so
    // whether there is a trash is settled before asking.
    QCOMPARE(rig.prompter.texts(),
             QStringList(2, trash ? "Are you sure that you want to move image file Best.png to the trash?"
                                  : "Are you sure that you want to delete image file Best.png?"));
    if (trash) {
        // Where the file manager finds it, with what it needs to put it back.
        QCOMPARE(test::readFile(trashFolder + "/files/Best.png"), bytes);
        const QByteArray info = test::readFile(trashFolder + "/info/Best.png.trashinfo");
        QVERIFY2(info.startsWith("[Trash Info]\n"), info.constData());
        // The path is stored percent-encoded with its slashes left as they are, as the desktop's
        // trash format wants it.
        QVERIFY2(info.contains("\nPath=" + QFile::encodeName(rig.picture("Best.png")).toPercentEncoding("/") +
                               "\n"),
                 info.constData());
        QVERIFY(info.contains("\nDeletionDate="));
    } else {
        // The home's trash could have been written, but a picture from another file system is not
        // to be put there.
        QVERIFY(!QFileInfo::exists(trashFolder));
    }
    QVERIFY(!QFile::exists(rig.picture("Best.png")));
    // The preview no longer shows the picture that is gone.
    QCOMPARE(rig.window->ImageName()->text(), QString());
    QVERIFY(rig.window->Sample()->pixmap().isNull());
    // The row went and the picture that appeared meanwhile came in, checked, at the bottom.
    QCOMPARE(rig.names(),
             QStringList({"*Travel:2", "DSC01000.jpg:1", "c.png:1", "*People:2", "d.png:1", "new.gif:1"}));

    // A file that is already gone: told, then the list follows the folder.
    rig.prompter.shown.clear();
    QFile::remove(rig.picture("c.png"));
    // Stands in for the Ctrl-click, which would have filled these two in. With Best.png gone,
    // c.png is now row 2.
    rig.state.OldImageName = "c.png";
    rig.state.EditedImageRow = 2;
    ChangeImageName dialog(rig.state, rig.window->library(), rig.prompter);
    dialog.DeleteFile_Action();
    // The message alone, with no question before it, as there is nothing left to delete.
    QCOMPARE(rig.prompter.texts(), QStringList{"There is no file named c.png in the QivPictures folder!"});
    QCOMPARE(rig.names(), QStringList({"*Travel:2", "DSC01000.jpg:1", "*People:2", "d.png:1", "new.gif:1"}));

    // A link whose picture has gone is still a name in the folder: asked about and removed like a file,
    // never said to be missing.
    const QString link = rig.picture("d.png");
    QVERIFY(QFile::remove(link));
    QCOMPARE(::symlink("/nowhere/d.png", QFile::encodeName(link).constData()), 0);
    rig.prompter.shown.clear();
    // Two answers, as a second question follows if the trash cannot take the link.
    rig.prompter.answers = {true, true};
    rig.state.OldImageName = "d.png";
    // The rows are now *Travel, DSC01000.jpg, *People and d.png, which puts d.png at 3.
    rig.state.EditedImageRow = 3;
    ChangeImageName linkDialog(rig.state, rig.window->library(), rig.prompter);
    linkDialog.DeleteFile_Action();
    QVERIFY(!rig.prompter.texts().isEmpty());
    QVERIFY2(rig.prompter.texts().first().startsWith("Are you sure that you want to "),
             qPrintable(rig.prompter.texts().join('|')));
    // Asks about the link itself. QFile::exists() follows links and would say false even if this
    // one were still there.
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(rig.names(), QStringList({"*Travel:2", "DSC01000.jpg:1", "*People:2", "new.gif:1"}));
}

// With its only picture deleted the list has nothing left to show: the program says so and asks to
// quit, exactly once.
void MaintenanceTest::deletingTheLastPictureEnds()
{
    Rig rig("only.png\t1\n", {"only.png"});
    rig.state.OldImageName = "only.png";
    rig.state.EditedImageRow = 0;
    rig.prompter.answers = {true};
    ChangeImageName dialog(rig.state, rig.window->library(), rig.prompter);
    dialog.DeleteFile_Action();
    // The first 30 letters are enough to know the message, and they leave the rest of its text
    // free to change.
    QCOMPARE(rig.prompter.texts().last().left(30), QString("There are no valid image files"));
    QCOMPARE(rig.control.quit, 1);
    QVERIFY(!QFile::exists(rig.picture("only.png")));
}

// The split is at the last dot, which goes with the extension. Without a dot the whole name is the
// base, and a name that starts with its only dot has an empty base.
void MaintenanceTest::splitNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("extension");
    QTest::newRow("jpg") << "DSC01000.jpg"
                         << "DSC01000"
                         << ".jpg";
    QTest::newRow("tiff") << "Sunset.tiff"
                          << "Sunset"
                          << ".tiff";
    QTest::newRow("last dot elsewhere") << "a.b.photo"
                                        << "a.b"
                                        << ".photo";
    QTest::newRow("no dot") << "mypng"
                            << "mypng"
                            << "";
    QTest::newRow("only an extension") << ".png"
                                       << ""
                                       << ".png";
}

// In each row base and extension joined give the name again, which renaming relies on when it puts
// the old extension back.
void MaintenanceTest::splitNames()
{
    QFETCH(QString, name);
    QFETCH(QString, base);
    QFETCH(QString, extension);
    const PictureFiles::SplitName s = PictureFiles::split(name);
    QCOMPARE(s.base, base);
    QCOMPARE(s.extension, extension);
}

// Makes the QApplication that widgets need before it runs the slots. The include after it is there
// because a class with Q_OBJECT defined in a .cpp file needs its generated code compiled along
// with it.
QTEST_MAIN(MaintenanceTest)
#include "tst_maintenance.moc"
