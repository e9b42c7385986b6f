#include "PhraseImage.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

QFont phraseFont(const PhraseStyle &style)
{
    QFont font =
        style.family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : QFont(style.family);
    font.setStyleHint(QFont::SansSerif);
    font.setBold(style.bold);
    // Points at the usual 96 dots an inch, times the screen's scale.
    font.setPixelSize(std::max(1, int(std::lround(style.pointSize * 96.0 / 72.0 * style.scale))));
    return font;
}

} // namespace

QString boundedPhrase(const QString &text)
{
    if (text.size() <= kMostPhraseCharacters)
        return text;
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
    letters.setPosition(kMostPhraseCharacters);
    if (!letters.isAtBoundary())
        letters.toPreviousBoundary();
    qsizetype end = std::max<qsizetype>(0, letters.position());
    for (qsizetype i = end; i > end * 4 / 5; --i)
        if (text.at(i).isSpace()) {
            end = i;
            break;
        }
    return text.left(end).trimmed();
}

QImage drawPhrase(const QString &text, const PhraseStyle &style, int maxWidth, int maxHeight)
{
    const QString phrase = boundedPhrase(text.trimmed());
    if (phrase.isEmpty() || maxWidth <= 0)
        return {};
    const QFont font = phraseFont(style);
    const qreal outline = std::max<qreal>(2.0, font.pixelSize() / 14.0);
    const qreal lineWidth = std::max<qreal>(1.0, maxWidth - 2 * outline - 2);

    QTextLayout layout(phrase, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(phrase.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    int lines = 0;
    const qreal room = maxHeight > 0 ? maxHeight - 2 * outline - 2 : 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, height));
        // Lines below the screen would never be seen.
        if (room > 0 && lines > 0 && height + line.height() > room)
            break;
        height += line.height();
        ++lines;
    }
    layout.endLayout();

    // The glyphs as the script shapes them, where the layout put them: filled, and stroked around.
    QList<QGlyphRun> runs;
    for (int i = 0; i < lines; ++i)
        runs += layout.lineAt(i).glyphRuns();
    QPainterPath path;
    for (const QGlyphRun &run : runs) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            path.addPath(raw.pathForGlyph(glyphs[i]).translated(at[i]));
    }
    if (path.isEmpty())
        return {};
    // Glyphs that join (Arabic, Devanagari's headline) overlap a little: filled even-odd, the overlap
    // would be a hole showing the outline beneath.
    path.setFillRule(Qt::WindingFill);
    // Each line is centred in the line width; the picture holds only their ink and the outline.
    const QRectF ink = path.boundingRect().adjusted(-outline - 1, -outline - 1, outline + 1, outline + 1);
    const QSize size(int(std::ceil(ink.width())), int(std::ceil(ink.height())));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-ink.topLeft());
    painter.strokePath(path, QPen(style.outline, 2 * outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, style.fill);
    // Glyphs placed side by side may leave a hairline between them (a Devanagari headline broken
    // between a half form and its consonant): the fill spreads a little to close it, or the outline
    // beneath would show as a dark line across the letters.
    painter.strokePath(path, QPen(style.fill, std::max<qreal>(1.5, font.pixelSize() / 48.0), Qt::SolidLine,
                                  Qt::RoundCap, Qt::RoundJoin));
    return image;
}

PhraseCache::PhraseCache(qsizetype budgetBytes) : m_images(std::max<qsizetype>(1, budgetBytes >> 10)) {}

QImage PhraseCache::draw(const QString &text, const PhraseStyle &style, int maxWidth, int maxHeight)
{
    // Only what is drawn tells phrases apart: long ones that begin alike are one picture.
    const QString phrase = boundedPhrase(text.trimmed());
    // The text last: whatever it holds, it cannot pass for the fields before it.
    const QString key = QStringList{style.family,
                                    QString::number(style.pointSize),
                                    QString::number(style.bold),
                                    QString::number(style.fill.rgba()),
                                    QString::number(style.outline.rgba()),
                                    QString::number(style.scale, 'g', 17),
                                    QString::number(maxWidth),
                                    QString::number(maxHeight),
                                    phrase}
                            .join(QChar(0x1f));
    {
        const QMutexLocker lock(&m_mutex);
        if (const QImage *found = m_images.object(key))
            return *found;
    }
    // Drawn outside the lock: the cache is only a saving, two threads drawing the same phrase is not a fault.
    const QImage image = drawPhrase(phrase, style, maxWidth, maxHeight);
    const QMutexLocker lock(&m_mutex);
    ++m_drawings;
    m_images.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() >> 10));
    return image;
}

int PhraseCache::drawings() const
{
    const QMutexLocker lock(&m_mutex);
    return m_drawings;
}

} // namespace vantrel
