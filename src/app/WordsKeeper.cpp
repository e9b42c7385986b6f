#include "WordsKeeper.h"

#include "core/Prompter.h"
#include "core/TextFile.h"
#include "library/ImageLibrary.h"

#include <QDir>

namespace vantrel {

WordsKeeper::WordsKeeper(const QString &preferencesFolder, Prompter &prompter)
    : m_folder(preferencesFolder), m_prompter(prompter)
{}

QString WordsKeeper::filePath() const
{
    return m_folder.isEmpty() ? QString() : QDir(m_folder).filePath(WordsFile::fileName());
}

void WordsKeeper::load()
{
    m_phrases.clear();
    const QString path = filePath();
    int cut = 0;
    m_protected =
        !path.isEmpty() && WordsFile::load(path, m_phrases, &cut) == TextFile::ReadResult::Unreadable;
    // A file that is there but cannot be read is never written over: the phrases in it stay the user's.
    if (m_protected)
        m_prompter.notice(QStringLiteral("The words file %1 could not be read. Vantrel leaves it as it is "
                                         "and does not save changes made in Words.")
                              .arg(QDir::toNativeSeparators(path)),
                          Prompter::Icon::Caution);
    else if (cut > 0)
        m_prompter.notice(
            QStringLiteral("%1 in the words file %2 %3 longer than %4 characters. Vantrel flashes the "
                           "first %4 characters of each; the file keeps %5 whole, also when you change "
                           "other phrases in Words.")
                .arg(cut == 1 ? QStringLiteral("A phrase") : QStringLiteral("%1 phrases").arg(cut),
                     QDir::toNativeSeparators(path), cut == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                     QString::number(kMostPhraseCharacters),
                     cut == 1 ? QStringLiteral("it") : QStringLiteral("them")),
            Prompter::Icon::Caution);
}

void WordsKeeper::edited(const QList<Phrase> &phrases)
{
    m_phrases = phrases;
    QString error;
    if (!m_protected && !filePath().isEmpty() && !WordsFile::save(filePath(), m_phrases, &error))
        tellNotSaved(filePath(), error, m_prompter);
}

} // namespace vantrel
