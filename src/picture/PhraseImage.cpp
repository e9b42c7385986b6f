#include "PhraseImage.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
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

QImage drawPhrase(const QString &text, const PhraseStyle &style, int maxWidth)
{
    const QString phrase = text.trimmed();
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
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();

    // The glyphs as the script shapes them, where the layout put them: filled, and stroked around.
    QPainterPath path;
    for (const QGlyphRun &run : layout.glyphRuns()) {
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

} // namespace vantrel
