// Work on many animals at once from the lists' context menus: the animal list narrowed to
// one farm, the selected animals moved to another farm or deleted, and the rows shown
// printed; the farm list opens the animal list narrowed to its current farm.
#pragma once

#include <QString>

class QAction;
class TFrmAnimal;
class TFrmFazenda;

namespace herd {

struct AnimalActions {
    QAction* soEstaFazenda;       // "Mostrar só esta fazenda": narrows to the current row's farm, or shows all again
    QAction* transferir;          // "Transferir para outra fazenda…": the selected animals
    QAction* excluirSelecionados; // "Excluir selecionados"
    QAction* imprimirLista;       // "Imprimir lista…": the rows as shown
};

// Adds the actions to the animal list's context menu and their keys to the window.
AnimalActions addAnimalActions(TFrmAnimal& w);

struct FarmActions {
    QAction* verAnimais;      // "Ver animais desta fazenda"
    QAction* imprimirLista;   // "Imprimir lista…"
};

FarmActions addFarmActions(TFrmFazenda& w);

// The animal list narrowed to the rows of farm `farm` (named `name` in the count).
void narrowToFarm(TFrmAnimal& w, int farm, const QString& name);

} // namespace herd
