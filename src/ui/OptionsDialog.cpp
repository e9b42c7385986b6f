/*
 * Fills a dialog's widgets from an Options value and reads them back into a new one. The
 * constructor builds the general rows, then addFlashGroup and addWordsGroup add theirs; labels
 * under the fields say what is wrong with an entry. accept checks the key, the days and the
 * colours in that order and closes the dialog only when all three pass. options() starts from the
 * copy kept in m_original, so whatever the dialog does not show carries over. Nothing is saved or
 * applied here: that is left to whoever reads options() and startAtLogin().
 */
#include "OptionsDialog.h"

#include "core/KeyNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace vantrel {

namespace {

// The values of the option of `key`, as the options' table names them for the dialog.
QComboBox *choiceBox(QStringView key, int current)
{
    auto *box = new QComboBox;
    for (const OptionChoice &choice : Options::row(key)->choiceList())
        box->addItem(QString::fromUtf8(choice.label), choice.value);
    // A value that is not in the list gives index -1, which leaves the box with nothing selected;
    // options() counts on this for the monitors.
    box->setCurrentIndex(box->findData(current));
    return box;
}

} // namespace

OptionsDialog::OptionsDialog(const Options &options, bool startAtLogin, QWidget *parent)
    : QDialog(parent), m_original(options)
{
    setWindowTitle(QStringLiteral("Vantrel Options"));
    auto *layout = new QVBoxLayout(this);

    m_startAtLogin = new QCheckBox(QStringLiteral("Start Vantrel when I log &in"));
    m_startAtLogin->setChecked(startAtLogin);
    layout->addWidget(m_startAtLogin);

    m_pauseOnFullScreen = new QCheckBox(QStringLiteral(
        "&No flashes while a full-screen program is active or while a program keeps the screen awake"));
    m_pauseOnFullScreen->setChecked(options.pauseOnFullScreen);
    layout->addWidget(m_pauseOnFullScreen);

    auto *form = new QFormLayout;
    m_idleMinutes = new QSpinBox;
    // From 0 to 1440 minutes, a whole day. The special text replaces the number at the minimum, so
    // 0 reads as "Never".
    m_idleMinutes->setRange(0, 24 * 60);
    m_idleMinutes->setSuffix(QStringLiteral(" min"));
    m_idleMinutes->setSpecialValueText(QStringLiteral("Never"));
    m_idleMinutes->setValue(options.idleMinutes);
    form->addRow(QStringLiteral("&Stop flashing when idle for:"), m_idleMinutes);

    auto *keyRow = new QHBoxLayout;
    // Portable text names the keys the same way in every language; typedKey writes the same form
    // back.
    m_pauseKey = new QKeySequenceEdit(QKeySequence(options.pauseKey, QKeySequence::PortableText));
    auto *clear = new QPushButton(QStringLiteral("C&lear"));
    connect(clear, &QPushButton::clicked, m_pauseKey, &QKeySequenceEdit::clear);
    keyRow->addWidget(m_pauseKey, 1);
    keyRow->addWidget(clear);
    // A row of two widgets gets no buddy from the form: the label is told which one its key focuses.
    auto *keyLabel = new QLabel(QStringLiteral("&Pause key (anywhere):"));
    keyLabel->setBuddy(m_pauseKey);
    form->addRow(keyLabel, keyRow);
    m_keyProblem = new QLabel;
    m_keyProblem->setWordWrap(true);
    m_keyProblem->hide();
    form->addRow(QString(), m_keyProblem);
    layout->addLayout(form);
    // Connected after the stored key has been put in, so the dialog opens without a complaint; one
    // appears on a change or on OK. The Clear button changes the sequence too and so refreshes the
    // label.
    connect(m_pauseKey, &QKeySequenceEdit::keySequenceChanged, this, [this] { showKeyProblem(); });
    // The field has inner widgets that can receive key events themselves, so the filter goes on
    // them as well as on the field.
    m_pauseKey->installEventFilter(this);
    for (QWidget *inner : m_pauseKey->findChildren<QWidget *>())
        inner->installEventFilter(this);

    addFlashGroup(layout, options);
    addWordsGroup(layout, options);

    auto *note = new QLabel(QStringLiteral("Vantrel never flashes while the screen is locked or the screen "
                                           "saver runs."));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // accept is virtual, so OK runs the checks of this class and not just QDialog's.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void OptionsDialog::addFlashGroup(QLayout *layout, const Options &options)
{
    auto *group = new QGroupBox(QStringLiteral("Where and when"));
    auto *form = new QFormLayout(group);

    m_monitors = choiceBox(u"Monitors", int(options.monitors));
    form->addRow(QStringLiteral("Flash on &which monitor:"), m_monitors);

    m_placement = choiceBox(u"Placement", int(options.placement));
    form->addRow(QStringLiteral("Pla&ce each flash:"), m_placement);

    m_variation = new QSpinBox;
    m_variation->setRange(0, kMostPeriodVariation);
    m_variation->setPrefix(QStringLiteral("up to ± "));
    m_variation->setSuffix(QStringLiteral(" %"));
    // Shown in place of the number at 0, the minimum, without prefix or suffix.
    m_variation->setSpecialValueText(QStringLiteral("Not at all"));
    m_variation->setValue(options.periodVariation);
    form->addRow(QStringLiteral("&Vary the time between flashes:"), m_variation);

    // The hours: "only between [from] and [to]", then the weekdays.
    auto *hours = new QHBoxLayout;
    m_onlyBetween = new QCheckBox(QStringLiteral("Flash &only between"));
    // With no hours set, 09:00 to 17:00 is only a suggestion for when the box gets ticked;
    // options() leaves both times out while it is unticked.
    m_from = new QTimeEdit(options.activeHours.allDay() ? QTime(9, 0) : options.activeHours.from);
    m_to = new QTimeEdit(options.activeHours.allDay() ? QTime(17, 0) : options.activeHours.to);
    for (QTimeEdit *edit : {m_from, m_to})
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
    m_onlyBetween->setChecked(!options.activeHours.allDay());
    auto *andLabel = new QLabel(QStringLiteral("and"));
    hours->addWidget(m_onlyBetween);
    hours->addWidget(m_from);
    hours->addWidget(andLabel);
    hours->addWidget(m_to);
    hours->addStretch(1);
    const auto showHours = [this] {
        m_from->setEnabled(m_onlyBetween->isChecked());
        m_to->setEnabled(m_onlyBetween->isChecked());
    };
    connect(m_onlyBetween, &QCheckBox::toggled, this, showHours);
    // The box was ticked or not before the connection was made, so the time fields need this first
    // call to match it.
    showHours();
    form->addRow(hours);

    auto *days = new QHBoxLayout;
    const QStringList names{QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                            QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                            QStringLiteral("Sun")};
    for (int i = 0; i < 7; ++i) {
        auto *day = new QCheckBox(names[i]);
        // Bit 0 is Monday and bit 6 is Sunday: Monday to Friday is 1 + 2 + 4 + 8 + 16 = 31, the
        // whole week 127. Set before the connection below, because the handler uses m_daysProblem,
        // which is made only after this loop.
        day->setChecked(options.activeHours.days & (1 << i));
        connect(day, &QCheckBox::toggled, this, [this] { m_daysProblem->setVisible(chosenDays() == 0); });
        m_days << day;
        days->addWidget(day);
    }
    days->addStretch(1);
    form->addRow(QStringLiteral("On these &days:"), days);
    // A row of several widgets gets no buddy: the label's key goes to the first day.
    if (auto *label = qobject_cast<QLabel *>(form->labelForField(days)))
        label->setBuddy(m_days.first());
    m_daysProblem = new QLabel(QStringLiteral("Choose at least one day."));
    m_daysProblem->setVisible(chosenDays() == 0);
    form->addRow(QString(), m_daysProblem);

    layout->addWidget(group);
}

namespace {

// Gives a valid colour only for a full "#rrggbb", and an invalid QColor for anything else. QColor
// itself would also take names such as "red" and short forms such as "#fff", which has four
// characters and is refused here by the length test.
QColor typedColour(const QComboBox *box)
{
    const QString text = box->currentText().trimmed();
    const QColor colour = QColor::fromString(text);
    return text.size() == 7 && text.startsWith(QLatin1Char('#')) && colour.isValid() ? colour : QColor();
}

} // namespace

// Builds an editable list of colours that accepts any "#rrggbb". It is used for both the fill and
// the outline, whose edits share the one problem label.
QComboBox *OptionsDialog::colourChoice(const QColor &colour)
{
    auto *box = new QComboBox;
    box->setEditable(true);
    // Enter must not add the raw text as an item; select below adds finished colours, with their
    // swatch.
    box->setInsertPolicy(QComboBox::NoInsert);
    // Lets unfinished text such as "#12" through, since it has to be typed on the way to a full
    // colour; typedColour decides whether it is complete.
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("#[0-9a-fA-F]{0,6}")), box));
    const QList<QColor> offered{QColor(255, 255, 255), QColor(0, 0, 0),   QColor(255, 255, 0),
                                QColor(255, 0, 0),     QColor(0, 0, 255), QColor(0, 255, 255),
                                QColor(255, 0, 255),   QColor(0, 128, 0)};
    const auto addSwatch = [box](const QColor &c) {
        QPixmap swatch(16, 16);
        swatch.fill(c);
        // Edged in the text's colour, so that white on a light list, or black on a dark one, still
        // shows as a square.
        QPainter edge(&swatch);
        edge.setPen(box->palette().color(QPalette::Text));
        // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size,
        // so it is shrunk by one to stay inside the 16 by 16 swatch.
        edge.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
        // Painting has to end before the pixmap is copied into the icon.
        edge.end();
        box->addItem(QIcon(swatch), c.name());
    };
    for (const QColor &c : offered)
        addSwatch(c);
    // The swatch beside the text is the current item's: a colour typed or read that the list lacks
    // becomes an item of its own.
    const auto select = [box, addSwatch](const QString &text) {
        const QColor colour = typedColour(box);
        if (!colour.isValid())
            return;
        // name() is in lower case and the search is case-sensitive: "#FFFF00" typed by hand is
        // looked up as "#ffff00" and finds the yellow already offered.
        int at = box->findText(colour.name());
        if (at < 0) {
            addSwatch(colour);
            at = box->count() - 1;
        }
        // Choosing the item rewrites the text, which signals editTextChanged and calls this again.
        // By then index and text both agree, so the second round changes nothing and the recursion
        // ends. The cursor is put back because new text moves it to the end.
        if (at != box->currentIndex() || box->currentText() != text) {
            const int cursor = box->lineEdit() ? box->lineEdit()->cursorPosition() : 0;
            box->setCurrentIndex(at);
            if (box->lineEdit())
                box->lineEdit()->setCursorPosition(cursor);
        }
    };
    box->setCurrentText(colour.name());
    select(colour.name());
    // Connected only after the first colour is in, since m_colourProblem does not exist yet while
    // the boxes are being built. The label is refreshed only once it is showing, so a colour still
    // being typed for the first time draws no complaint.
    connect(box, &QComboBox::editTextChanged, this, [this, select](const QString &text) {
        select(text);
        if (m_colourProblem->isVisible())
            showColourProblem();
    });
    return box;
}

void OptionsDialog::addWordsGroup(QLayout *layout, const Options &options)
{
    auto *group = new QGroupBox(QStringLiteral("Words"));
    auto *form = new QFormLayout(group);

    m_content = choiceBox(u"FlashContent", int(options.content));
    form->addRow(QStringLiteral("&Flash:"), m_content);

    const PhraseStyle &style = options.phraseStyle;
    m_font = new QComboBox;
    m_font->addItem(QStringLiteral("The desktop's sans-serif"), QString());
    for (const QString &family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family))
            m_font->addItem(family, family);
    // A family set by hand that this desktop lacks stays chosen.
    if (m_font->findData(style.family) < 0)
        m_font->addItem(style.family, style.family);
    // The step before made sure the family has an item, so this search finds one.
    m_font->setCurrentIndex(m_font->findData(style.family));
    form->addRow(QStringLiteral("Phrase fon&t:"), m_font);

    auto *sizeRow = new QHBoxLayout;
    m_size = new QSpinBox;
    m_size->setRange(kLeastPhrasePoints, kMostPhrasePoints);
    m_size->setSuffix(QStringLiteral(" pt"));
    m_size->setValue(style.pointSize);
    m_bold = new QCheckBox(QStringLiteral("&Bold"));
    m_bold->setChecked(style.bold);
    sizeRow->addWidget(m_size);
    sizeRow->addWidget(m_bold);
    sizeRow->addStretch(1);
    auto *sizeLabel = new QLabel(QStringLiteral("Phrase si&ze:"));
    sizeLabel->setBuddy(m_size);
    form->addRow(sizeLabel, sizeRow);

    auto *colours = new QHBoxLayout;
    m_fill = colourChoice(style.fill);
    m_outline = colourChoice(style.outline);
    colours->addWidget(m_fill);
    colours->addWidget(new QLabel(QStringLiteral("outlined in")));
    colours->addWidget(m_outline);
    colours->addStretch(1);
    auto *colourLabel = new QLabel(QStringLiteral("P&hrase colour:"));
    colourLabel->setBuddy(m_fill);
    form->addRow(colourLabel, colours);
    m_colourProblem = new QLabel(QStringLiteral("Type a colour as #ffffff."));
    m_colourProblem->hide();
    form->addRow(QString(), m_colourProblem);

    layout->addWidget(group);
}

// Returns true when both colours are complete. Otherwise it shows the label shared by both boxes
// and focuses the wrong one, the fill first if both are wrong.
bool OptionsDialog::showColourProblem()
{
    QComboBox *wrong = !typedColour(m_fill).isValid()      ? m_fill
                       : !typedColour(m_outline).isValid() ? m_outline
                                                           : nullptr;
    m_colourProblem->setVisible(wrong != nullptr);
    if (wrong)
        wrong->setFocus();
    return !wrong;
}

// The reverse of how the boxes were ticked: Monday and Wednesday give 1 + 4 = 5, and 0 means no
// day at all.
int OptionsDialog::chosenDays() const
{
    int days = 0;
    for (int i = 0; i < m_days.size(); ++i)
        if (m_days[i]->isChecked())
            days |= 1 << i;
    return days;
}

bool OptionsDialog::startAtLogin() const
{
    return m_startAtLogin->isChecked();
}

QString OptionsDialog::typedKey() const
{
    // One key combination: the edit takes up to four, the first is the pause key.
    const QKeySequence typed = m_pauseKey->keySequence();
    // An empty sequence has no first element to read, hence the test. "Ctrl+A, Ctrl+B" comes back
    // as "Ctrl+A".
    return typed.isEmpty() ? QString() : QKeySequence(typed[0]).toString(QKeySequence::PortableText);
}

// Returns true when the key is acceptable, which pauseKeyProblem reports with an empty text; that
// also hides the label.
bool OptionsDialog::showKeyProblem()
{
    const QString problem = pauseKeyProblem(typedKey());
    m_keyProblem->setText(problem);
    m_keyProblem->setVisible(!problem.isEmpty());
    return problem.isEmpty();
}

// Stops at the first problem, leaves the dialog open and moves the focus to the field concerned;
// showColourProblem does the focusing for the colours itself.
void OptionsDialog::accept()
{
    if (!showKeyProblem()) {
        m_pauseKey->setFocus();
        return;
    }
    if (chosenDays() == 0) {
        m_daysProblem->show();
        m_days.first()->setFocus();
        return;
    }
    if (!showColourProblem())
        return;
    QDialog::accept();
}

bool OptionsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the keypad carries the keypad modifier, which is masked out so that it counts
        // as plain. With Ctrl, Alt or Shift held, these keys go on to the field and can be part of
        // a pause key.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape)) {
            // A shortcut override comes ahead of the key press. It is only claimed here, so that
            // the key is not used as a shortcut, and the press that follows acts, which keeps
            // accept or reject from running twice.
            if (event->type() == QEvent::KeyPress) {
                if (key->key() == Qt::Key_Escape)
                    reject();
                else
                    accept();
            }
            event->accept();
            // Stops the event here, or the field would record Enter or Escape as the pause key.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

Options OptionsDialog::options() const
{
    // Every field not overwritten below keeps the value the dialog was opened with.
    Options o = m_original;
    o.pauseOnFullScreen = m_pauseOnFullScreen->isChecked();
    o.idleMinutes = m_idleMinutes->value();
    o.pauseKey = typedKey();
    // A choice the list does not offer, set in the file by hand, stays as it was.
    if (m_monitors->currentIndex() >= 0)
        o.monitors = MonitorMode(m_monitors->currentData().toInt());
    o.placement = PlacementMode(m_placement->currentData().toInt());
    o.periodVariation = m_variation->value();
    o.activeHours.days = chosenDays();
    // Unchecked, the times are not kept: the file says nothing of hours.
    o.activeHours.from = m_onlyBetween->isChecked() ? m_from->time() : QTime();
    o.activeHours.to = m_onlyBetween->isChecked() ? m_to->time() : QTime();
    o.content = FlashContent(m_content->currentData().toInt());
    o.phraseStyle.family = m_font->currentData().toString();
    o.phraseStyle.pointSize = m_size->value();
    o.phraseStyle.bold = m_bold->isChecked();
    // accept lets no unfinished colour through, but this can also be called while one is being
    // typed; the original colour then stands.
    if (const QColor fill = typedColour(m_fill); fill.isValid())
        o.phraseStyle.fill = fill;
    if (const QColor outline = typedColour(m_outline); outline.isValid())
        o.phraseStyle.outline = outline;
    return o;
}

} // namespace vantrel
