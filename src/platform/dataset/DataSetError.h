// Errors raised by the dataset layer (wrong state, missing value, bad conversion).
#pragma once

#include <QString>
#include <stdexcept>

namespace ds {

class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

} // namespace ds
