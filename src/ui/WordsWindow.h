#pragma once

#include "core/WordsFile.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace vantrel {

// The phrases that may be flashed, each checked or not as a picture is: added, edited in place (an
// edit left empty removes the phrase), removed and moved. Every change is handed on at once. A phrase
// typed or edited longer than kMostPhraseCharacters is cut to them, and the window says so; one read
// that long is kept whole until it is edited.
class WordsWindow : public QWidget
{
    Q_OBJECT
public:
    explicit WordsWindow(QWidget *parent = nullptr);

    void setPhrases(const QList<Phrase> &phrases);
    QList<Phrase> phrases() const;

    QListWidget *list() const { return m_list; }
    QLineEdit *newPhrase() const { return m_newPhrase; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *removeButton() const { return m_remove; }
    QLabel *counts() const { return m_counts; }

    // The new phrase's text added below the selected one, or at the end.
    void addPhrase();
    void removeSelected();
    void moveSelected(int by);

signals:
    void phrasesChanged(const QList<Phrase> &phrases);

private:
    void itemChanged(QListWidgetItem *item);
    void changed();
    void showCounts();
    void enableButtons();
    void tell(const QString &text); // under the field for a new phrase; empty: nothing
    static QListWidgetItem *makeItem(const Phrase &p);

    QListWidget *m_list = nullptr;
    QLineEdit *m_newPhrase = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
    QPushButton *m_close = nullptr;
    QLabel *m_counts = nullptr;
    QLabel *m_tooLong = nullptr;
    bool m_filling = false;
};

} // namespace vantrel
