// The start-up error box's text: one sentence in Portuguese that names the database, says
// what failed and what the operator can do, then the engine's own text under it.
#pragma once

#include <QString>
#include <exception>

#include "db/Connection.h"

QString startupErrorText(const db::ConnectParams& params, const std::exception& e);
