#include "OptionsDialog.h"

#include "core/KeyNames.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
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

    auto *note = new QLabel(QStringLiteral("Vantrel never flashes while the screen is locked or the screen "
                                           "saver runs."));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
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
    return o;
}

} // namespace vantrel
