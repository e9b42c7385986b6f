#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace vantrel {

struct AppState;
class ImageLibrary;
class Prompter;

// The modal dialog that gives a picture file a new name or deletes it.
class ChangeImageName : public QDialog
{
    Q_OBJECT
public:
    ChangeImageName(AppState &state, ImageLibrary &library, Prompter &prompter, QWidget *parent = nullptr);

    QLineEdit *OldName() const { return m_oldName; }
    QLineEdit *NewName() const { return m_newName; }
    QPushButton *MyChangeName() const { return m_myChangeName; }
    QPushButton *MyCancel() const { return m_myCancel; }
    QPushButton *DeleteFile() const { return m_deleteFile; }

    void MyChangeName_Action();
    void MyCancel_Action();
    void DeleteFile_Action();

signals:
    // The edited row's picture now has this file name.
    void renamed(const QString &fileName);
    // The edited row's picture file was deleted, or was already gone.
    void deleted(const QString &fileName);

private:
    void Event_Open();
    void NewName_TextChange();
    QString folder() const;

    AppState &m_state;
    ImageLibrary &m_library;
    Prompter &m_prompter;
    QLineEdit *m_oldName = nullptr;
    QLineEdit *m_newName = nullptr;
    QPushButton *m_myChangeName = nullptr;
    QPushButton *m_myCancel = nullptr;
    QPushButton *m_deleteFile = nullptr;
};

} // namespace vantrel
