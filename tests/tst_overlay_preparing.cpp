// The next flash made ready ahead on a worker: when it still serves the flash, what counts as a change,
// and the same order with it as without.

#include "core/ScreenMap.h"
#include "picture/PreparedFlash.h"
#include "support/OverlayRig.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

using namespace vantrel;
using Rig = test::OverlayRig;
using test::twoColours;

// Checks that a picture made ready before its flash is used only while the state it was made for
// still holds. The main test prepares a.png, changes one thing, flashes, and compares name,
// window, pixels and mask with what the new state asks for. lateFlashes() tells the two paths
// apart: it stays at 0 when the prepared picture served and rises when the flash had to wait for
// the worker. The other tests compare the inputs field by field, remove the file in between, and
// run one list with and without preparing.
class PreparingTest : public QObject
{
    Q_OBJECT
private slots:
    void preparedPictureServesTheFlashUnlessItsStateChanged_data();
    void preparedPictureServesTheFlashUnlessItsStateChanged();
    void everyInputOfAPictureCounts();
    void fileGoneAfterPreparingIsDamagedAtTheFlash();
    void sameOrderWithAndWithoutPreparing();
};

void PreparingTest::preparedPictureServesTheFlashUnlessItsStateChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing") << "";
    QTest::newRow("the list saved") << "list";
    QTest::newRow("the place in the list") << "position";
    QTest::newRow("random order") << "mode";
    QTest::newRow("fill screen") << "fill";
    QTest::newRow("darkness") << "darkness";
    QTest::newRow("the file rewritten") << "file";
    QTest::newRow("replaced by a file of the same size and time") << "same stamp";
}

void PreparingTest::preparedPictureServesTheFlashUnlessItsStateChanged()
{
    QFETCH(QString, change);
    Rig rig;
    rig.setDarkness(255);
    // Uncompressed, so that a picture of other colours has the same size in bytes.
    QVERIFY(twoColours(300, 200, Qt::red, Qt::red).save(rig.picture("a.png"), "BMP"));
    QVERIFY(twoColours(300, 200, Qt::blue, Qt::blue).save(rig.picture("b.png")));
    QVERIFY(twoColours(300, 200, Qt::cyan, Qt::cyan).save(rig.picture("c.png")));
    rig.flashList.setNames({"a.png", "b.png", "c.png"});
    QVERIFY(rig.prepare()); // a.png, the first row

    QString name = "a.png";
    QRgb colour = qRgb(255, 0, 0);
    // Natural size, centred in an area of 1440 x 878: (1440 - 300) / 2 = 570 and (878 - 200) / 2 =
    // 339.
    QRect window(570, 339, 300, 200);
    int alpha = 255;
    // A copy, so that drawing from it here leaves the rig's own generator where it was and the
    // flash draws the same number.
    QRandomGenerator draws = rig.randomizer; // what the flash will draw from
    if (change == "list") {
        rig.flashList.setNames({"b.png", "a.png", "c.png"});
        name = "b.png";
        colour = qRgb(0, 0, 255);
    } else if (change == "position") {
        // The position is that of the row shown last: with 1, the next flash takes row 2, c.png.
        rig.state.ListPosition = 1;
        name = "c.png";
        colour = qRgb(0, 255, 255);
    } else if (change == "mode") {
        rig.state.MyMode = "Random";
        name = rig.flashList.names().at(int(draws.bounded(3)));
        colour = name == "a.png" ? qRgb(255, 0, 0) : name == "b.png" ? qRgb(0, 0, 255) : qRgb(0, 255, 255);
    } else if (change == "fill") {
        rig.state.FillScreen = true;
        // Scaled by 1440 / 300 = 4.8 to cover the width: the height becomes 960, and (878 - 960) /
        // 2 = -41 puts the top above the area.
        window = QRect(0, -41, 1440, 960);
    } else if (change == "darkness") {
        rig.setDarkness(100);
        alpha = 100;
    } else if (change == "file") {
        QVERIFY(twoColours(300, 200, Qt::green, Qt::green).save(rig.picture("a.png"), "BMP"));
        colour = qRgb(0, 255, 0);
    } else if (change == "same stamp") {
        // As cp -p, rsync -a or a restored backup leave it: same size, same modification time.
        const QString copy = rig.picture("copy.tmp");
        QVERIFY(twoColours(300, 200, Qt::green, Qt::green).save(copy, "BMP"));
        QCOMPARE(QFileInfo(copy).size(), QFileInfo(rig.picture("a.png")).size());
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(rig.picture("a.png")).constData(), &before), 0);
        // utimensat takes the access time first, then the modification time. Both are copied to
        // the nanosecond, so a finer look at the time cannot tell the files apart either.
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0), 0);
        // The rename puts another inode under the old name and keeps the times set on the copy;
        // writing into a.png would have given it a new modification time.
        QCOMPARE(::rename(QFile::encodeName(copy).constData(),
                          QFile::encodeName(rig.picture("a.png")).constData()),
                 0);
        colour = qRgb(0, 255, 0);
    }

    rig.flash();
    // Unchanged, the flash shows what was made ready. Changed, it comes late, once its picture has been
    // made again on the worker for the new state: none is read on the event loop.
    if (change.isEmpty()) {
        QCOMPARE(rig.overlay.lateFlashes(), 0);
    } else {
        // Checked before the event loop runs again: the flash is owed, but nothing is on the
        // screen yet. The wait below runs the loop so that the worker's result can arrive.
        QVERIFY(!rig.overlay.showingPicture());
        QVERIFY(rig.overlay.owesFlash());
        QTRY_VERIFY_WITH_TIMEOUT(rig.overlay.showingPicture(), 20000);
        QCOMPARE(rig.overlay.lateFlashes(), 1);
    }
    QCOMPARE(rig.state.PictureName, name);
    QCOMPARE(QRect(rig.overlay.Left(), rig.overlay.Top(), rig.overlay.Width(), rig.overlay.Height()), window);
    const QImage shown = rig.shown().convertToFormat(QImage::Format_ARGB32);
    // Darkness becomes the alpha of the pixels. The test colours have channels of 0 or 255 only,
    // which come back exact even from premultiplied alpha: at 100, a full channel is stored as 100
    // and read as 255.
    QCOMPARE(qAlpha(shown.pixel(10, 50)), alpha);
    QCOMPARE(shown.pixel(10, 50), qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha));
    // The mask is the alpha turned round: 255 gives 0, black, and 100 gives a grey of 155.
    QCOMPARE(rig.state.PreparedPicture.mask().pixelColor(5, 5),
             QColor(255 - alpha, 255 - alpha, 255 - alpha));
    QVERIFY(rig.overlay.showingPicture());

    // Once the state has settled, the next picture is made ready for it without being asked.
    rig.overlay.Hide();
    rig.overlay.inputsChanged();
    QTRY_VERIFY_WITH_TIMEOUT(rig.overlay.preparedForNow(), 20000);
}

// A picture made ready for one layout of the screens, folder or list is not the one for another; the
// placement's scale changes no pixel and does not count.
void PreparingTest::everyInputOfAPictureCounts()
{
    FlashInputs base;
    base.names = {"a.png"};
    base.screenWidth = 1440;
    base.screenHeight = 878;
    base.map =
        ScreenMap::fromDevice(QRect(0, 0, 1440, 900), QRect(0, 22, 1440, 878), 1.0, QRect(0, 0, 1440, 900));
    base.picturesFolder = "/home/u/Documents/QivPictures";
    // Each entry alters a fresh copy of the base in one respect. Its value must differ from the
    // base's, or the entry fails even though the field is compared.
    const QList<std::function<void(FlashInputs &)>> changes = {
        [](FlashInputs &i) { i.names << "b.png"; },
        [](FlashInputs &i) { i.listPosition = 0; },
        [](FlashInputs &i) { i.random = true; },
        [](FlashInputs &i) { i.fill = true; },
        [](FlashInputs &i) { i.darkness = 10; },
        [](FlashInputs &i) { i.maskLevel = 0.5; },
        [](FlashInputs &i) { i.screenWidth = 1200; },
        [](FlashInputs &i) { i.screenHeight = 800; },
        [](FlashInputs &i) { i.map.screenOrigin = QPoint(1200, 0); },
        [](FlashInputs &i) { i.map.desktop = QRect(0, 0, 2400, 900); },
        [](FlashInputs &i) { i.map.ratio = 2; },
        [](FlashInputs &i) { i.picturesFolder = "/elsewhere"; },
        [](FlashInputs &i) { i.placeSeed = 7; },
        [](FlashInputs &i) { i.content = FlashContent::Both; },
        [](FlashInputs &i) { i.phrases << "Breathe"; },
        [](FlashInputs &i) { i.phrasePosition = 0; },
        [](FlashInputs &i) { i.wordsNext = true; },
        [](FlashInputs &i) { i.phraseStyle.pointSize = 40; },
        [](FlashInputs &i) { i.phraseStyle.fill = Qt::yellow; },
        [](FlashInputs &i) { i.phraseStyle.outline = Qt::blue; },
        [](FlashInputs &i) { i.phraseStyle.family = "DejaVu Serif"; },
        [](FlashInputs &i) { i.phraseStyle.bold = false; },
        [](FlashInputs &i) {
            i.monitors.append({QRect(0, 0, 1440, 900), QRect(0, 22, 1440, 878), true});
        },
    };
    for (int c = 0; c < changes.size(); ++c) {
        FlashInputs changed = base;
        changes[c](changed);
        QVERIFY2(changed != base, qPrintable(QString::number(c)));
    }
    FlashInputs scaled = base;
    scaled.pictureScale = 0.5;
    QVERIFY(scaled == base);
}

void PreparingTest::fileGoneAfterPreparingIsDamagedAtTheFlash()
{
    Rig rig;
    QVERIFY(twoColours(40, 30, Qt::green, Qt::green).save(rig.picture("g.png")));
    rig.flashList.setNames({"g.png"});
    QVERIFY(rig.prepare());
    // The picture was made from this file, so the flash must notice that the file has gone rather
    // than show what was prepared. It then gives a notice and starts no timer.
    QVERIFY(QFile::remove(rig.picture("g.png")));
    rig.flashAndWait();
    QCOMPARE(rig.prompter.texts(), QStringList{"Image g.png is damaged and cannot be displayed!"});
    QVERIFY(rig.prompter.shown.at(0).notice);
    QCOMPARE(rig.timerStarts, 0);
    QVERIFY(!rig.overlay.showingPicture());
}

// Preparing ahead must neither skip a row nor use up a draw. In random order the two runs can
// agree only if each new Rig starts its randomizer from the same state.
void PreparingTest::sameOrderWithAndWithoutPreparing()
{
    const QStringList names = {"a.png", "b.png", "c.png", "d.png", "e.png"};
    for (const bool random : {false, true}) {
        const auto run = [&](bool prepared) {
            // Failures come back as a list of one line, since QVERIFY's bare return does not fit a
            // lambda that returns a value.
            Rig rig;
            rig.state.MyMode = random ? "Random" : "ListOrder";
            for (const QString &name : names)
                if (!twoColours(8, 8, Qt::red, Qt::red).save(rig.picture(name)))
                    return QStringList{"cannot save " + name};
            rig.flashList.setNames(names);
            QStringList shown;
            for (int i = 0; i < 12; ++i) {
                if (prepared && !rig.prepare())
                    return QStringList{"not prepared"};
                rig.flash();
                if (!QTest::qWaitFor([&] { return rig.overlay.showingPicture(); }, 20000))
                    return QStringList{"no picture"};
                shown << rig.state.PictureName;
                rig.overlay.Hide();
            }
            // Proves that the two runs took different paths; if both were late, or neither, equal
            // orders would say nothing about preparing.
            if (rig.overlay.lateFlashes() != (prepared ? 0 : 12))
                return QStringList{"prepared pictures were not taken"};
            return shown;
        };
        const QStringList without = run(false);
        const QStringList with = run(true);
        // A run that failed gives one line saying why, and two failing alike would compare equal.
        QVERIFY2(without.size() == 12, qPrintable(without.join(',')));
        QVERIFY2(with.size() == without.size(), qPrintable(with.join(',')));
        QCOMPARE(with, without);
        // Twelve flashes of five names: twice through the list, then a.png and b.png again, which
        // covers the wrap from the last row to the first.
        if (!random)
            QCOMPARE(without, names + names + names.mid(0, 2));
    }
}

QTEST_MAIN(PreparingTest)
#include "tst_overlay_preparing.moc"
