// Phrases as flashes: the words file as it is read and written, and a phrase drawn into a picture in
// any script.
#include "core/WordsFile.h"
#include "picture/PhraseImage.h"
#include "support/TestFiles.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <tuple>

using namespace vantrel;

namespace {

// The columns that hold ink (any pixel not fully transparent), left to right.
QList<bool> inkColumns(const QImage &image)
{
    QList<bool> ink(image.width(), false);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ink[x] = true;
    return ink;
}

// The widest run of empty columns between ink: where the space between two words is.
QPair<int, int> widestGap(const QList<bool> &ink)
{
    const int first = int(ink.indexOf(true)), last = int(ink.lastIndexOf(true));
    QPair<int, int> best{-1, -1};
    for (int x = first, start = -1; x <= last; ++x) {
        if (!ink[x] && start < 0)
            start = x;
        if (ink[x] && start >= 0) {
            if (x - start > best.second - best.first)
                best = {start, x};
            start = -1;
        }
    }
    return best;
}

bool scriptCovered(const QString &sample)
{
    for (const QString &family : QFontDatabase::families())
        if (QRawFont::fromFont(QFont(family)).supportsCharacter(sample.at(0)))
            return true;
    return false;
}

} // namespace

class WordsTest : public QObject
{
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void savedAsWrittenThroughALink();
    void overLongLinesAreKeptWhole_data();
    void overLongLinesAreKeptWhole();
    void phraseNoTallerThanItsScreen();
    void eachPhraseDrawnOnce();
    void phraseColoursAndSize();
    void longPhraseWraps();
    void rightToLeftReadsFromTheRight();
    void combiningScriptIsShaped();
    void joinedGlyphsShowNoSeam_data();
    void joinedGlyphsShowNoSeam();
    void headlineHasNoHoles_data();
    void headlineHasNoHoles();
};

void WordsTest::lines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<Phrase>>("phrases");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("checked and not") << QStringList{"Breathe\t1", "Relax\t0"}
                                     << QList<Phrase>{{"Breathe", true}, {"Relax", false}}
                                     << QStringList{"Breathe\t1", "Relax\t0"};
    QTest::newRow("written by hand: no code, empty lines")
        << QStringList{"", "You are here", "   ", "Now\t1"}
        << QList<Phrase>{{"You are here", true}, {"Now", true}} << QStringList{"You are here\t1", "Now\t1"};
    QTest::newRow("a tab inside, the code after the last")
        << QStringList{"left\tright\t0"} << QList<Phrase>{{"left\tright", false}}
        << QStringList{"left\tright\t0"};
    QTest::newRow("not a code: all of it is the phrase")
        << QStringList{"Chapter\t2"} << QList<Phrase>{{"Chapter\t2", true}} << QStringList{"Chapter\t2\t1"};
    QTest::newRow("Arabic and Hindi, as they are")
        << QStringList{"مرحبا بالعالم\t1", "नमस्ते दुनिया\t0"}
        << QList<Phrase>{{"مرحبا بالعالم", true}, {"नमस्ते दुनिया", false}}
        << QStringList{"مرحبا بالعالم\t1", "नमस्ते दुनिया\t0"};
    QTest::newRow("written by hand: spaces after the code")
        << QStringList{"Breathe\t1 ", "Relax\t0   "} << QList<Phrase>{{"Breathe", true}, {"Relax", false}}
        << QStringList{"Breathe\t1", "Relax\t0"};
    QTest::newRow("a code alone is no phrase") << QStringList{"\t1"} << QList<Phrase>{} << QStringList{};
}

void WordsTest::lines()
{
    QFETCH(QStringList, lines);
    QFETCH(QList<Phrase>, phrases);
    QFETCH(QStringList, written);
    const QList<Phrase> read = WordsFile::parse(lines);
    QCOMPARE(read, phrases);
    QCOMPARE(WordsFile::format(read), written);
    QCOMPARE(WordsFile::parse(WordsFile::format(read)), read);
}

// Saved whole, in UTF-8, where a symbolic link points (a dotfile manager's), the link kept; a line
// break typed into a phrase does not make two.
void WordsTest::savedAsWrittenThroughALink()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("dotfiles/vantrelwords.txt");
    const QString link = dir.filePath(WordsFile::fileName());
    QVERIFY(QDir().mkpath(dir.filePath("dotfiles")));
    test::writeFile(target, "old\t1\n");
    QVERIFY(QFile::link(target, link));

    const QList<Phrase> phrases{{"Stay calm", true}, {"two\nlines", false}, {"مرحبا", true}};
    QString error;
    QVERIFY2(WordsFile::save(link, phrases, &error), qPrintable(error));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(test::readFile(target),
             QByteArray("Stay calm\t1\ntwo lines\t0\n\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7\t1\n"));
    QList<Phrase> back;
    QCOMPARE(WordsFile::load(link, back), TextFile::ReadResult::Read);
    QCOMPARE(back, (QList<Phrase>{{"Stay calm", true}, {"two lines", false}, {"مرحبا", true}}));
    QCOMPARE(WordsFile::flashed(back), (QStringList{"Stay calm", "مرحبا"}));
    QList<Phrase> none;
    QCOMPARE(WordsFile::load(dir.filePath("missing.txt"), none), TextFile::ReadResult::Missing);
}

void WordsTest::overLongLinesAreKeptWhole_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("phrase");               // what is flashed
    const QString word = QStringLiteral("abcdefghi "); // ten characters
    const QString full = word.repeated(kMostPhraseCharacters / 10).trimmed() + "j";
    QTest::newRow("as long as a phrase may be: whole") << full + "\t0" << false << full;
    QTest::newRow("as long as a phrase may be, checked: flashed to its last word")
        << full + "\t1" << true << full;
    QTest::newRow("a pasted paragraph: cut between its words")
        << word.repeated(1000) + "\t1" << true << word.repeated(kMostPhraseCharacters / 10).trimmed();
    QTest::newRow("one character over, by hand without a code")
        << full + "x" << true << word.repeated(kMostPhraseCharacters / 10 - 1).trimmed();
    QTest::newRow("a word after the most a phrase may be: left off whole") << full + " more" << true << full;
    // No space near the end: cut where the limit falls, but never inside a letter made of two units.
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // one letter, two UTF-16 units
    const QString letters = QString("x").repeated(kMostPhraseCharacters - 1) + face + "yyyy";
    QTest::newRow("a letter across the limit goes whole")
        << letters << true << QString("x").repeated(kMostPhraseCharacters - 1);
    const QString hindi =
        QString::fromUtf8("\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87"); // नमस्ते
    QString joined;
    while (joined.size() < kMostPhraseCharacters + 20)
        joined += hindi;
    QString keptHindi = hindi.repeated(kMostPhraseCharacters / hindi.size());
    QTest::newRow("Hindi without spaces: whole syllables") << joined << true << keptHindi;
    // One letter carrying more marks than a phrase holds: nothing of it fits, so it is not flashed.
    const QString marked = "e" + QString(QChar(0x0301)).repeated(kMostPhraseCharacters + 5);
    QTest::newRow("one letter longer than a phrase: not flashed") << marked + "\t1" << true << QString();
}

// A line longer than a phrase may be is read whole and said to be; only the phrase it begins with is
// flashed and drawn. Saved again, the line is written as it was read.
void WordsTest::overLongLinesAreKeptWhole()
{
    QFETCH(QString, line);
    QFETCH(bool, checked);
    QFETCH(QString, phrase);
    QTemporaryDir dir;
    const QString path = dir.filePath(WordsFile::fileName());
    const QString text = line.section('\t', 0, 0);
    const QByteArray before = ("Short\t1\n" + line + "\nLast\t0\n").toUtf8();
    test::writeFile(path, before);
    QList<Phrase> read;
    int cut = -1;
    QCOMPARE(WordsFile::load(path, read, &cut), TextFile::ReadResult::Read);
    QCOMPARE(read.size(), 3);
    QCOMPARE(read[0], (Phrase{"Short", true}));
    QCOMPARE(read[2], (Phrase{"Last", false}));
    QCOMPARE(read[1].checked, checked);
    QCOMPARE(read[1].text, text);
    QCOMPARE(cut, text.size() > kMostPhraseCharacters ? 1 : 0);
    const QString bounded = boundedPhrase(text);
    QVERIFY2(bounded == phrase,
             qPrintable(QStringLiteral("%1 characters, ending \"%2\", not %3 ending \"%4\"")
                            .arg(bounded.size())
                            .arg(bounded.right(12))
                            .arg(phrase.size())
                            .arg(phrase.right(12))));
    QCOMPARE(test::readFile(path), before);
    QStringList flashed{"Short"};
    if (checked && !phrase.isEmpty())
        flashed.append(phrase);
    QCOMPARE(WordsFile::flashed(read), flashed);
    QString error;
    QVERIFY2(WordsFile::save(path, read, &error), qPrintable(error));
    QCOMPARE(test::readFile(path),
             ("Short\t1\n" + text + (checked ? "\t1" : "\t0") + "\nLast\t0\n").toUtf8());
    // Drawn, it is drawn as flashed.
    PhraseStyle style;
    style.pointSize = 12;
    QCOMPARE(drawPhrase(text, style, 600), drawPhrase(phrase, style, 600));
    QCOMPARE(drawPhrase(text, style, 600).isNull(), phrase.isEmpty());
    // Down to its last word.
    if (phrase.contains(' '))
        QVERIFY(drawPhrase(text, style, 600) != drawPhrase(phrase.left(phrase.lastIndexOf(' ')), style, 600));
}

// Only the lines that fit on the screen are drawn, from the first: the largest size and the longest
// phrase make a picture no taller than the screen, yet a single line taller than it still shows.
void WordsTest::phraseNoTallerThanItsScreen()
{
    PhraseStyle style;
    style.pointSize = kMostPhrasePoints;
    const QString words = QStringLiteral("many words ").repeated(100);
    const QImage whole = drawPhrase(words, style, 1152);
    const QImage fits = drawPhrase(words, style, 1152, 900);
    QVERIFY2(whole.height() > 900, qPrintable(QString::number(whole.height())));
    QVERIFY2(fits.height() <= 900 && fits.height() > 900 / 3, qPrintable(QString::number(fits.height())));
    QVERIFY(fits.width() <= 1152);
    const QImage one = drawPhrase("many", style, 1152, 100);
    QVERIFY(!one.isNull() && one.height() > 100);
}

// The flashes of one phrase share its picture: drawn once for its text, look and space, drawn again
// when any of them changes, and not kept beyond the cache's budget.
void WordsTest::eachPhraseDrawnOnce()
{
    PhraseCache cache;
    PhraseStyle style;
    const QImage first = cache.draw("Breathe", style, 1152, 878);
    QCOMPARE(first, drawPhrase("Breathe", style, 1152, 878));
    QCOMPARE(cache.draw("Breathe", style, 1152, 878).cacheKey(), first.cacheKey());
    QCOMPARE(cache.drawings(), 1);
    cache.draw("Relax", style, 1152, 878);
    QCOMPARE(cache.drawings(), 2);
    QCOMPARE(cache.draw("Breathe", style, 1152, 878).cacheKey(), first.cacheKey());
    QCOMPARE(cache.drawings(), 2);
    int drawings = 2;
    const auto drawnAgain = [&](const PhraseStyle &look, int width, int height) {
        cache.draw("Breathe", look, width, height);
        return cache.drawings() == ++drawings;
    };
    PhraseStyle other = style;
    other.bold = false;
    QVERIFY(drawnAgain(other, 1152, 878));
    other = style;
    other.fill = QColor(255, 255, 0);
    QVERIFY(drawnAgain(other, 1152, 878));
    other = style;
    other.scale = 2;
    QVERIFY(drawnAgain(other, 1152, 878));
    QVERIFY(drawnAgain(style, 800, 878));
    QVERIFY(drawnAgain(style, 1152, 600));
    // A text that is another's with something after it is not taken for it.
    QVERIFY(cache.draw("Breathe in", style, 1152, 878) != first);
    // Long phrases drawn alike are one picture: only what a phrase holds is drawn.
    const QString start = QString("x").repeated(kMostPhraseCharacters);
    const QImage longOne = cache.draw(start + "one", style, 1152, 878);
    drawings = cache.drawings();
    QCOMPARE(cache.draw(start + "other", style, 1152, 878).cacheKey(), longOne.cacheKey());
    QCOMPARE(cache.drawings(), drawings);

    // A budget smaller than one phrase keeps none.
    PhraseCache small(1024);
    small.draw("Breathe", style, 1152, 878);
    small.draw("Breathe", style, 1152, 878);
    QCOMPARE(small.drawings(), 2);
}

// White letters with a dark outline on nothing: the corners transparent, both colours there, and the
// picture no larger than its ink and outline.
void WordsTest::phraseColoursAndSize()
{
    PhraseStyle style;
    style.pointSize = 36;
    const QImage image = drawPhrase("Hello", style, 1000);
    QVERIFY(!image.isNull());
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    QVERIFY2(image.width() < 400 && image.height() < 120,
             qPrintable(QStringLiteral("%1x%2").arg(image.width()).arg(image.height())));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
    int white = 0, dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 255 && qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255)
                ++white;
            if (qAlpha(p) == 255 && qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0)
                ++dark;
        }
    QVERIFY2(white > 200 && dark > 200, qPrintable(QStringLiteral("%1 white, %2 dark").arg(white).arg(dark)));
    // Ink reaches within the outline's width of every edge.
    const QList<bool> ink = inkColumns(image);
    QVERIFY(ink.indexOf(true) <= 2 && ink.lastIndexOf(true) >= image.width() - 3);
    // The outline whole on every side: its own colour out to a pixel of nothing at each edge, where
    // a picture cut short would end in the outline.
    const auto inkAlong = [&image](int x0, int y0, int dx, int dy) {
        int most = 0, opaque = 0;
        for (int x = x0, y = y0; x < image.width() && y < image.height(); x += dx, y += dy) {
            const QRgb p = image.pixel(x, y);
            most = std::max(most, qAlpha(p));
            if (qAlpha(p) == 255 && qRed(p) + qGreen(p) + qBlue(p) < 96)
                ++opaque;
        }
        return QPair<int, int>(most, opaque);
    };
    const int w = image.width(), h = image.height();
    for (const auto &[side, edge, inner] :
         {std::tuple{"left", inkAlong(0, 0, 0, 1), inkAlong(2, 0, 0, 1)},
          std::tuple{"right", inkAlong(w - 1, 0, 0, 1), inkAlong(w - 3, 0, 0, 1)},
          std::tuple{"top", inkAlong(0, 0, 1, 0), inkAlong(0, 2, 1, 0)},
          std::tuple{"bottom", inkAlong(0, h - 1, 1, 0), inkAlong(0, h - 3, 1, 0)}})
        QVERIFY2(edge.first == 0 && inner.second > 0,
                 qPrintable(QStringLiteral("%1: the edge's most ink %2, %3 of the outline 2 px in")
                                .arg(side)
                                .arg(edge.first)
                                .arg(inner.second)));

    // Other colours, and twice the size at scale 2.
    style.fill = QColor(255, 0, 0);
    style.outline = QColor(0, 0, 255);
    const QImage red = drawPhrase("Hello", style, 1000);
    style.scale = 2;
    const QImage big = drawPhrase("Hello", style, 2000);
    QVERIFY(std::abs(big.width() - 2 * red.width()) <= 6);
    bool sawRed = false, sawBlue = false;
    for (int y = 0; y < red.height(); ++y)
        for (int x = 0; x < red.width(); ++x) {
            sawRed = sawRed || red.pixel(x, y) == qRgb(255, 0, 0);
            sawBlue = sawBlue || red.pixel(x, y) == qRgb(0, 0, 255);
        }
    QVERIFY(sawRed && sawBlue);
    QVERIFY(drawPhrase("   ", style, 1000).isNull());
}

void WordsTest::longPhraseWraps()
{
    PhraseStyle style;
    const QString words = "Every long sentence is wrapped at the spaces between its words";
    const QImage oneLine = drawPhrase("Every", style, 800);
    const QImage wrapped = drawPhrase(words, style, 800);
    QVERIFY2(wrapped.width() <= 800, qPrintable(QString::number(wrapped.width())));
    QVERIFY2(wrapped.height() > 3 * oneLine.height(), qPrintable(QString::number(wrapped.height())));
    // A word longer than the width is broken rather than cut off.
    const QImage unbroken = drawPhrase("Pneumonoultramicroscopicsilicovolcanoconiosis", style, 500);
    QVERIFY(unbroken.width() <= 500);
    QVERIFY(unbroken.height() > oneLine.height());
}

// Arabic reads from the right: a short word followed by a long one puts the short one on the right,
// and its letters join (the phrase is narrower than its letters drawn apart).
void WordsTest::rightToLeftReadsFromTheRight()
{
    const QString shortWord = "لا", longWord = "مستشفيات";
    if (!scriptCovered(longWord))
        QSKIP("no font here draws Arabic");
    PhraseStyle style;
    style.pointSize = 36;
    const QImage image = drawPhrase(shortWord + " " + longWord, style, 2000);
    const QList<bool> ink = inkColumns(image);
    const QPair<int, int> gap = widestGap(ink);
    QVERIFY(gap.first > 0);
    QVERIFY2(image.width() - gap.second < gap.first,
             qPrintable(QStringLiteral("gap %1-%2 of %3").arg(gap.first).arg(gap.second).arg(image.width())));

    QString apart;
    for (const QChar c : longWord)
        apart += QString(c) + QChar(0x200C); // zero-width non-joiner: each letter on its own
    QVERIFY(drawPhrase(longWord, style, 2000).width() < drawPhrase(apart, style, 2000).width());
}

// Hindi combines: a consonant, the virama and the next consonant make one conjunct, drawn otherwise
// than the same letters kept apart by a non-joiner.
void WordsTest::combiningScriptIsShaped()
{
    const QString hindi = QString::fromUtf8("नमस्ते");
    if (!scriptCovered(hindi))
        QSKIP("no font here draws Devanagari (fonts-lohit-deva)");
    PhraseStyle style;
    style.pointSize = 36;
    const QImage joined = drawPhrase(hindi, style, 2000);
    QString kept = hindi;
    kept.insert(kept.indexOf(QChar(0x094D)) + 1, QChar(0x200C));
    const QImage apart = drawPhrase(kept, style, 2000);
    QVERIFY(!joined.isNull() && !apart.isNull());
    QVERIFY(joined != apart);
    // The vowel sign above sits over its letter, not beside it on a circle of its own: as wide as
    // the word without it, within a few pixels.
    const QImage withoutSign = drawPhrase(QString::fromUtf8("नमस्त"), style, 2000);
    QVERIFY2(std::abs(joined.width() - withoutSign.width()) <= 4,
             qPrintable(QStringLiteral("%1 against %2").arg(joined.width()).arg(withoutSign.width())));
}

QTEST_MAIN(WordsTest)
// Where joined glyphs overlap, the fill is whole: no thin line of the outline's colour runs across a
// letter. The outline itself is far wider than such a line.
void WordsTest::joinedGlyphsShowNoSeam_data()
{
    QTest::addColumn<QString>("phrase");
    QTest::newRow("Arabic") << QString::fromUtf8("مرحبا بالعالم");
    QTest::newRow("Hindi") << QString::fromUtf8("नमस्ते दुनिया");
}

void WordsTest::joinedGlyphsShowNoSeam()
{
    QFETCH(QString, phrase);
    const QImage image = drawPhrase(phrase, PhraseStyle(), 4000).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!image.isNull());
    const int w = image.width(), h = image.height();
    const auto white = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        return qGray(p) > 240 && qAlpha(p) == 255;
    };
    // Dark pixels in a run of at most three between white ones.
    QVector<bool> thin(w * h, false);
    for (int y = 0; y < h; ++y) {
        for (int x = 1; x + 1 < w; ++x) {
            if (!white(x - 1, y) || white(x, y))
                continue;
            int end = x;
            while (end < w && end - x < 4 && !white(end, y))
                ++end;
            if (end < w && end - x < 4 && white(end, y))
                for (int i = x; i < end; ++i)
                    thin[y * w + i] = qGray(image.pixel(i, y)) < 128;
            x = end;
        }
    }
    // A seam runs on down the letter; the tip of the outline between two letters does not.
    const auto thinNear = [&](int x, int y) {
        for (int dx = -1; dx <= 1; ++dx)
            if (y >= 0 && y < h && x + dx >= 0 && x + dx < w && thin[y * w + x + dx])
                return true;
        return false;
    };
    int seams = 0;
    QString where;
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 0; x < w; ++x)
            if (thin[y * w + x] && thinNear(x, y - 1) && thinNear(x, y + 1)) {
                if (!seams++)
                    where = QStringLiteral("%1,%2").arg(x).arg(y);
            }
    QVERIFY2(seams == 0, qPrintable(QStringLiteral("%1 seam pixels, first at %2").arg(seams).arg(where)));
}

// Devanagari's letters each carry a piece of the headline, which overlaps the next letter's: filled as
// one, the bar is whole, with no speck of the outline's colour where two pieces meet.
void WordsTest::headlineHasNoHoles_data()
{
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<int>("pointSize");
    QTest::newRow("greeting, large") << QString::fromUtf8("नमस्ते दुनिया") << 72;
    QTest::newRow("motto, large") << QString::fromUtf8("सत्यमेव जयते") << 72;
    QTest::newRow("motto, small") << QString::fromUtf8("सत्यमेव जयते") << 36;
}

void WordsTest::headlineHasNoHoles()
{
    QFETCH(QString, phrase);
    QFETCH(int, pointSize);
    if (!scriptCovered(phrase))
        QSKIP("no font here draws Devanagari (fonts-lohit-deva)");
    PhraseStyle style;
    style.pointSize = pointSize;
    const QImage image = drawPhrase(phrase, style, 4000).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!image.isNull());
    const int w = image.width(), h = image.height();
    const auto white = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        return x >= 0 && y >= 0 && x < w && y < h && qAlpha(p) == 255 && qGray(p) >= 250;
    };
    const auto whiteWithin = [&](int x, int y, int dx, int dy) {
        for (int i = 1; i <= 2; ++i)
            if (white(x + i * dx, y + i * dy))
                return true;
        return false;
    };
    // The headline: the rows where a bar of fill runs longer than any letter is wide, counted across
    // any speck in it.
    QList<int> longest(h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0, run = 0; x < w; ++x) {
            const bool bar = white(x, y) || (whiteWithin(x, y, -1, 0) && whiteWithin(x, y, 1, 0));
            run = bar ? run + 1 : 0;
            longest[y] = std::max(longest[y], run);
        }
    const int widest = *std::max_element(longest.begin(), longest.end());
    QVERIFY2(widest > w / 4, qPrintable(QStringLiteral("widest fill %1 of %2").arg(widest).arg(w)));
    // A hole: not the fill, yet the fill two pixels away on all four sides. Any real gap between
    // letters is the outline's width, far more.
    int holes = 0, rows = 0;
    QString where;
    for (int y = 0; y < h; ++y) {
        if (longest[y] < widest / 2)
            continue;
        ++rows;
        for (int x = 0; x < w; ++x)
            if (!white(x, y) && whiteWithin(x, y, -1, 0) && whiteWithin(x, y, 1, 0) &&
                whiteWithin(x, y, 0, -1) && whiteWithin(x, y, 0, 1) && !holes++)
                where = QStringLiteral("%1,%2").arg(x).arg(y);
    }
    QVERIFY2(holes == 0,
             qPrintable(QStringLiteral("%1 pixels of holes in %5 headline rows, first at %2 of %3x%4")
                            .arg(holes)
                            .arg(where)
                            .arg(w)
                            .arg(h)
                            .arg(rows)));
}

#include "tst_words.moc"
