// A value bound to a statement parameter: null, a whole number or a text.
#pragma once

#include <QString>
#include <variant>

namespace db {

using Value = std::variant<std::monostate, qint64, QString>;

} // namespace db
