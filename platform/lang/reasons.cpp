// SPDX-License-Identifier: MIT
#include "platform/lang/reasons.h"

#include <cerrno>
#include <cstring>

#include "platform/lang/language.h"

namespace borvante {

namespace {

// Words errno values by searching a small fixed table for Spanish, or by asking the C library for
// English. ToldReason looks up the program's language and hands it to Reason, which picks the
// source; Told makes the same choice between two finished texts. The error number comes in as an
// argument, since errno itself is not read here.
struct Worded {
  int err;
  const char* text;
};

// Values must differ: the search stops at the first match, so a repeated one would be unreachable.
// EWOULDBLOCK equals EAGAIN on Linux and shares its words.
constexpr Worded kReasons[] = {
    {ENOENT, "no existe el fichero o el directorio"},
    {EACCES, "permiso denegado"},
    {EPERM, "operación no permitida"},
    {ENOSPC, "no queda espacio en el disco"},
    {EDQUOT, "se ha superado la cuota de disco"},
    {EROFS, "el sistema de ficheros es de solo lectura"},
    {EISDIR, "es un directorio"},
    {ENOTDIR, "una parte del camino no es un directorio"},
    {ELOOP, "hay un enlace simbólico que no se puede seguir"},
    {EFBIG, "el fichero es demasiado grande"},
    {EPIPE, "el otro extremo de la tubería está cerrado"},
    {EIO, "error de entrada/salida"},
    {ENXIO, "el dispositivo no existe o no está listo"},
    {ENODEV, "el dispositivo no existe"},
    {ENAMETOOLONG, "el nombre es demasiado largo"},
    {EMFILE, "hay demasiados ficheros abiertos"},
    {ENFILE, "hay demasiados ficheros abiertos en el sistema"},
    {ETXTBSY, "el fichero está en uso"},
    {EEXIST, "el fichero ya existe"},
    {EBADF, "el descriptor no está abierto"},
    {EAGAIN, "el fichero no está disponible ahora"},
    {EINVAL, "no es un fichero que se pueda usar"},
    {ESTALE, "lo ha sustituido otro fichero"},
    {EINTR, "se ha interrumpido la espera"},
};

}  // namespace

std::string SpanishReason(int err) {
  for (const Worded& r : kReasons)
    if (r.err == err) return r.text;
  // Zero has no entry either, so 0 gives "error del sistema número 0".
  return "error del sistema número " + std::to_string(err);
}

// The C library's texts are English: the program never sets its locale.
std::string Reason(int err, bool spanish) { return spanish ? SpanishReason(err) : std::strerror(err); }

// Copies the chosen view, so the result outlives the caller's buffers.
std::string Told(std::string_view english, std::string_view spanish) {
  return std::string(ProgramSpeaksSpanish() ? spanish : english);
}

std::string ToldReason(int err) { return Reason(err, ProgramSpeaksSpanish()); }

}  // namespace borvante
