#pragma once

#include "ImageLibrary.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTableView;

namespace vantrel {

class AppControl;
class FlashList;
class Prompter;

// The image maintenance window: the picture list, its counters and the hidden folder list. Start-up
// also uses it, never on screen, to bring the list in step with the pictures folder.
class Maintenance : public QWidget
{
    Q_OBJECT
public:
    Maintenance(const Paths &paths, FlashList &flashList, Prompter &prompter, AppControl &control,
                QWidget *parent = nullptr);

    ImageLibrary &library() { return m_library; }

    QTableView *Wordwell() const { return m_wordwell; }
    QListView *MyImages() const { return m_myImages; }
    QLabel *CheckedImages() const { return m_checkedImages; }
    QLabel *TotalImages() const { return m_totalImages; }
    QLabel *NumCategories() const { return m_numCategories; }

    void Event_Open();
    void Event_Close();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createControls();
    void showCounts();

    Prompter &m_prompter;
    AppControl &m_control;
    ImageLibrary m_library;
    bool m_closed = false;

    QTableView *m_wordwell = nullptr;
    QListView *m_myImages = nullptr;
    QLabel *m_checkedImages = nullptr;
    QLabel *m_totalImages = nullptr;
    QLabel *m_numCategories = nullptr;
    QFrame *m_line1 = nullptr;
    QList<QPair<QWidget *, int>> m_bottomAnchored; // widget and its top at the least height
};

} // namespace vantrel
