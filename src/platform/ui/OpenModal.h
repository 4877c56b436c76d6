// The one way a window is opened on demand: create it with no owner, keep it in its global
// reference while it is shown modally, then clear the reference and delete the window,
// also when an error leaves. Creation happens before the protected part, so a window that
// fails to build leaves the reference as it was.
#pragma once

#include <QDialog>
#include <functional>

namespace ui {

// Opens a window of class W in `global`: `prepare` runs before the modal loop and `finish`
// after it, with the modal result, both inside the protected part, while the window still
// exists. Answers the modal result.
template <class W>
int openModal(W*& global, const std::function<void(W&)>& prepare = {},
              const std::function<void(W&, int)>& finish = {})
{
    global = new W();
    struct Cleanup {
        W*& ref;
        ~Cleanup()
        {
            W* w = ref;
            ref = nullptr;
            delete w;
        }
    } cleanup{global};
    if (prepare)
        prepare(*global);
    const int result = global->exec();
    if (finish)
        finish(*global, result);
    return result;
}

} // namespace ui
