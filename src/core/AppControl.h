#pragma once

namespace vantrel {

// What the windows ask of the running application without knowing the windows that do it.
class AppControl
{
public:
    virtual ~AppControl() = default;

    // What holds the flashes back. PictureFlashTimer repeats only while nothing does, so closing one
    // window that pauses flashing does not resume it while another is still open.
    enum class Pause : unsigned
    {
        PictureList = 1,
        Help = 2,
        User = 4, // Pause Flashing, from the menu, the tray or the pause key
    };

    virtual void resumeFlashing(Pause reason) = 0;
    virtual void pauseFlashing(Pause reason) = 0;

    // Closes the control panel, which runs the quit sequence.
    virtual void closeControlPanel() = 0;

    // Ends the application at once, without the quit sequence, with `status` (1: it could not work).
    virtual void quitApplication(int status = 0) = 0;
};

} // namespace vantrel
