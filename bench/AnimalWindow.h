// The animal registry over the benchmark database, shown with every animal loaded, for the
// workloads that time its grids; installed as FrmAnimal for its lifetime.
#pragma once

#include <QApplication>

#include "Context.h"
#include "Module.h"
#include "views/ViewAnimal.h"

namespace bench {

struct AnimalWindow {
    explicit AnimalWindow(Context& c) : m(c.params)
    {
        w = new TFrmAnimal();
        FrmAnimal = w;
        w->resize(919, 543);
        w->show();
        w->FormShow(w);
        m.dm.cdsAnimal->FetchAll();
        QApplication::processEvents();
    }
    ~AnimalWindow()
    {
        FrmAnimal = nullptr;
        delete w;
    }
    AnimalWindow(const AnimalWindow&) = delete;
    AnimalWindow& operator=(const AnimalWindow&) = delete;

    Module m;
    TFrmAnimal* w;
};

} // namespace bench
