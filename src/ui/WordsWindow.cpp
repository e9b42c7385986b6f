#include "WordsWindow.h"

#include "ui/Widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

namespace vantrel {

namespace {

// One line in the file: what a paste may bring across lines becomes spaces.
QString oneLine(QString text)
{
    // Each character is replaced singly, so a Windows line end leaves two spaces. Breaks at either
    // end are trimmed away, and text made of nothing else comes out empty.
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed();
}

// The text an item held when last filled or edited: a change that leaves it as it was (its check box)
// keeps it whole, however long.
constexpr int kKeptText = Qt::UserRole + 1;

} // namespace

WordsWindow::WordsWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Words"));
    setObjectName(QStringLiteral("WordsWindow"));

    auto *intro = new QLabel(QStringLiteral("Checked phrases are flashed when Options says words are. "
                                            "Double-click a phrase to change it."),
                             this);
    intro->setWordWrap(true);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("Phrases"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);

    m_newPhrase = new QLineEdit(this);
    m_newPhrase->setObjectName(QStringLiteral("NewPhrase"));
    m_newPhrase->setPlaceholderText(QStringLiteral("A new phrase"));
    m_add = new QPushButton(QStringLiteral("&Add"), this);
    m_remove = new QPushButton(QStringLiteral("&Remove"), this);
    m_up = new QPushButton(QStringLiteral("Move &Up"), this);
    m_down = new QPushButton(QStringLiteral("Move &Down"), this);
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("Counts"));
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    m_close->setObjectName(QStringLiteral("Close"));
    m_tooLong = new QLabel(this);
    m_tooLong->setObjectName(QStringLiteral("TooLong"));
    m_tooLong->setWordWrap(true);
    m_tooLong->hide();

    auto *adding = new QHBoxLayout;
    adding->addWidget(m_newPhrase, 1);
    adding->addWidget(m_add);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_counts, 1);
    buttons->addWidget(m_up);
    buttons->addWidget(m_down);
    buttons->addWidget(m_remove);
    auto *closing = new QHBoxLayout;
    closing->addStretch(1);
    closing->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list, 1);
    layout->addLayout(adding);
    layout->addWidget(m_tooLong);
    layout->addLayout(buttons);
    layout->addLayout(closing);
    // As they read: down the window, and along each row from the left.
    const QList<QWidget *> order{m_list, m_newPhrase, m_add, m_up, m_down, m_remove, m_close};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Opened to write a phrase in.
    m_newPhrase->setFocus();

    // Closed as the close box closes it (an edit under way is kept).
    closeOnEscape(this);
    auto *closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    connect(m_add, &QPushButton::clicked, this, &WordsWindow::addPhrase);
    connect(m_newPhrase, &QLineEdit::returnPressed, this, &WordsWindow::addPhrase);
    connect(m_newPhrase, &QLineEdit::textChanged, this, &WordsWindow::enableButtons);
    connect(m_newPhrase, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString line = oneLine(text);
        const qsizetype length = line.size();
        tell(length <= kMostPhraseCharacters ? QString()
             : boundedPhrase(line).isEmpty()
                 ? QStringLiteral("A phrase holds up to %1 characters, and this one has %2 in a single "
                                  "letter: it cannot be added.")
                       .arg(kMostPhraseCharacters)
                       .arg(QLocale().toString(length))
                 : QStringLiteral("A phrase holds up to %1 characters, and this one has %2: Add keeps its "
                                  "first %1.")
                       .arg(kMostPhraseCharacters)
                       .arg(QLocale().toString(length)));
    });
    connect(m_remove, &QPushButton::clicked, this, &WordsWindow::removeSelected);
    connect(m_up, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { moveSelected(1); });
    connect(m_list, &QListWidget::itemChanged, this, &WordsWindow::itemChanged);
    connect(m_list, &QListWidget::currentRowChanged, this, &WordsWindow::enableButtons);
    showCounts();
    enableButtons();
    resize(sizeHint().expandedTo(QSize(420, 360)));
}

QListWidgetItem *WordsWindow::makeItem(const Phrase &p)
{
    auto *item = new QListWidgetItem(p.text);
    item->setData(kKeptText, p.text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    item->setCheckState(p.checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Replaces the whole list without emitting phrasesChanged: loading is not an edit, so whoever
// listens is not handed back what it has just supplied.
void WordsWindow::setPhrases(const QList<Phrase> &phrases)
{
    m_filling = true;
    m_list->clear();
    for (const Phrase &p : phrases)
        m_list->addItem(makeItem(p));
    m_filling = false;
    showCounts();
    enableButtons();
}

QList<Phrase> WordsWindow::phrases() const
{
    QList<Phrase> out;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem *item = m_list->item(i);
        out.append({item->text(), item->checkState() == Qt::Checked});
    }
    return out;
}

void WordsWindow::addPhrase()
{
    const QString text = boundedPhrase(oneLine(m_newPhrase->text()));
    if (text.isEmpty())
        return;
    const int at = m_list->currentRow() < 0 ? m_list->count() : m_list->currentRow() + 1;
    m_filling = true;
    m_list->insertItem(at, makeItem({text, true}));
    m_filling = false;
    m_list->setCurrentRow(at);
    m_newPhrase->clear();
    changed();
}

void WordsWindow::removeSelected()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    // takeItem hands the item over to the caller, who must delete it.
    delete m_list->takeItem(row);
    changed();
}

void WordsWindow::moveSelected(int by)
{
    const int row = m_list->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= m_list->count())
        return;
    m_filling = true;
    QListWidgetItem *item = m_list->takeItem(row);
    // Taking the item out first makes the target row right in both directions: moving A down in A
    // B C leaves B C, and inserting at 1 gives B A C. The same item goes back in, with its text
    // and check mark.
    m_list->insertItem(to, item);
    m_filling = false;
    // Taking the item out made another row current; this returns to the moved phrase, so repeated
    // clicks keep moving it.
    m_list->setCurrentRow(to);
    changed();
}

void WordsWindow::itemChanged(QListWidgetItem *item)
{
    if (m_filling)
        return;
    const QString kept = item->data(kKeptText).toString();
    if (item->text() == kept) {
        changed();
        return;
    }
    QString text = oneLine(item->text());
    if (text.size() > kMostPhraseCharacters) {
        const QString bounded = boundedPhrase(text);
        if (bounded.isEmpty()) {
            // Cut, it would be nothing: an edit is no way to lose a phrase unasked.
            tell(QStringLiteral("A phrase holds up to %1 characters, and this edit made one letter longer "
                                "than that: the phrase is left as it was.")
                     .arg(kMostPhraseCharacters));
            m_filling = true;
            item->setText(kept);
            m_filling = false;
            return;
        }
        text = bounded;
        tell(QStringLiteral("The phrase was cut to its first %1 characters: a phrase holds no more.")
                 .arg(kMostPhraseCharacters));
    }
    if (text.isEmpty()) {
        // Emptied by an edit: the phrase goes, once the editor that emptied it has let go of it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                for (int i = m_list->count() - 1; i >= 0; --i)
                    if (oneLine(m_list->item(i)->text()).isEmpty())
                        delete m_list->takeItem(i);
                changed();
            },
            Qt::QueuedConnection);
        return;
    }
    m_filling = true;
    if (text != item->text())
        item->setText(text);
    item->setData(kKeptText, text);
    m_filling = false;
    changed();
}

// The buttons are refreshed here too because a removal can change the number of rows without a new
// current row being signalled.
void WordsWindow::changed()
{
    showCounts();
    enableButtons();
    emit phrasesChanged(phrases());
}

void WordsWindow::tell(const QString &text)
{
    m_tooLong->setText(text);
    m_tooLong->setHidden(text.isEmpty());
}

void WordsWindow::showCounts()
{
    const QList<Phrase> all = phrases();
    // Counted as the boxes show, also a phrase that is too long a letter to flash.
    const qsizetype checked =
        std::count_if(all.begin(), all.end(), [](const Phrase &p) { return p.checked; });
    m_counts->setText(QStringLiteral("%1 %2, %3 checked")
                          .arg(all.size())
                          .arg(all.size() == 1 ? QStringLiteral("phrase") : QStringLiteral("phrases"))
                          .arg(checked));
}

// The current row is -1 when there is none, which disables the last three buttons. In a list of
// three, row 0 cannot go up and row 2 cannot go down, since 2 + 1 is not below 3. Add uses the
// same test as addPhrase(), so it is enabled just when a click would add something.
void WordsWindow::enableButtons()
{
    const int row = m_list->currentRow();
    m_add->setEnabled(!oneLine(m_newPhrase->text()).isEmpty());
    m_remove->setEnabled(row >= 0);
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row + 1 < m_list->count());
}

} // namespace vantrel
