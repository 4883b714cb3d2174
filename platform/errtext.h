// Why a file operation failed, as the program tells the user: in Spanish.
#pragma once

#include <string>

namespace platform {

// A short Spanish phrase (UTF-8) for an errno value, to stand after "porque" or in
// brackets: "el disco está lleno", "permiso denegado" …; "error N" for the rare rest.
std::string ErrorText(int error);

}  // namespace platform
