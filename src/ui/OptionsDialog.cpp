#include "OptionsDialog.h"

#include "core/KeyNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace vantrel {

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
    m_idleMinutes->setRange(0, 24 * 60);
    m_idleMinutes->setSuffix(QStringLiteral(" min"));
    m_idleMinutes->setSpecialValueText(QStringLiteral("Never"));
    m_idleMinutes->setValue(options.idleMinutes);
    form->addRow(QStringLiteral("&Stop flashing when idle for:"), m_idleMinutes);

    auto *keyRow = new QHBoxLayout;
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
    connect(m_pauseKey, &QKeySequenceEdit::keySequenceChanged, this, [this] { showKeyProblem(); });
    m_pauseKey->installEventFilter(this);
    for (QWidget *inner : m_pauseKey->findChildren<QWidget *>())
        inner->installEventFilter(this);

    addFlashGroup(layout, options);

    auto *note = new QLabel(QStringLiteral("Vantrel never flashes while the screen is locked or the screen "
                                           "saver runs."));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void OptionsDialog::addFlashGroup(QLayout *layout, const Options &options)
{
    auto *group = new QGroupBox(QStringLiteral("Where and when"));
    auto *form = new QFormLayout(group);

    m_monitors = new QComboBox;
    m_monitors->addItem(QStringLiteral("The main monitor"), int(MonitorMode::Main));
    m_monitors->addItem(QStringLiteral("The monitor under the pointer"), int(MonitorMode::Pointer));
    m_monitors->addItem(QStringLiteral("The monitor of the active window"), int(MonitorMode::Active));
    m_monitors->addItem(QStringLiteral("Each monitor in turn"), int(MonitorMode::InTurn));
    m_monitors->addItem(QStringLiteral("A monitor at random"), int(MonitorMode::Random));
    m_monitors->setCurrentIndex(m_monitors->findData(int(options.monitors)));
    form->addRow(QStringLiteral("Flash on &which monitor:"), m_monitors);

    m_placement = new QComboBox;
    m_placement->addItem(QStringLiteral("In the middle of the screen"), int(PlacementMode::Centre));
    m_placement->addItem(QStringLiteral("Anywhere it fits, a new place each time"),
                         int(PlacementMode::Random));
    m_placement->setCurrentIndex(m_placement->findData(int(options.placement)));
    form->addRow(QStringLiteral("Pla&ce each flash:"), m_placement);

    m_variation = new QSpinBox;
    m_variation->setRange(0, kMostPeriodVariation);
    m_variation->setPrefix(QStringLiteral("up to ± "));
    m_variation->setSuffix(QStringLiteral(" %"));
    m_variation->setSpecialValueText(QStringLiteral("Not at all"));
    m_variation->setValue(options.periodVariation);
    form->addRow(QStringLiteral("&Vary the time between flashes:"), m_variation);

    // The hours: "only between [from] and [to]", then the weekdays.
    auto *hours = new QHBoxLayout;
    m_onlyBetween = new QCheckBox(QStringLiteral("Flash &only between"));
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
    showHours();
    form->addRow(hours);

    auto *days = new QHBoxLayout;
    const QStringList names{QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                            QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                            QStringLiteral("Sun")};
    for (int i = 0; i < 7; ++i) {
        auto *day = new QCheckBox(names[i]);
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
    return typed.isEmpty() ? QString() : QKeySequence(typed[0]).toString(QKeySequence::PortableText);
}

bool OptionsDialog::showKeyProblem()
{
    const QString problem = pauseKeyProblem(typedKey());
    m_keyProblem->setText(problem);
    m_keyProblem->setVisible(!problem.isEmpty());
    return problem.isEmpty();
}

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
    QDialog::accept();
}

bool OptionsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape)) {
            if (event->type() == QEvent::KeyPress) {
                if (key->key() == Qt::Key_Escape)
                    reject();
                else
                    accept();
            }
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

Options OptionsDialog::options() const
{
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
    return o;
}

} // namespace vantrel
