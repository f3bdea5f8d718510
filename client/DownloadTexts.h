#pragma once

// Message texts of the download unit, shared by the main window and the two
// download windows. Patterns take their arguments through FormatText.

// The cancel question of the download windows and the exit question of the
// main window while connected.
inline constexpr const char* rsSalirCerrarConexion = "Está seguro que desea salir y cerrar la conexión";
// FTP window: a failed change of folder on the server.
inline constexpr const char* rsErrorConexionServidor = "Error en la conexión con el servidor %s";
// Main window: no download list for the product.
inline constexpr const char* rsNoDescargasPrograma =
    "No se han encontrado descargas disponibles para el programa seleccionado %s";
// Main window: an empty login field.
inline constexpr const char* rsDebeIntroducir = "Debe introducir %s";
// FTP window: a failure of a file's step other than its retrieval.
inline constexpr const char* rsNoEliminarFichero = "No se ha podido eliminar el fichero %s";
// Both download windows: the Abort/Retry/Ignore question.
inline constexpr const char* rsErrorDescargaFichero = "Error en la descarga del fichero: %s";
// Byte counts of the download grid, the main window's size field and the
// self-update window: thousands separated, right-aligned in 11 characters.
inline constexpr const char* ByteCountMask = "###,###,###";
// Both download windows: a run started with a missing destination folder.
inline constexpr const char* rsDirectorioNoExiste = "Error el directorio destino no existe, revíselo";
