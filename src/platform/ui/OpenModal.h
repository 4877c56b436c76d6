// The one way a window is opened on demand: create it with no owner, keep it in its global
// reference while it is used (shown modally, or run without being shown), then clear the
// reference and delete the window, also when an error leaves. Creation happens before the
// protected part, so a window that fails to build leaves the reference as it was.
#pragma once

#include <QDialog>
#include <functional>

namespace ui {

// Creates a W in `global` and answers what `use` answers; afterwards the reference is
// nothing and the window is gone, the reference cleared first.
template <class W, class Use>
decltype(auto) holdWindow(W*& global, Use&& use)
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
    return use(*global);
}

// Shows a window of class W modally, held in `global`: `prepare` runs before the modal loop
// and `finish` after it, with the modal result, while the window still exists. Answers the
// modal result.
template <class W>
int openModal(W*& global, const std::function<void(W&)>& prepare = {},
              const std::function<void(W&, int)>& finish = {})
{
    return holdWindow(global, [&](W& w) {
        if (prepare)
            prepare(w);
        const int result = w.exec();
        if (finish)
            finish(w, result);
        return result;
    });
}

} // namespace ui
