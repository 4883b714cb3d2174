/*
 * Turns an errno value passed by the caller into a fixed Spanish phrase through one switch, where
 * codes that mean the same to the user share a phrase.
 */
#include "platform/errtext.h"

#include <cerrno>

namespace platform {

std::string ErrorText(int error) {
  switch (error) {
    case ENOSPC: return "el disco está lleno";
    case EDQUOT: return "se ha agotado la cuota de disco";
    case EFBIG: return "el archivo supera el tamaño permitido";
    case EACCES:
    case EPERM: return "permiso denegado";
    case EROFS: return "el disco es de solo lectura";
    case EIO: return "error de lectura o escritura en el disco";
    case EMFILE:
    case ENFILE: return "hay demasiados archivos abiertos";
    case ENOENT: return "no existe";
    case EISDIR: return "es un directorio";
    // OpenPlainFile sets EINVAL for what is neither a regular file nor a directory, such as a
    // FIFO.
    case EINVAL: return "no es un archivo normal";
    case ENOTDIR: return "una parte del nombre no es un directorio";
    case ELOOP: return "es un enlace simbólico";
    case ENAMETOOLONG: return "el nombre es demasiado largo";
    case ESTALE: return "lo ha sustituido otro archivo";
    case ENOMEM: return "falta memoria";
    // The number keeps an unlisted error identifiable: 9 gives "error 9".
    default: return "error " + std::to_string(error);
  }
}

}  // namespace platform
