#pragma once

#include "ImageLibrary.h"
#include "Preview.h"
#include "picture/PictureDecoder.h"

#include <QFutureWatcher>
#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;

namespace vantrel {

struct AppState;
class AppControl;
class FlashList;
class Prompter;
class WordwellView;

// A preview decoded on a worker, with where it goes.
struct PreviewResult
{
    PictureDecoder::Decoded decoded;
    PreviewPlacement place;
};

// The image maintenance window: the picture list with its counters, reordering, checking, categories,
// preview, renaming and deleting. Start-up also uses it, never on screen, to bring the list in step
// with the pictures folder.
class Maintenance : public QWidget
{
    Q_OBJECT
public:
    Maintenance(AppState &state, const Paths &paths, FlashList &flashList, Prompter &prompter,
                AppControl &control, QWidget *parent = nullptr);

    ImageLibrary &library() { return m_library; }

    WordwellView *Wordwell() const { return m_wordwell; }
    QListView *MyImages() const { return m_myImages; }
    QLabel *CheckedImages() const { return m_checkedImages; }
    QLabel *TotalImages() const { return m_totalImages; }
    QLabel *NumCategories() const { return m_numCategories; }
    QLabel *ImageName() const { return m_imageName; }
    QLabel *Sample() const { return m_sample; }
    QLineEdit *NewWord() const { return m_newWord; }
    QPushButton *AddWord() const { return m_addWord; }
    QPushButton *DeleteWord() const { return m_deleteWord; }
    QFrame *Line1() const { return m_line1; }
    // The button Return presses, or none.
    QPushButton *defaultButton() const { return m_default; }

    void Event_Open();
    void Event_Close();
    bool Wordwell_CellClick(int row, int column, int x, int y, Qt::KeyboardModifiers modifiers);
    // Space checks or unchecks the selected row whatever its column; Delete does on a picture what
    // Command-click does, and on a category what Delete Category does.
    bool Wordwell_Key(int row, int key);
    void Wordwell_DoubleClick(Qt::KeyboardModifiers modifiers);
    void AddWord_Action();
    void DeleteWord_Action();
    // The preview of a picture row. Its header is read at once: false when it is no picture that can
    // be shown (the user has been told). Its pixels are decoded on a worker thread at the preview's
    // size, so that even a 50-megapixel photo never stops the window, and shown when ready, unless
    // another was asked for meanwhile; `then` runs once it is shown.
    bool showPreview(const QString &name, std::function<void()> then = {});
    // Whether a preview is being made (until it is shown and `then` has run).
    bool previewing() const { return m_previewPending; }
    // The same two actions as Control-click and Command-click, for desktops that take the Super key.
    QMenu *contextMenuFor(int row);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createControls();
    void showCounts();
    void NewWord_TextChange();
    void Wordwell_DragRow();
    void editPicture(int row);
    void editIfStill(int row, const QString &name);
    void makeDefault(QPushButton *button);
    void stopDefault(QPushButton *button);
    void previewReady();

    AppState &m_state;
    Prompter &m_prompter;
    AppControl &m_control;
    ImageLibrary m_library;
    bool m_closed = false;
    struct PreviewJob
    {
        QString name;
        std::function<void()> then;
    } m_previewJob;
    QFutureWatcher<PreviewResult> m_preview;
    bool m_previewPending = false;
    void tellDamaged();

    WordwellView *m_wordwell = nullptr;
    QListView *m_myImages = nullptr;
    QLabel *m_checkedImages = nullptr;
    QLabel *m_totalImages = nullptr;
    QLabel *m_numCategories = nullptr;
    QLabel *m_imageName = nullptr;
    QLabel *m_sample = nullptr;
    QLineEdit *m_newWord = nullptr;
    QPushButton *m_addWord = nullptr;
    QPushButton *m_deleteWord = nullptr;
    QPushButton *m_default = nullptr;
    QFrame *m_line1 = nullptr;
};

} // namespace vantrel
