#include "Window1.h"

#include "core/AppState.h"
#include "core/FlashList.h"
#include "ui/FitLayout.h"
#include "ui/MenuBars.h"
#include "ui/Widgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QRadioButton>
#include <QSlider>
#include <QWindow>
#include <algorithm>

namespace vantrel {

namespace {

constexpr int kContentWidth = 345;
constexpr int kContentHeight = 332;

// A caption is centred over its slider; the other labels are its scale.
QLabel *label(FitLayout *layout, const QRect &geometry, const QString &text, bool bold = false)
{
    auto *l = new QLabel(text);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (bold)
        makeBold(l);
    layout->add(l, geometry, bold ? FitLayout::Centred : FitLayout::OnScale);
    return l;
}

QSlider *slider(FitLayout *layout, const QRect &geometry, int minimum, int value, int maximum, int pageStep)
{
    auto *s = new QSlider(Qt::Horizontal);
    s->setRange(minimum, maximum);
    s->setValue(value);
    s->setSingleStep(1);
    s->setPageStep(pageStep);
    s->setTracking(true);
    s->setTickPosition(QSlider::NoTicks);
    layout->add(s, geometry, FitLayout::FixedSize | FitLayout::Spread);
    return s;
}

} // namespace

// CustomizeWindowHint drops the default title bar buttons, so just the hints listed apply.
// Maximize is left out, in keeping with the fixed size. The menu bar may be null, which is why its
// uses are guarded.
Window1::Window1(AppState &state, FlashList &flashList, MenuBar *menuBar, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      m_state(state), m_flashList(flashList), m_menuBar(menuBar)
{
    if (m_menuBar) {
        setMenuBar(m_menuBar);
        // The search is recursive, so submenus are connected too. It runs once: a menu added to
        // the bar later would not trigger Event_EnableMenuItems.
        const QList<QMenu *> menus = m_menuBar->findChildren<QMenu *>();
        for (QMenu *m : menus)
            connect(m, &QMenu::aboutToShow, this, &Window1::Event_EnableMenuItems);
    }
    setWindowTitle(QStringLiteral("Vantrel"));
    createControls();
    connect(&m_pictureFlashTimer, &ModeTimer::action, this, &Window1::PictureFlashTimer_Action);
    connect(&m_pictureFlashTime, &ModeTimer::action, this, &Window1::PictureFlashTime_Action);
    connect(&m_minimizeTimer, &ModeTimer::action, this, &Window1::MinimizeTimer_Action);
    Event_Open();
}

void Window1::createControls()
{
    // The places of the design, at the font it was made for; a larger font grows the window.
    auto *content = new QWidget(this);
    auto *fit = new FitLayout(content, QSize(kContentWidth, kContentHeight));
    setCentralWidget(content);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    m_autoMin = makeBold(new QCheckBox(QStringLiteral("Auto Minimize Upon Launch")));
    fit->add(m_autoMin, {20, 14, 210, 20});
    m_myFillScreen = makeBold(new QCheckBox(QStringLiteral("Fill Screen")));
    fit->add(m_myFillScreen, {236, 14, 89, 20});
    connect(m_myFillScreen, &QCheckBox::clicked, this, &Window1::MyFillScreen_Action);

    m_groupBox1 = makeBold(new QGroupBox(QString(18, QLatin1Char(' ')) + QStringLiteral("Images Chosen By")));
    fit->add(m_groupBox1, {20, 40, 305, 53}, FitLayout::Spread);
    // The buttons' places are given in window coordinates; the group box holds them.
    m_listOrderButton = makeBold(new QRadioButton(QStringLiteral("List Order"), m_groupBox1));
    fit->add(m_listOrderButton, {34, 65, 100, 20}, FitLayout::Plain, m_groupBox1);
    connect(m_listOrderButton, &QRadioButton::clicked, this, &Window1::ListOrderButton_Action);
    m_randomButton = makeBold(new QRadioButton(QStringLiteral("Random"), m_groupBox1));
    fit->add(m_randomButton, {220, 65, 84, 20}, FitLayout::Plain, m_groupBox1);
    connect(m_randomButton, &QRadioButton::clicked, this, &Window1::RandomButton_Action);

    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    fit->add(separator, {20, 103, 305, 7}, FitLayout::FixedSize | FitLayout::Spread);

    label(fit, {83, 115, 119, 20}, QStringLiteral("On-Screen Time"), true);
    m_time = label(fit, {204, 115, 60, 20}, QStringLiteral("25 ms"), true);
    label(fit, {14, 135, 40, 20}, QStringLiteral("1 ms"));
    label(fit, {147, 135, 40, 20}, QStringLiteral("25 ms"));
    label(fit, {285, 135, 40, 20}, QStringLiteral("50 ms"));
    m_slider1 = slider(fit, {24, 158, 291, 16}, 1, 25, 50, 5);
    connect(m_slider1, &QSlider::valueChanged, this, &Window1::Slider1_ValueChanged);

    label(fit, {47, 184, 184, 20}, QStringLiteral("Period Between Flashes"), true);
    m_time1 = label(fit, {228, 184, 60, 20}, QStringLiteral("10 sec"), true);
    label(fit, {7, 204, 50, 20}, QStringLiteral("5 sec"));
    label(fit, {83, 204, 50, 20}, QStringLiteral("20 sec"));
    label(fit, {182, 204, 50, 20}, QStringLiteral("40 sec"));
    label(fit, {277, 204, 50, 20}, QStringLiteral("60 sec"));
    m_slider2 = slider(fit, {21, 227, 291, 16}, 5000, 20000, 60000, 20);
    connect(m_slider2, &QSlider::valueChanged, this, &Window1::Slider2_ValueChanged);

    label(fit, {101, 253, 75, 20}, QStringLiteral("Darkness"), true);
    m_darkPercent = label(fit, {186, 253, 46, 20}, QStringLiteral("100%"), true);
    label(fit, {7, 273, 50, 20}, QStringLiteral("Lighter"));
    label(fit, {277, 273, 50, 20}, QStringLiteral("Darker"));
    m_slider3 = slider(fit, {21, 296, 291, 16}, 0, 255, 255, 20);
    connect(m_slider3, &QSlider::valueChanged, this, &Window1::Slider3_ValueChanged);

    // Its left edge lies beyond the window's width: it holds the flash list but is never seen, nor
    // reached with Tab.
    m_images = new QListView(content);
    m_images->setGeometry(369, 34, 208, 241);
    m_images->setModel(&m_flashList);
    m_images->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_images->setFocusPolicy(Qt::NoFocus);
    m_images->hide();

    // Wide enough for every menu's title, which would otherwise go into the menu bar's overflow. Right
    // to left, the bar's hint counts from the width it happens to have rather than from its titles:
    // it is measured left to right.
    if (m_menuBar) {
        m_menuBar->setLayoutDirection(Qt::LeftToRight);
        content->setMinimumWidth(m_menuBar->sizeHint().width());
        m_menuBar->unsetLayoutDirection();
    }
    // Sized now, as a window of fixed places was, not only once shown.
    layout()->activate();
    fit->activate();
}

void Window1::Event_Open()
{
    moveContentTo(m_state.Window1Left, m_state.Window1Top);

    m_slider1->setValue(m_state.OnscreenTime);
    m_slider2->setValue(m_state.PeriodBetweenFlashes);
    m_slider3->setValue(m_state.Darkness);
    // A value the slider could not hold is saved as the slider shows it.
    m_state.OnscreenTime = m_slider1->value();
    m_state.PeriodBetweenFlashes = m_slider2->value();
    // The slots alone would not correct every value. A saved darkness of 300 is cut to 255, which
    // the slider already holds, so no valueChanged comes and the state would keep 300.
    m_state.Darkness = m_slider3->value();

    // Set directly for the same reason: a saved 25 ms or 20000 ms equals the slider's starting
    // value and emits nothing. The captions below are written out for that reason too.
    m_pictureFlashTime.setPeriod(m_slider1->value());
    m_pictureFlashTimer.setPeriod(m_slider2->value());

    showDarkness();
    m_time->setText(QStringLiteral("%1 ms").arg(m_slider1->value()));
    m_time1->setText(QStringLiteral("%1 sec").arg(m_slider2->value() / 1000));

    if (m_state.randomOrder())
        m_randomButton->setChecked(true);
    else
        m_listOrderButton->setChecked(true);

    if (m_state.autoMinimize()) {
        m_autoMin->setChecked(true);
        // Only armed here, since the window is still being constructed; MinimizeTimer_Action does
        // the minimizing once the window is mapped.
        m_minimizeTimer.setMode(ModeTimer::Mode::Single);
    }

    m_myFillScreen->setChecked(m_state.FillScreen);

    // Only the top and left are bounded: a window restored off the right or bottom stays there.
    const QPoint at = contentPosition();
    // A position of (-30, 40) becomes (10, 70), while (3000, 500) is left alone.
    moveContentTo(std::max(at.x(), 10), std::max(at.y(), 70));
}

void Window1::moveContentTo(int left, int top)
{
    // setGeometry places the area inside the frame, whereas move() would count the frame as well.
    setGeometry(QRect(QPoint(left, top), geometry().size()));
}

// Darkness and mask level run in opposite directions: slider 255 gives mask 0 and 100 %, slider 51
// gives mask 204 and 20 %, slider 0 gives mask 255 and 0 %.
void Window1::showDarkness()
{
    m_state.CurrentDarkness = m_slider3->value();
    m_state.MaskLevel = 255.0 - m_state.CurrentDarkness;
    m_state.DarknessPercent = m_state.CurrentDarkness * 100 / 255;
    m_darkPercent->setText(QString::number(m_state.DarknessPercent) + QStringLiteral(" %"));
}

void Window1::Slider1_ValueChanged()
{
    m_state.OnscreenTime = m_slider1->value();
    m_time->setText(QStringLiteral("%1 ms").arg(m_state.OnscreenTime));
    m_pictureFlashTime.setPeriod(m_slider1->value());
}

void Window1::Slider2_ValueChanged()
{
    // The division drops the remainder: 12999 ms reads "12 sec", while the state and the timer
    // keep the full value.
    m_time1->setText(QStringLiteral("%1 sec").arg(m_slider2->value() / 1000));
    m_state.PeriodBetweenFlashes = m_slider2->value();
    m_pictureFlashTimer.setPeriod(m_slider2->value());
}

void Window1::Slider3_ValueChanged()
{
    // This slot was connected before FlashScheduler's, and Qt calls slots in that order, so the
    // state is up to date when the scheduler has the next picture made again.
    m_state.Darkness = m_slider3->value();
    showDarkness();
}

void Window1::PictureFlashTimer_Action()
{
    emit flashDue();
}

void Window1::PictureFlashTime_Action()
{
    emit flashOver();
}

void Window1::ListOrderButton_Action()
{
    m_state.MyMode = QStringLiteral("ListOrder");
}

void Window1::RandomButton_Action()
{
    m_state.MyMode = QStringLiteral("Random");
}

void Window1::MinimizeTimer_Action()
{
    // A window the window manager has not mapped yet cannot be iconified: asked too early (start-up
    // may not even have shown it yet), the request is lost while Qt already counts the window as
    // minimised. Wait for the map, for two seconds at most.
    constexpr int kMostWaits = 2000;
    const QWindow *native = windowHandle();
    const bool mapped = native && isVisible() && native->isExposed();
    // The counter rises only while the window is unmapped. Once 2000 waits are used up the test
    // fails and the window is minimized regardless.
    if (!mapped && m_minimizeWaits++ < kMostWaits) {
        // A single shot is spent when it fires, so each further wait has to arm it again.
        m_minimizeTimer.setMode(ModeTimer::Mode::Single);
        return;
    }
    showMinimized();
}

void Window1::MyFillScreen_Action()
{
    m_state.FillScreen = m_myFillScreen->isChecked();
}

void Window1::Event_Moved()
{
    const QPoint at = contentPosition();
    m_state.Window1Top = at.y();
    m_state.Window1Left = at.x();
}

void Window1::AddMenuHandlers(MenuCommands &commands)
{
    commands.registerWindowHandler(this, QStringLiteral("HelpShow"), [this] { _HelpShow_Action(); });
    commands.registerWindowHandler(this, QStringLiteral("CheckforUpdateCheckNow"),
                                   [this] { _CheckforUpdateCheckNow_Action(); });
    commands.registerWindowHandler(this, QStringLiteral("MessagesShow"), [this] { _MessagesShow_Action(); });
    // Unlike the help and images commands, this one leaves the flash timer running.
    commands.registerWindowHandler(this, QStringLiteral("MessagesWords"), [this] { emit wordsRequested(); });
}

void Window1::Event_EnableMenuItems()
{
    // Runs before a menu opens; a missing bar or item is passed over.
    if (m_menuBar)
        if (QAction *print = m_menuBar->item(QStringLiteral("FilePrintHelp")))
            print->setEnabled(true);
}

void Window1::_HelpShow_Action()
{
    // Stopped before the signal, so no new flash falls due while the listeners work. The on-screen
    // timer is left running, so a picture already showing still ends on time. This handler does
    // not restart the period.
    m_pictureFlashTimer.setMode(ModeTimer::Mode::Off);
    emit helpRequested();
}

void Window1::_CheckforUpdateCheckNow_Action()
{
    emit checkNowRequested();
}

void Window1::_MessagesShow_Action()
{
    m_pictureFlashTimer.setMode(ModeTimer::Mode::Off);
    emit imagesRequested();
}

void Window1::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    Event_Moved();
}

void Window1::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Listeners run before Qt hides the window, and they cannot refuse the close, as it is already
    // accepted.
    emit Event_Close();
}

} // namespace vantrel
