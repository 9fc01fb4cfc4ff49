// The texts the unconfigured exe shows, as the host tests expect them: spelled
// here in UTF-8, as a reader sees them, apart from the product's escapes, and
// turned into their Windows-1252 bytes. The one table for every host test.
#ifndef TESTS_SUPPORT_FRENCH_TEXTS_H
#define TESTS_SUPPORT_FRENCH_TEXTS_H

#include <string>

#include "tests/support/cp1252.h"

namespace french {

inline const std::string kErrorText = Cp1252("Programme non supprimé");
inline const std::string kErrorTitle = "Erreur !!!";
inline const std::string kConfirmTitle = "Confirmez la suppression de fichier";
inline const std::string kRightsText = Cp1252(
    "Ce programme a été installé à partir d'un compte administrateur. Vous devez vous "
    "connecter à l'aide d'un compte ayant les mêmes droits pour le désinstaller.");
inline const std::string kRightsTitle = "Erreur !!!";
inline const std::string kLeftoverTitle = Cp1252("Tous les fichiers n'ont pas été supprimés");
inline const std::string kClosingText = Cp1252("Le programme a été supprimé.");
inline const std::string kClosingTitle = Cp1252("Programme supprimé");

// The confirmation for a program name, the leftover warning for a folder
// (both as the bytes they hold).
inline std::string ConfirmText(const std::string& programName) {
  return Cp1252("Etes-vous sûr de supprimer complètement ") + programName +
         " et tous ses composants ?";
}
inline std::string LeftoverText(const std::string& folder) {
  return Cp1252("Tous les fichiers associés à ce programme n'ont pas pu être supprimés. "
                "Consultez le dossier '") +
         folder + Cp1252("' pour trouver la liste des fichiers ajoutés après l'installation.");
}

// The files-in-use box of a configured exe without languages, for the
// programs named.
inline std::string InUseText(const std::string& holders) {
  return "Des fichiers de ce programme sont en cours d'utilisation. Fermez " + holders +
         Cp1252(", puis cliquez sur Réessayer, ou cliquez sur Annuler pour conserver le programme.");
}
inline const std::string kInUseTitle = "Fichiers en cours d'utilisation";

// The two formats as the exe hands them to wsprintfA.
inline const std::string kConfirmFormat = ConfirmText("%s");
inline const std::string kLeftoverFormat = LeftoverText("%s");

}  // namespace french

#endif  // TESTS_SUPPORT_FRENCH_TEXTS_H
