#pragma once

#include "EasyOverlayWindow.h"
#include "core/Paths.h"

#include <QSet>
#include <functional>

class QRandomGenerator;

namespace vantrel {

class FlashList;
class Prompter;

// The overlay the pictures are flashed on. Its paint handler does the visible part of a flash: choose
// the picture, open it, place the window on its rectangle, compose it with the darkness and draw it.
class MyOverlay : public EasyOverlayWindow
{
    Q_OBJECT
public:
    struct Links
    {
        AppState &state;
        const FlashList &flashList;
        QRandomGenerator &randomizer;
        Paths paths;
        Prompter &prompter;
        std::function<int()> darkness; // the darkness slider's value now
        // PictureFlashTime to single mode, its countdown already `usedNs` under way
        std::function<void(qint64 usedNs)> startOnscreenTime;
    };

    explicit MyOverlay(Links links, QObject *parent = nullptr);

    // False when the file is missing (the user has been told, once a run for each name, in a message
    // that leaves the keyboard with the program the user works in). Throws when `row` is not in the list.
    bool LoadChosenPicture(int row);

protected:
    void Event_Paint(EasyOverlayWindow *w) override;
    void Event_Flushed() override;

private:
    void compose(EasyOverlayWindow *w);
    // With VANTREL_FLASH_LOG set, each picture put on screen is appended to that file.
    static void logPresented(const QString &name);

    Links m_links;
    bool m_startTimerWhenFlushed = false;
    bool m_presentedThisFlush = false;
    QSet<QString> m_toldDamaged;
};

} // namespace vantrel
