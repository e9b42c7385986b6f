#pragma once

#include <QCache>
#include <QColor>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

namespace vantrel {

constexpr int kLeastPhrasePoints = 8;
constexpr int kMostPhrasePoints = 400;
// A phrase is a sentence or two, not a paragraph: what a flash can show, and what the words file and
// the Words window hold to (in UTF-16 units, as a text field counts them).
constexpr int kMostPhraseCharacters = 300;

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

// `text` as a phrase holds it: whole when it is short enough, else its first kMostPhraseCharacters,
// cut at a space near the end where there is one, never inside a letter.
QString boundedPhrase(const QString &text);

// `text` drawn on a transparent picture just large enough for it and its outline: its lines wrapped
// to `maxWidth` device pixels (at word boundaries where it can) and centred on each other, in the
// direction its script reads, shaped as its script joins and combines. Premultiplied ARGB; null for
// an empty phrase. Only its first kMostPhraseCharacters are drawn, and, with a `maxHeight`, only the
// lines from the first that fit in it (always one): a picture no larger than the screen it goes on.
QImage drawPhrase(const QString &text, const PhraseStyle &style, int maxWidth, int maxHeight = 0);

// Phrases as drawn for a style and a space, kept so that each is drawn once rather than for every
// flash: the most recently used, up to a budget of pixels. Safe to use from any thread.
class PhraseCache
{
public:
    explicit PhraseCache(qsizetype budgetBytes = qsizetype(64) << 20);
    QImage draw(const QString &text, const PhraseStyle &style, int maxWidth, int maxHeight);
    // How many phrases were drawn rather than found.
    int drawings() const;

private:
    mutable QMutex m_mutex;
    QCache<QString, QImage> m_images; // cost in KiB
    int m_drawings = 0;
};

} // namespace vantrel
