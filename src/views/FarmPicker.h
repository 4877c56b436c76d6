// The farm picker: the farm registry shown in picker mode, whose chosen farm's key (which
// sets off the target's farm lookup) and then name are written into a target row. The
// animal registry's two buttons differ only in the pair of fields they pass. The list opens on
// the target's farm (the first farm when it has none), with the keyboard in the list.
#pragma once

namespace ds { class Field; }

// Writes nothing unless the operator confirms a farm ("Selecionar" or a double-click).
// FrmFazenda refers to nothing afterwards, however the flow ends.
void SelecionarFazenda(ds::Field& AFazenda, ds::Field& ANome);
