#pragma once

#include "TextFile.h"
#include "picture/PhraseImage.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vantrel {

// One phrase of the words file and whether it is flashed.
struct Phrase
{
    QString text;
    bool checked = true;

    bool operator==(const Phrase &o) const { return text == o.text && checked == o.checked; }
};

// The words file "vantrelwords.txt" beside the settings: one phrase a line, UTF-8, "phrase<TAB>1" when
// it is flashed and "phrase<TAB>0" when not. A line written by hand without a code is a phrase that is
// flashed; empty lines are skipped. A phrase longer than kMostPhraseCharacters is read and saved
// whole, and only its first ones are flashed; `cut` counts those.
namespace WordsFile {

QString fileName();
QList<Phrase> parse(const QStringList &lines, int *cut = nullptr);
QStringList format(const QList<Phrase> &phrases);
// The checked phrases, in order, each as a flash shows it (bounded); none that bounds to nothing.
QStringList flashed(const QList<Phrase> &phrases);

TextFile::ReadResult load(const QString &path, QList<Phrase> &phrases, int *cut = nullptr);
bool save(const QString &path, const QList<Phrase> &phrases, QString *error = nullptr);

} // namespace WordsFile
} // namespace vantrel
