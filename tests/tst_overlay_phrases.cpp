// Phrases flashed as pictures are: their turns, look and place, and each drawn once.

#include "core/ScreenMap.h"
#include "overlay/ScreenWatch.h"
#include "support/OverlayRig.h"

#include <QSet>
#include <QTest>

using namespace vantrel;
using Rig = test::OverlayRig;
using test::twoColours;

class PhrasesTest : public QObject
{
    Q_OBJECT
private slots:
    void phrasesTakeTheirTurn();
    void aPhraseIsDrawnOnceForItsLookAndScreen();
};

// Phrases flash as pictures do: made ahead, centred, in their colours over a transparent ground, at the
// darkness of the slider, taking turns with the pictures in list order; words alone need no picture.
void PhrasesTest::phrasesTakeTheirTurn()
{
    Rig rig;
    // The test screen's own size, so that the whole phrase is seen.
    const QSize available = ScreenWatch::read().mapOf(-1).availableSize();
    rig.state.ScreenWidth = available.width();
    rig.state.ScreenHeight = available.height();
    QVERIFY(twoColours(300, 200, Qt::red, Qt::blue).save(rig.picture("a.png")));
    rig.flashList.setNames({"a.png"});
    PhraseStyle style;
    style.pointSize = 40;
    style.fill = QColor(255, 255, 0);
    style.outline = QColor(0, 0, 255);
    const QString block = QStringLiteral("\u2588"); // a full block: solid ink at its middle
    rig.overlay.setWords(FlashContent::Both, {block, QStringLiteral("Two words")}, style);
    QStringList seen;
    for (int i = 0; i < 5; ++i) {
        QVERIFY(rig.prepare());
        rig.flashAndWait();
        const QString phrase = rig.overlay.shownPhrase();
        seen << (phrase.isEmpty() ? rig.state.PictureName : phrase);
        rig.overlay.Hide();
    }
    QCOMPARE(seen.join(" | "), "a.png | " + block + " | a.png | Two words | a.png");
    QCOMPARE(rig.state.PictureName, QString("a.png")); // a phrase is no picture of the list

    // Words alone, no picture at all: in list order, at two darknesses.
    rig.flashList.setNames({});
    rig.overlay.setWords(FlashContent::Words, {block}, style);
    for (const int darkness : {255, 128}) {
        rig.setDarkness(darkness);
        QVERIFY(rig.prepare());
        rig.flashAndWait();
        QCOMPARE(rig.overlay.shownPhrase(), block);
        const QImage shown = rig.shown().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QRect window(rig.overlay.Left(), rig.overlay.Top(), rig.overlay.Width(), rig.overlay.Height());
        QCOMPARE(shown.size(), window.size());
        const QPoint centre(available.width() / 2, available.height() / 2);
        QVERIFY2((window.center() - centre).manhattanLength() <= 2, qPrintable(QString("%1,%2 %3x%4")
                                                                                   .arg(window.x())
                                                                                   .arg(window.y())
                                                                                   .arg(window.width())
                                                                                   .arg(window.height())));
        const int alpha = darkness == 255 ? 255 : 127;
        const QRgb middle = shown.pixel(shown.width() / 2, shown.height() / 2);
        QVERIFY2(qAbs(qAlpha(middle) - alpha) <= 1 && qRed(middle) == qAlpha(middle) &&
                     qGreen(middle) == qAlpha(middle) && qBlue(middle) == 0,
                 qPrintable(QString::number(middle, 16)));
        // Outside the ink: nothing; the outline rings the yellow.
        QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);
        QRgb firstInk = 0;
        for (int x = 0; x < shown.width() && !firstInk; ++x)
            if (qAlpha(shown.pixel(x, shown.height() / 2)) >= alpha - 1)
                firstInk = shown.pixel(x, shown.height() / 2);
        QVERIFY2(qBlue(firstInk) >= alpha - 1 && qRed(firstInk) == 0,
                 qPrintable(QString::number(firstInk, 16)));
        rig.overlay.Hide();
    }

    // Fill Screen scales pictures only; a random place keeps the whole phrase on the screen.
    rig.setDarkness(255);
    rig.state.FillScreen = true;
    rig.overlay.setPlacement(PlacementMode::Random);
    QSet<int> lefts;
    QSize size;
    for (int i = 0; i < 6; ++i) {
        QVERIFY(rig.prepare());
        rig.flashAndWait();
        const QRect window(rig.overlay.Left(), rig.overlay.Top(), rig.overlay.Width(), rig.overlay.Height());
        QVERIFY(size.isEmpty() || window.size() == size);
        size = window.size();
        QVERIFY2(size.width() < available.width() / 2 && QRect(QPoint(0, 0), available).contains(window),
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(window.x())
                                .arg(window.y())
                                .arg(window.width())
                                .arg(window.height())));
        lefts.insert(window.left());
        rig.overlay.Hide();
    }
    QVERIFY2(lefts.size() >= 4, qPrintable(QString::number(lefts.size())));

    // A long phrase is wrapped within four fifths of the screen's width, leaving the desktop around it.
    rig.state.FillScreen = false;
    rig.overlay.setPlacement(PlacementMode::Centre);
    rig.overlay.setWords(FlashContent::Words, {QStringLiteral("ab ").repeated(150).trimmed()}, style);
    QVERIFY(rig.prepare());
    rig.flashAndWait();
    QVERIFY2(rig.overlay.Width() <= available.width() * 4 / 5 && rig.overlay.Width() > available.width() / 2,
             qPrintable(QString("%1 wide on %2").arg(rig.overlay.Width()).arg(available.width())));
    rig.overlay.Hide();
}

// Flash after flash of the same phrases, each is drawn once; a new look or a new screen draws it
// again. A pasted paragraph shows as much as fits the screen. Once the program ends nothing more is
// made ready.
void PhrasesTest::aPhraseIsDrawnOnceForItsLookAndScreen()
{
    Rig rig;
    rig.overlay.setWords(FlashContent::Words, {"Breathe", "Relax"}, PhraseStyle());
    QStringList seen;
    for (int i = 0; i < 6; ++i) {
        QVERIFY(rig.prepare());
        rig.flashAndWait();
        seen << rig.overlay.shownPhrase();
        rig.overlay.Hide();
    }
    QCOMPARE(seen.join(' '), QString("Breathe Relax Breathe Relax Breathe Relax"));
    QCOMPARE(rig.overlay.phraseDrawings(), 2);
    PhraseStyle yellow;
    yellow.fill = QColor(255, 255, 0);
    rig.overlay.setWords(FlashContent::Words, {"Breathe", "Relax"}, yellow);
    for (int i = 0; i < 4; ++i) {
        QVERIFY(rig.prepare());
        rig.flashAndWait();
        rig.overlay.Hide();
    }
    QCOMPARE(rig.overlay.phraseDrawings(), 4);
    rig.state.ScreenWidth = 1024;
    rig.state.ScreenHeight = 700;
    QVERIFY(rig.prepare());
    rig.flashAndWait();
    rig.overlay.Hide();
    QCOMPARE(rig.overlay.phraseDrawings(), 5);

    QString paragraph;
    while (paragraph.size() < 10'000)
        paragraph += "one more word ";
    rig.overlay.setWords(FlashContent::Words, {paragraph}, PhraseStyle());
    for (int i = 0; i < 2; ++i) {
        QVERIFY(rig.prepare());
        rig.flashAndWait();
        QCOMPARE(rig.overlay.shownPhrase(), paragraph);
        QVERIFY2(rig.overlay.Width() <= 1024 * 4 / 5 && rig.overlay.Height() <= 700,
                 qPrintable(QString("%1x%2").arg(rig.overlay.Width()).arg(rig.overlay.Height())));
        rig.overlay.Hide();
    }
    QCOMPARE(rig.overlay.phraseDrawings(), 6);

    rig.overlay.stopPreparing();
    rig.overlay.setWords(FlashContent::Words, {"Now"}, PhraseStyle());
    rig.overlay.PrepareNext();
    QVERIFY(!rig.overlay.preparing());
    QVERIFY(!rig.overlay.preparedForNow());
}

QTEST_MAIN(PhrasesTest)
#include "tst_overlay_phrases.moc"
