#pragma once

#include "core/ModeTimer.h"

#include <QMainWindow>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListView;
class QRadioButton;
class QSlider;

namespace vantrel {

struct AppState;
class FlashList;
class MenuBar;
class MenuCommands;

// The control panel: the three sliders, the order and size options, and the flash timers.
class Window1 : public QMainWindow
{
    Q_OBJECT
public:
    // `menuBar`, when given, is installed before the settings are applied; the window takes it.
    Window1(AppState &state, FlashList &flashList, MenuBar *menuBar = nullptr, QWidget *parent = nullptr);

    // Registers the control panel's own menu commands.
    void AddMenuHandlers(MenuCommands &commands);
    void _HelpShow_Action();
    void _CheckforUpdateCheckNow_Action();
    void _MessagesShow_Action();

    QSlider *Slider1() const { return m_slider1; }
    QSlider *Slider2() const { return m_slider2; }
    QSlider *Slider3() const { return m_slider3; }
    QLabel *Time() const { return m_time; }
    QLabel *Time1() const { return m_time1; }
    QLabel *DarkPercent() const { return m_darkPercent; }
    QListView *Images() const { return m_images; }
    QCheckBox *AutoMin() const { return m_autoMin; }
    QRadioButton *ListOrderButton() const { return m_listOrderButton; }
    QRadioButton *RandomButton() const { return m_randomButton; }
    QCheckBox *MyFillScreen() const { return m_myFillScreen; }
    ModeTimer *PictureFlashTimer() { return &m_pictureFlashTimer; }
    ModeTimer *PictureFlashTime() { return &m_pictureFlashTime; }
    ModeTimer *MinimizeTimer() { return &m_minimizeTimer; }

    // The window's position as the settings keep it: the top-left corner of its content.
    QPoint contentPosition() const { return geometry().topLeft(); }

    void Event_Open();

signals:
    // The user closed the control panel: the application's quit sequence runs.
    void Event_Close();
    // A flash is due, and its on-screen time is over.
    void flashDue();
    void flashOver();
    // Menu commands that open other windows; the flash timer is already off for the first and last.
    void helpRequested();
    void checkNowRequested();
    void imagesRequested();
    // The phrases' window: flashing goes on meanwhile.
    void wordsRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void createControls();
    void Slider1_ValueChanged();
    void Slider2_ValueChanged();
    void Slider3_ValueChanged();
    void PictureFlashTimer_Action();
    void PictureFlashTime_Action();
    void ListOrderButton_Action();
    void RandomButton_Action();
    void MinimizeTimer_Action();
    void MyFillScreen_Action();
    void Event_Moved();
    void Event_EnableMenuItems();
    void showDarkness();
    void moveContentTo(int left, int top);

    AppState &m_state;
    FlashList &m_flashList;
    MenuBar *m_menuBar = nullptr;
    // Precise: the flashes keep to a grid a period apart; a coarse timer drifts by milliseconds a flash.
    ModeTimer m_pictureFlashTimer{35000, this, Qt::PreciseTimer};
    ModeTimer m_pictureFlashTime{35, this, Qt::PreciseTimer};
    ModeTimer m_minimizeTimer{1, this};
    int m_minimizeWaits = 0;

    QSlider *m_slider1 = nullptr;
    QSlider *m_slider2 = nullptr;
    QSlider *m_slider3 = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_time1 = nullptr;
    QLabel *m_darkPercent = nullptr;
    QListView *m_images = nullptr;
    QCheckBox *m_autoMin = nullptr;
    QGroupBox *m_groupBox1 = nullptr;
    QRadioButton *m_listOrderButton = nullptr;
    QRadioButton *m_randomButton = nullptr;
    QCheckBox *m_myFillScreen = nullptr;
};

} // namespace vantrel
