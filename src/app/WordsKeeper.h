#pragma once

#include "core/WordsFile.h"

#include <QList>
#include <QString>

namespace vantrel {

class Prompter;

// The phrases of the words file beside the settings: read once at start, saved each time Words
// changes them. A file that is there but cannot be read is never written over.
class WordsKeeper
{
public:
    // No folder: nothing is read or saved.
    WordsKeeper(const QString &preferencesFolder, Prompter &prompter);

    QString filePath() const;
    // Tells the user of a file that could not be read, or of phrases too long to flash whole.
    void load();
    // Keeps and saves them; tells the user when they could not be saved.
    void edited(const QList<Phrase> &phrases);
    const QList<Phrase> &phrases() const { return m_phrases; }

private:
    QString m_folder;
    Prompter &m_prompter;
    QList<Phrase> m_phrases;
    bool m_protected = false; // the file is there but could not be read
};

} // namespace vantrel
