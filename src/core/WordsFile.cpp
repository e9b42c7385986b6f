#include "WordsFile.h"

namespace vantrel::WordsFile {

QString fileName()
{
    return QStringLiteral("vantrelwords.txt");
}

QList<Phrase> parse(const QStringList &lines, int *cut)
{
    if (cut)
        *cut = 0;
    QList<Phrase> phrases;
    const QChar tab(QLatin1Char('\t'));
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        // The code follows the last tab: a phrase may hold tabs of its own only where a code ends it.
        const qsizetype at = line.lastIndexOf(tab);
        const QString code = at < 0 ? QString() : line.mid(at + 1).trimmed();
        Phrase p;
        if (code == QLatin1String("1") || code == QLatin1String("0")) {
            p.text = line.left(at);
            p.checked = code == QLatin1String("1");
        } else {
            p.text = line;
        }
        if (p.text.trimmed().isEmpty())
            continue;
        // Kept whole: the file is the user's, and is saved again as it was read.
        if (cut && p.text.size() > kMostPhraseCharacters)
            ++*cut;
        phrases.append(p);
    }
    return phrases;
}

QStringList format(const QList<Phrase> &phrases)
{
    QStringList lines;
    lines.reserve(phrases.size());
    for (const Phrase &p : phrases) {
        // A line break would split the phrase in two when read back.
        QString text = p.text;
        text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // The code is written even for unchecked phrases, so a phrase that itself ends in a tab
        // and "1" reads back whole.
        lines.append(text + QLatin1Char('\t') + (p.checked ? QLatin1Char('1') : QLatin1Char('0')));
    }
    return lines;
}

QStringList flashed(const QList<Phrase> &phrases)
{
    QStringList out;
    for (const Phrase &p : phrases) {
        if (!p.checked)
            continue;
        // A single letter longer than a phrase holds leaves nothing to flash.
        const QString bounded = boundedPhrase(p.text);
        if (!bounded.trimmed().isEmpty())
            out.append(bounded);
    }
    return out;
}

TextFile::ReadResult load(const QString &path, QList<Phrase> &phrases, int *cut)
{
    if (cut)
        *cut = 0;
    QStringList lines;
    const TextFile::ReadResult result = TextFile::readLines(path, lines);
    if (result == TextFile::ReadResult::Read)
        phrases = parse(lines, cut);
    return result;
}

bool save(const QString &path, const QList<Phrase> &phrases, QString *error)
{
    return TextFile::writeAtomically(path, TextFile::joinLines(format(phrases)), error);
}

} // namespace vantrel::WordsFile
