#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace vantrel {

constexpr int kLeastPhrasePoints = 8;
constexpr int kMostPhrasePoints = 400;

// How a phrase is drawn: by default the desktop's sans-serif, bold, 72 pt, white with a dark outline
// so that it reads over any background.
struct PhraseStyle
{
    QString family; // empty: the desktop's sans-serif
    int pointSize = 72;
    bool bold = true;
    QColor fill = QColor(255, 255, 255);
    QColor outline = QColor(0, 0, 0);
    double scale = 1.0; // device pixels per logical pixel

    bool operator==(const PhraseStyle &o) const
    {
        return family == o.family && pointSize == o.pointSize && bold == o.bold && fill == o.fill &&
               outline == o.outline && scale == o.scale;
    }
};

// `text` drawn on a transparent picture just large enough for it and its outline: its lines wrapped
// to `maxWidth` device pixels (at word boundaries where it can) and centred on each other, in the
// direction its script reads, shaped as its script joins and combines. Premultiplied ARGB; null for
// an empty phrase.
QImage drawPhrase(const QString &text, const PhraseStyle &style, int maxWidth);

} // namespace vantrel
