/*
 * Runs the modal dialog that renames or deletes the one picture named by the state's OldImageName.
 * On construction that name is split: the base goes into the read-only field and the extension
 * into the state, and each action joins the two again to find the file on disk. Success or a
 * missing file closes the dialog; a refused name, a failed operation or a declined question leaves
 * it open for another try. OldImageName must therefore be set before construction, and
 * EditedImageRow must point at the same picture by the time of a rename.
 */
#include "ChangeImageName.h"

#include "ImageLibrary.h"
#include "PictureFiles.h"
#include "core/AppState.h"
#include "core/Prompter.h"
#include "ui/FitLayout.h"
#include "ui/Widgets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vantrel {

ChangeImageName::ChangeImageName(AppState &state, ImageLibrary &library, Prompter &prompter, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_state(state),
      m_library(library), m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("Change Image Name"));
    setModal(true);

    // The places of the design, at the font it was made for; a larger font grows the dialog.
    auto *fit = new FitLayout(this, QSize(272, 163));
    fit->setSizeConstraint(QLayout::SetFixedSize);
    auto *oldLabel = makeBold(new QLabel(QStringLiteral("&Old Name:")));
    fit->add(oldLabel, {20, 20, 73, 20});
    auto *newLabel = makeBold(new QLabel(QStringLiteral("&New Name:")));
    fit->add(newLabel, {20, 52, 79, 20});
    m_oldName = new QLineEdit;
    fit->add(m_oldName, {105, 19, 147, 22}, FitLayout::FixedWidth);
    // Both actions rebuild the file name from this field's text, so an edit here would make them
    // act on a different file.
    m_oldName->setReadOnly(true);
    oldLabel->setBuddy(m_oldName);
    m_newName = new QLineEdit;
    fit->add(m_newName, {105, 50, 147, 22}, FitLayout::FixedWidth);
    newLabel->setBuddy(m_newName);
    m_myChangeName = makeBold(new QPushButton(QStringLiteral("&Change Name")));
    fit->add(m_myChangeName, {20, 93, 110, 20});
    m_myCancel = makeBold(new QPushButton(QStringLiteral("Cancel")));
    fit->add(m_myCancel, {142, 93, 110, 20});
    m_deleteFile = makeBold(new QPushButton(QStringLiteral("&Delete File")));
    fit->add(m_deleteFile, {81, 125, 110, 20});
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter would press
    // whichever has the focus. With that off, Enter goes to the button chosen by setDefault, even
    // when Delete File has the focus.
    for (QPushButton *b : {m_myChangeName, m_myCancel, m_deleteFile})
        b->setAutoDefault(false);
    m_myCancel->setDefault(true);

    setTabOrder(m_myChangeName, m_myCancel);
    setTabOrder(m_myCancel, m_oldName);
    setTabOrder(m_oldName, m_newName);
    setTabOrder(m_newName, m_deleteFile);

    connect(m_newName, &QLineEdit::textChanged, this, &ChangeImageName::NewName_TextChange);
    connect(m_myChangeName, &QPushButton::clicked, this, &ChangeImageName::MyChangeName_Action);
    connect(m_myCancel, &QPushButton::clicked, this, &ChangeImageName::MyCancel_Action);
    connect(m_deleteFile, &QPushButton::clicked, this, &ChangeImageName::DeleteFile_Action);
    // Comes last because it fills fields created above.
    Event_Open();
}

QString ChangeImageName::folder() const
{
    return m_library.paths().picturesFolder();
}

void ChangeImageName::Event_Open()
{
    // The parts are later joined with nothing in between, so the extension has to carry its own
    // dot: "sunset" and ".jpg" give "sunset.jpg".
    const PictureFiles::SplitName name = PictureFiles::split(m_state.OldImageName);
    m_oldName->setText(name.base);
    m_state.OldImageExtension = name.extension;
    m_newName->setFocus();
}

void ChangeImageName::NewName_TextChange()
{
    // Enter cancels while the field is empty and renames once it holds anything, even a single
    // space; whether the name is usable is checked only when the rename is asked for.
    const bool typed = !m_newName->text().isEmpty();
    m_myCancel->setDefault(!typed);
    m_myChangeName->setDefault(typed);
    update();
}

void ChangeImageName::MyCancel_Action()
{
    reject();
}

void ChangeImageName::MyChangeName_Action()
{
    const QString oldFile = m_oldName->text() + m_state.OldImageExtension;
    bool madeDistinct = false;
    const QString newFile = PictureFiles::newFileName(m_oldName->text(), m_newName->text(),
                                                      m_state.OldImageExtension, &madeDistinct);
    const QString problem = PictureFiles::problemWithNewName(m_newName->text(), newFile);
    if (!problem.isEmpty()) {
        // Both values go into one arg() call, which fills the places in a single pass; chained
        // calls would also replace a "%2" inside a file name.
        m_prompter.message(
            QStringLiteral("The name \"%1\" cannot be used. %2 The picture keeps its old name.")
                .arg(newFile, problem),
            Prompter::Icon::Caution, this);
        return;
    }
    if (madeDistinct)
        m_prompter.message(
            QStringLiteral("Because new name is so similar to old name, a space has been added."),
            Prompter::Icon::Note, this);

    QString error;
    switch (PictureFiles::rename(folder(), oldFile, newFile, &error)) {
    case PictureFiles::RenameResult::Renamed:
        // The row is changed only after the file on disk has its new name, and before renamed() is
        // emitted, so slots called directly find the list already updated.
        m_library.wordwell().setName(m_state.EditedImageRow, newFile);
        emit renamed(newFile);
        break;
    // Nothing was renamed, so the row stays as it is and no signal is sent, but the dialog still
    // closes.
    case PictureFiles::RenameResult::SourceMissing:
        break;
    case PictureFiles::RenameResult::TargetExists:
        m_prompter.message(
            QStringLiteral("There is already a file named %1 in the QivPictures folder. The picture "
                           "keeps its old name.")
                .arg(newFile),
            Prompter::Icon::Caution, this);
        return;
    case PictureFiles::RenameResult::Refused:
    case PictureFiles::RenameResult::Failed:
        m_prompter.message(
            QStringLiteral("%1 could not be renamed to %2: %3 The picture keeps its old name.")
                .arg(oldFile, newFile,
                     error.isEmpty() ? QStringLiteral("the name cannot be used.") : error + QLatin1Char('.')),
            Prompter::Icon::Caution, this);
        return;
    }
    accept();
}

void ChangeImageName::DeleteFile_Action()
{
    const QString file = m_oldName->text() + m_state.OldImageExtension;
    const QString path = QDir(folder()).filePath(file);
    const QFileInfo info(path);
    // exists() follows symbolic links and is false for one whose target is gone; the second test
    // lets such a link be deleted too.
    if (PictureFiles::problemWith(file).isEmpty() && (info.exists() || info.isSymLink())) {
        // To the desktop's trash, so that a slip can be undone from the file manager; erased only where
        // there is no trash, and the question says which.
        const bool toTrash = PictureFiles::trashCanTake(path);
        const QString question =
            toTrash
                ? QStringLiteral("Are you sure that you want to move image file %1 to the trash?").arg(file)
                : QStringLiteral("Are you sure that you want to delete image file ") + file +
                      QStringLiteral("?");
        if (!m_prompter.confirm(question, this))
            return;
        // Without a trash this stays false and the file is removed at once, as the first question
        // already spoke of deleting. A second question comes only when a move to the trash was
        // tried and failed.
        bool gone = toTrash && PictureFiles::moveToTrash(path);
        if (toTrash && !gone &&
            !m_prompter.confirm(
                QStringLiteral("%1 could not be moved to the trash. Delete it for good?").arg(file), this))
            return;
        if (!gone && !QFile::remove(path)) {
            m_prompter.message(QStringLiteral("%1 could not be deleted.").arg(file), Prompter::Icon::Caution,
                               this);
            return;
        }
    } else {
        m_prompter.message(QStringLiteral("There is no file named ") + file +
                               QStringLiteral(" in the QivPictures folder!"),
                           Prompter::Icon::Caution, this);
    }
    // Also reached when no file was found, so the picture's entry can go as well. Slots connected
    // directly run before the library resynchronises.
    emit deleted(file);
    m_library.resynchronise();
    accept();
}

} // namespace vantrel
